// SPDX-License-Identifier: GPL-3.0-or-later
// Files written by other programs are refused with the reader's own message and
// leave the data set in memory as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ReadTestSupport.h"
#include "files/GetFileData.h"
#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::TempDir;
using torvan::testing::writeBytes;

namespace {

// The build supplies this path. The folder may be absent, and the test then skips itself.
const std::filesystem::path Foreign = TORVAN_FOREIGN_FIXTURES;

// Four rows of 13 columns with sample i holding i, so the last one, sample 51, reads 51 as long as
// nothing was overwritten.
DataSet dataSetInMemory()
{
    DataSet r;
    r.applyTypeGeometry(Ballistic);
    r.setShape(4, 13);
    for (int i = 0; i < 4 * 13; ++i)
        r.samples[i] = static_cast<float>(i);
    r.isoCodes[0] = "B0RIBS01MIBADSX0";
    r.testComment = "kept";
    return r;
}

void expectKept(const DataSet& r)
{
    EXPECT_EQ(r.deviceType, Ballistic);
    EXPECT_EQ(r.columnCount, 13);
    EXPECT_EQ(r.sampleCount, 4);
    EXPECT_EQ(r.samples[51], 51.0f);
    EXPECT_EQ(r.isoCodes[0], "B0RIBS01MIBADSX0");
    EXPECT_EQ(r.testComment, "kept");
}

}  // namespace

TEST(ReadForeign, OtherProgramsFilesAreRefusedAndTheDataSetKept)
{
    if (!std::filesystem::exists(Foreign))
        GTEST_SKIP() << "foreign fixtures not found at " << Foreign << "; skipping";
    TempDir dir;
    // An ISO MME test around the foreign channel file and channel list.
    const auto test = dir.path() / "test";
    std::filesystem::create_directories(test / "CHANNEL");
    // The reader is given test.MME and the channel files lie in the CHANNEL folder beside it under
    // the same stem. The header written here carries no Torvan mark, and neither do its two lines
    // name a dummy type.
    writeBytes((test / "test.MME").string(), "Data format edition number  :1.4\nDate of the test            :2020-01-01\n");
    for (const char* name : {"test.001", "test.CHN"}) {
        std::filesystem::copy_file(Foreign / "iso-mme" / name, test / "CHANNEL" / name);
        // The fixtures are read-only, and Windows deletes no read-only file.
        std::filesystem::permissions(test / "CHANNEL" / name, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }

    using Reader = std::function<int(DataSet&, Operator&)>;
    // The lambdas give the readers one signature, so a single loop can run them; the CSV one binds
    // a default Config.
    const Reader diadem = [](DataSet& r, Operator& op) { return ReadDiademFile(r, op); };
    const Reader iso = [](DataSet& r, Operator& op) { return ReadISOFile(r, op); };
    const Reader csv = [](DataSet& r, Operator& op) { return ReadCSVFile(r, Config{}, op); };
    // parseRawFile fills the data set it is handed, so the parse goes into a separate one that
    // replaces r on success alone. The path has to be copied first, because the parser takes it
    // from the data set.
    const Reader raw = [](DataSet& r, Operator& op) {
        DataSet next;
        next.filePath = r.filePath;
        if (files::parseRawFile(next, op) != 0)
            return -1;
        r = std::move(next);
        return 0;
    };
    struct Case {
        std::filesystem::path path;
        Reader reader;
    };
    // The CSV and raw readers are handed files of other formats altogether, and the UTF-16 header
    // goes to both the DIAdem and the CSV reader.
    const Case cases[] = {
        {Foreign / "diadem-11" / "testdata.DAT", diadem},
        {Foreign / "diadem-12-utf16" / "testfile.DAT", diadem},
        {test / "test.MME", iso},
        {Foreign / "iso-mme" / "test.001", csv},
        {Foreign / "diadem-11" / "testdata.R32", csv},
        {Foreign / "diadem-12-utf16" / "testfile.DAT", csv},
        {Foreign / "iso-mme" / "test.CHN", raw},
        {Foreign / "diadem-11" / "REAL64_BLOCK.R64", raw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        DataSet r = dataSetInMemory();
        r.filePath = c.path.string();
        FakeOperator op;
        op.expectMessage("Error");
        EXPECT_EQ(c.reader(r, op), -1);
        // Exactly one popup: a second would mean that the reader went on after refusing.
        ASSERT_EQ(op.messages().size(), 1u);
        EXPECT_EQ(op.messages()[0].text, "Not a Valid Torvan File");
        expectKept(r);
        EXPECT_EQ(r.filePath, c.path.string());
    }
}
