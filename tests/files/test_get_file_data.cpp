// SPDX-License-Identifier: GPL-3.0-or-later
// The Plot page's file selection: the dialog, the reader chosen by the path, what
// is prepared after a read, and nothing touched when a read fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GetFileDataSupport.h"
#include "ReadTestSupport.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::Calls;
using torvan::testing::FakeOperator;
using torvan::testing::inMemory;
using torvan::testing::polarCsv;
using torvan::testing::TempDir;
using torvan::testing::writeBytes;


TEST(GetFileData, DialogOpensInTheReadFolderWithTheFourKinds)
{
    Config config;
    config.defaultReadLocation = "/data/tests";
    DataSet r = inMemory();
    FakeOperator op;
    op.expectFile(std::nullopt,
                  "Select File to Plot:   Diadem = *.DAT,   ISO = *.MME,   CSV = *.CSV,   RDF = *.RDF");
    Calls calls;
    EXPECT_EQ(GetFileData(r, config, op, calls.hooks()), -1);
    ASSERT_EQ(op.fileRequests().size(), 1u);
    EXPECT_FALSE(op.fileRequests()[0].save);
    EXPECT_EQ(op.fileRequests()[0].defaultDirectory, "/data/tests");
    EXPECT_EQ(op.fileRequests()[0].defaultFileSpec, "*.DAT");
    EXPECT_EQ(op.fileRequests()[0].fileTypeList, "*.CSV;*.MME;*.RDF;*.DAT");
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(r.filePath, "Downloaded");
}

TEST(GetFileData, ReadsAndPreparesThePages)
{
    TempDir dir;
    const std::string path = dir.file("P.CSV");
    writeBytes(path, polarCsv(150));
    DataSet r = inMemory();
    FakeOperator op;
    op.expectFile(path);
    Calls calls;
    ASSERT_EQ(GetFileData(r, Config{}, op, calls.hooks()), 0);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"disconnect", "ctrlScreens", "path " + path, "plot", "export"}));
    EXPECT_EQ(r.filePath, path);
    EXPECT_EQ(r.deviceType, Polar);
    EXPECT_EQ(r.sampleCount, 150);
    EXPECT_EQ(r.filterCode, '0');  // the 16th character of code slot 0
    // Pre-trigger offsets of the data read: column c holds 10c + (i mod 4).
    EXPECT_FLOAT_EQ(r.channelOffsets[3], 31.5f);
    // The data set is a file on disk now: no raw data file is owed for it.
    EXPECT_EQ(r.hasRawWords, 0);
    EXPECT_EQ(r.rawFileSaved, 1);
}

TEST(GetFileData, LowerCaseUnknownOrMissingFilesAreNotRead)
{
    TempDir dir;
    writeBytes(dir.file("t1.csv"), polarCsv(5));
    writeBytes(dir.file("T1.TXT"), polarCsv(5));
    for (const std::string& path : {dir.file("t1.csv"), dir.file("T1.TXT"), dir.file("GONE.CSV")}) {
        DataSet r = inMemory();
        FakeOperator op;
        op.expectFile(path);
        op.expectMessage("Error in Plot");  // nothing is read, and the operator is told why
        Calls calls;
        EXPECT_EQ(GetFileData(r, Config{}, op, calls.hooks()), -1) << path;
        EXPECT_EQ(op.messages().size(), 1u) << path;
        EXPECT_TRUE(calls.log.empty());
        EXPECT_EQ(r.filePath, "Downloaded");
        EXPECT_EQ(r.samples[5], 5.5f);
        EXPECT_EQ(r.hasRawWords, 1);
    }
}

TEST(GetFileData, FailedReadLeavesRecordPagesAndPath)
{
    TempDir dir;
    const std::string path = dir.file("BAD.DAT");
    writeBytes(path, "DIAEXTENDED  {@:ENGLISH\r\n\r\n101,Torvan Type:Hovercraft \r\n");
    DataSet r = inMemory();
    FakeOperator op;
    op.expectFile(path);
    op.expectMessage("Error in Plot");
    Calls calls;
    EXPECT_EQ(GetFileData(r, Config{}, op, calls.hooks()), -1);
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(r.filePath, "Downloaded");
    EXPECT_EQ(r.deviceType, Hybrid50th);
    EXPECT_EQ(r.columnCount, 27);
    EXPECT_EQ(r.samples[5], 5.5f);
}

TEST(GetFileData, FilterLetterComesFromTheCodesOfTheFile)
{
    // A filtered export read back cannot be filtered again: filterCode is the letter.
    TempDir dir;
    const std::string path = dir.file("F.DAT");
    DataSet out;
    out.applyTypeGeometry(Ballistic);
    out.setShape(120, 13);
    for (int k = 0; k < 12; ++k)
        out.isoCodes[k] = k < 9 ? "B0RIBS01MIBADSX0" : "B0SENSTO9999PO00";
    for (int i = 0; i < 120; ++i)
        for (int c = 0; c < 13; ++c)
            out.at(i, c) = c == 0 ? static_cast<float>(-10 + 0.05 * i) : 50.0f + c;
    out.startTimeMs = -10.0f;
    out.rawFileSaved = 1;
    FakeOperator op;
    ASSERT_EQ(FileSaveTo(op, Config{}, out, {1, 600, 0}, path, LocalTime{}), 0);
    DataSet r;
    op.expectFile(path);
    Calls calls;
    ASSERT_EQ(GetFileData(r, Config{}, op, calls.hooks()), 0);
    EXPECT_EQ(r.filterCode, 'B');
    EXPECT_EQ(r.isoCodes[11], "B0SENSTO9999PO00");
    EXPECT_DOUBLE_EQ(r.samplePeriodMs, 0.05);
}
