// SPDX-License-Identifier: GPL-3.0-or-later
// An export replaces the files of the same name only once every file of it is
// complete: a failure on the way leaves the earlier files byte for byte, no
// temporary file behind, the raw words still owed, and the system's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ExportFixtures.h"
#include "files/FileSave.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::makeRecord;
using torvan::testing::readBytes;
using torvan::testing::TempDir;
namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> folderBytes(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out[fs::relative(e.path(), dir).generic_string()] = e.is_regular_file() ? readBytes(e.path().string()) : "/";
    return out;
}

std::string names(const std::map<std::string, std::string>& files)
{
    std::string out;
    for (const auto& [name, bytes] : files)
        out += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A WorldSID download that still owes its raw data file.
DataSet rawDownload()
{
    DataSet r = makeRecord(WorldSid, 300);
    r.hasRawWords = 1;
    r.rawFileSaved = 0;
    r.calDate = "01-02-2026";
    EXPECT_TRUE(r.reserveRawWords(300 * 120));
    return r;
}

}  // namespace

TEST(ExportReplace, AFailedExportLeavesTheEarlierFilesAndNoTemporaryFile)
{
    struct Case {
        const char* name;     // the export
        const char* blocked;  // a folder of files where one of its files must go
        const char* earlier;  // an earlier file of the export's name
    };
    // The DIAdem data file is put in place before its header, the raw data file
    // before the CSV file it follows: the later file stays the earlier one.
    const Case cases[] = {{"T1.DAT", "T1.R32", "T1.DAT"}, {"T1.CSV", "T1.RDF", "T1.CSV"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeText(dir.path() / c.earlier, "an earlier export\r");
        fs::create_directories(dir.path() / c.blocked / "inside");
        const auto before = folderBytes(dir.path());

        DataSet r = rawDownload();
        FakeOperator op;
        ExportWritten written;
        EXPECT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{0, 0, 0}, dir.file(c.name), LocalTime{}, &written), -1);
        EXPECT_FALSE(written.failure.empty());
        const auto after = folderBytes(dir.path());
        EXPECT_TRUE(after == before) << "an earlier file changed, or a file was left:" << names(after);
        EXPECT_FALSE(written.rawFile) << "the raw words are still owed";

        // Once the way is free the same export replaces the earlier file whole.
        fs::remove_all(dir.path() / c.blocked);
        ASSERT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{0, 0, 0}, dir.file(c.name), LocalTime{}, &written), 0);
        EXPECT_TRUE(written.rawFile);
        EXPECT_TRUE(written.failure.empty());
        EXPECT_NE(readBytes(dir.file(c.earlier)), "an earlier export\r");
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_NE(e.path().extension(), ".tmp") << "temporary file left: " << e.path();
    }
}

// A test folder that cannot be completed never appears under its name.
TEST(ExportReplace, AnIsoTestFolderAppearsOnlyWhenComplete)
{
    TempDir dir;
    const auto before = folderBytes(dir.path());
    DataSet r = makeRecord(Polar, 50);
    FakeOperator op;
    ExportWritten written;
    // A folder that does not exist cannot take the test.
    EXPECT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{2, 0, 0}, dir.file("none/T1.MME"), LocalTime{}, &written), -1);
    EXPECT_FALSE(written.failure.empty());
    EXPECT_TRUE(folderBytes(dir.path()) == before) << names(folderBytes(dir.path()));

    ASSERT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{2, 0, 0}, dir.file("T1.MME"), LocalTime{}), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "T1" / "CHANNEL" / "T1.014"));
    const auto after = folderBytes(dir.path());
    for (const auto& [name, bytes] : after)
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "temporary name left: " << name;
}
