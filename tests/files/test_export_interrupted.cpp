// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli convert killed in the middle of writing its export: the earlier
// file of the same name is still there byte for byte, and what the killed
// writer left is a temporary file that no reader takes for a data file.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

#include "ExportRun.h"
#include "files/GetFileData.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::filesIn;
using torvan::testing::namesOf;
using torvan::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The temporary file of a running export in `dir` once it holds `bytes`, if any.
fs::path growingTemporary(const fs::path& dir, std::uintmax_t bytes)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".tmp" && e.file_size(ec) >= bytes)
            return e.path();
    return {};
}

// torvan-cli convert in/BIG.CSV out/BIG.CSV, started.
void startConvert(QProcess& p, const TempDir& dir)
{
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QString::fromLatin1(TORVAN_CLI),
            {"--config", QString::fromLatin1(TORVAN_INI_TEMPLATE), "convert",
             QString::fromStdString(dir.file("in/BIG.CSV")), QString::fromStdString(dir.file("out/BIG.CSV"))});
}

}  // namespace

TEST(ExportInterrupted, AKilledWriterLeavesTheEarlierFile)
{
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    fs::create_directories(dir.path() / "out");
    // 600,000 samples, as many as one export takes: some 60 MB of text to write.
    torvan::testing::writeCsvExport(dir.path() / "in" / "BIG.CSV", 600000, 100.0f);
    torvan::testing::writeCsvExport(dir.path() / "out" / "BIG.CSV", 50, 20.0f);
    const auto earlier = filesIn(dir.path() / "out");

    QProcess writer;
    startConvert(writer, dir);
    ASSERT_TRUE(writer.waitForStarted(30000));
    fs::path partial;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (partial.empty() && writer.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
        partial = growingTemporary(dir.path() / "out", 4u << 20);
        if (partial.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.kill();
    writer.waitForFinished(30000);
    ASSERT_FALSE(partial.empty()) << "the export was not caught while it wrote: " << writer.readAllStandardError().toStdString();

    // The earlier file, and beside it only what a killed writer cannot remove.
    auto after = filesIn(dir.path() / "out");
    ASSERT_EQ(after.count("BIG.CSV"), 1u) << namesOf(after);
    EXPECT_TRUE(after["BIG.CSV"] == earlier.at("BIG.CSV")) << "the earlier file changed";
    after.erase(partial.filename().string());
    EXPECT_EQ(after.size(), 1u) << namesOf(after);

    const Config config;
    DataSet record;
    FakeOperator op;
    op.expectMessage("Error in Plot");  // the reader names the kinds of file it reads
    EXPECT_EQ(ReadDataFile(record, partial.string(), config, op, {}), -1) << "a part was read as a data file";
    ASSERT_EQ(ReadDataFile(record, dir.file("out/BIG.CSV"), config, op, {}), 0);
    EXPECT_EQ(record.sampleCount, 50);

    // Uninterrupted, the same export replaces it whole.
    fs::remove(partial);
    QProcess again;
    startConvert(again, dir);
    ASSERT_TRUE(again.waitForFinished(120000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    ASSERT_EQ(ReadDataFile(record, dir.file("out/BIG.CSV"), config, op, {}), 0);
    EXPECT_EQ(record.sampleCount, 600000);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out"), fs::directory_iterator()), 1);
}
