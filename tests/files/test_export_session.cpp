// SPDX-License-Identifier: GPL-3.0-or-later
// The session's export of the data set in memory: the raw data file a raw
// download owes its first export.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "ExportFixtures.h"
#include "files/FileSave.h"
#include "session/ExportRules.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::makeRecord;
using torvan::testing::readBytes;
using torvan::testing::TempDir;
namespace fs = std::filesystem;

// A raw data file is owed while hasRawWords is 1 and rawFileSaved is 0. The first export pays that
// debt and sets rawFileSaved, so the second export of the same record must not write one.
TEST(ExportDriver, RawDataFileFollowsTheFirstExportOfARawDownload)
{
    TempDir dir;
    DataSet r = makeRecord(WorldSid, 4, 91);
    r.hasRawWords = 1;
    r.rawFileSaved = 0;
    r.calDate = "01-02-2026";
    // The buffer holds 120 words for each of the 4 samples, and it must be reserved before the
    // loop fills it.
    ASSERT_TRUE(r.reserveRawWords(4 * 120));
    for (int k = 0; k < 4 * 120; ++k)
        r.rawWords[k] = static_cast<std::uint16_t>(k);
    const LocalTime now{2026, 12, 31, 6, 7, 8};
    FakeOperator op;
    Workspace workspace;
    ExportWritten written;
    ASSERT_EQ(session::exportDataSet(op, Config{}, r, ExportChoice{0, 0, 0}, dir.file("T1.csv"), now, workspace, &written), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "T1.CSV"));
    // The raw file is written after the CSV file, so it is the last file reported.
    EXPECT_EQ(written.lastFile, dir.file("T1.RDF"));
    EXPECT_EQ(r.rawFileSaved, 1);
    const std::string raw = readBytes(dir.file("T1.RDF"));
    // The seven header lines end in a bare CR and come to exactly 85 bytes; the words after them
    // are not compared here.
    EXPECT_EQ(raw.substr(0, 85), "Torvan Type: WorldSID\r123\rATD-5  Trigger:1\r12-31-2026\r06:07:08\r-10.000000\r"
                                 "01-02-2026\r");
    ASSERT_EQ(session::exportDataSet(op, Config{}, r, ExportChoice{1, 0, 0}, dir.file("T2.DAT"), now, workspace), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "T2.R32"));
    EXPECT_FALSE(fs::exists(dir.path() / "T2.RDF"));

    // After an ISO MME export the raw data file lands beside the last channel file.
    DataSet iso = makeRecord(WorldSid, 2);
    // This record calls FileSaveTo directly, and the raw file takes its folder and stem from the
    // last channel file, T3.060.
    iso.hasRawWords = 1;
    iso.rawFileSaved = 0;
    ASSERT_TRUE(iso.reserveRawWords(2 * 120));
    ASSERT_EQ(FileSaveTo(op, Config{}, iso, ExportChoice{2, 0, 0}, dir.file("T3.MME"), now), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "T3" / "CHANNEL" / "T3.RDF"));
}
