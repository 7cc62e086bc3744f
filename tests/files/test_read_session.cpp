// SPDX-License-Identifier: GPL-3.0-or-later
// What the session adds around the files: the raw data file written with the
// first export of a raw download and parsed back, and the summary of each data
// set the Plot page reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "GetFileDataSupport.h"
#include "ReadTestSupport.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "files/RawFile.h"
#include "files/ReaderInternals.h"
#include "session/DataSetSummary.h"
#include "session/ExportRules.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::Calls;
using torvan::testing::convertedRawWorldSid;
using torvan::testing::FakeOperator;
using torvan::testing::inMemory;
using torvan::testing::polarCsv;
using torvan::testing::TempDir;
using torvan::testing::writeBytes;

// Two session features run here against temporary files and a fake operator. The first test
// exports one raw data set twice, to T1.CSV and then T2.DAT, and parses the raw file that the
// first export left behind. The second wraps recording hooks with a summary callback and reads a
// good and a bad file through them. The order of the two exports matters, because the first one
// marks the shared data set as saved and the second one finds that mark.
TEST(RawFile, FirstExportAfterARawDownloadWritesItOnceWhateverTheFormat)
{
    TempDir dir;
    DataSet r = convertedRawWorldSid(150);
    FakeOperator op;
    const Config config = torvan::testing::sampleConfig();
    const LocalTime now{2026, 12, 31, 7, 8, 9};
    Workspace workspace;
    ASSERT_EQ(session::exportDataSet(op, config, r, {0, 0, 0}, dir.file("T1.CSV"), now, workspace), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("T1.CSV")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("T1.RDF")));
    EXPECT_EQ(r.rawFileSaved, 1);
    // The data set enters this call with rawFileSaved at 1, so a new format and a new base name
    // still leave no T2.RDF.
    ASSERT_EQ(session::exportDataSet(op, config, r, {1, 0, 0}, dir.file("T2.DAT"), now, workspace), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("T2.DAT")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("T2.RDF")));

    // What was written parses back to the same words and header.
    DataSet back;
    // parseRawFile takes its path from the data set, so filePath has to be set before the call.
    back.filePath = dir.file("T1.RDF");
    ASSERT_EQ(files::parseRawFile(back, op), 0);
    EXPECT_EQ(back.deviceType, WorldSid);
    EXPECT_EQ(back.sampleCount, 150);
    // The comparison stops after 150 frames of 120 words, 18000 in all, so it covers the recorded
    // frames whatever the buffers hold beyond them.
    EXPECT_TRUE(std::equal(back.rawWords.begin(), back.rawWords.begin() + 150 * 120, r.rawWords.begin()));
    EXPECT_EQ(back.serialNumber, "123");
    EXPECT_EQ(back.testComment, "ATD-5  ");
    EXPECT_EQ(back.triggerMode, 2);
    EXPECT_FLOAT_EQ(back.startTimeMs, -10.0f);
}

TEST(GetFileData, TheSessionSummarisesTheDataSetReadBeforeThePagesAreSetUp)
{
    TempDir dir;
    const std::string good = dir.file("P.CSV");
    writeBytes(good, polarCsv(150));
    const std::string bad = dir.file("BAD.DAT");
    // It starts like a DAT header but names the type Hovercraft and ends without channel data, so
    // the read must refuse it with an operator message.
    writeBytes(bad, "DIAEXTENDED  {@:ENGLISH\r\n\r\n101,Torvan Type:Hovercraft \r\n");
    const Config config;
    for (const std::string& path : {good, bad}) {
        SCOPED_TRACE(path);
        DataSet r = inMemory();
        FakeOperator op;
        op.expectFile(path);
        if (path == bad)
            op.expectMessage("Error in Plot");
        // The wrapped page hooks and the summary callback append to the same log, which is what
        // lets the test check that the summary comes before "disconnect".
        Calls calls;
        std::vector<session::DataSetSummary> summaries;
        const FileReadHooks hooks = session::summarizingReadHooks(calls.hooks(), config, [&](session::DataSetSummary s) {
            calls.log.push_back("summary");
            summaries.push_back(std::move(s));
        });
        const int rc = GetFileData(r, config, op, hooks);
        if (path == bad) {
            // A refused file: nothing summarised, the data set before stays.
            EXPECT_EQ(rc, -1);
            EXPECT_TRUE(calls.log.empty());
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(calls.log,
                  (std::vector<std::string>{"summary", "disconnect", "ctrlScreens", "path " + path, "plot", "export"}));
        // This has to be an ASSERT, since the checks below index summaries[0].
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(summaries[0].identity.source, path);
        EXPECT_TRUE(summaries[0].available()) << summaries[0].summary.unavailable;
        // The summary holds one channel for each LED, not one for each sample column.
        EXPECT_EQ(summaries[0].summary.channels.size(), static_cast<std::size_t>(r.ledCount));
    }
}
