// SPDX-License-Identifier: GPL-3.0-or-later
// Files holding more than the record can take are refused with a popup naming the
// limit, and the data set in memory stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "ReadTestSupport.h"
#include "files/GetFileData.h"
#include "files/ReaderInternals.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::TempDir;
using torvan::testing::writeBytes;

namespace {

// The path is "kept" and not a real file: ReadDataFile gets the file to read as an argument, so a
// refusal must leave this field alone too.
DataSet dataSet()
{
    DataSet r;
    r.applyTypeGeometry(SidIIs);
    r.setShape(2, 22);
    r.samples[3] = 3.0f;
    r.isoCodes[0] = "KEPT000000000000";
    r.filePath = "kept";
    return r;
}

// The number is matched with its brackets, so a limit of 600000 is not found inside a longer
// number. A failed ASSERT leaves this helper but not the test that called it.
void expectRefused(FakeOperator& op, const DataSet& r, const std::string& limit)
{
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(op.messages()[0].title, "Error in Plot");
    EXPECT_NE(op.messages()[0].text.find("(limit " + limit + ")"), std::string::npos) << op.messages()[0].text;
    EXPECT_EQ(r.deviceType, SidIIs);
    EXPECT_EQ(r.sampleCount, 2);
    EXPECT_EQ(r.samples[3], 3.0f);
    EXPECT_EQ(r.isoCodes[0], "KEPT000000000000");
    EXPECT_EQ(r.filePath, "kept");
}

std::string repeated(const std::string& text, std::size_t times)
{
    std::string s;
    s.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        s += text;
    return s;
}

}  // namespace

TEST(ReadLimits, DiademHeaderAnnouncingMoreSamplesThanFit)
{
    TempDir dir;
    const std::string path = dir.file("BIG.DAT");
    // 600001 is one sample past the limit. No channel values are written at all, so the refusal
    // has to come from the announced number.
    writeBytes(path, "DIAEXTENDED  {@:ENGLISH\r\n\r\n#BEGINGLOBALHEADER\r\n101,Torvan Type:Ballistic \r\n102,Data is Absolute\r\n"
                     "103,1  Direction:CENTER in X Dir Trigger:0\r\n104,01.01.2020\r\n106,c\r\n#ENDGLOBALHEADER\r\n\r\n"
                     "#BEGINCHANNELHEADER\r\n200,time\r\n220,600001 \r\n");
    DataSet r = dataSet();
    FakeOperator op;
    op.expectMessage("Error in Plot");
    ASSERT_EQ(ReadDataFile(r, path, Config{}, op, {}), -1);
    expectRefused(op, r, "600000");
}

TEST(ReadLimits, IsoChannelAnnouncingMoreSamplesThanFit)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "T" / "CHANNEL");
    writeBytes(dir.file("T/T.MME"), "Date of the test            :01-01-2020\r\n");
    // The type with both suffixes has 91 columns, which brings the limit below the 600,000 of a
    // narrow type. 252,747 rows take 22,999,977 values; the announced 252,748 would take
    // 23,000,068 and pass the 23,000,000 that fit.
    writeBytes(dir.file("T/CHANNEL/T.001"),
               "Name of the channel         :x\r\nTransducer type             :Torvan Type WorldSID w/IRT w/Length Change "
               "s/n:1  Direction: Left Side  Trigger:0\r\nData source                 :c\r\n"
               "Time of first sample        :-0.0100\r\nNumber of samples           :252748\r\n");
    DataSet r = dataSet();
    FakeOperator op;
    op.expectMessage("Error in Plot");
    ASSERT_EQ(ReadDataFile(r, dir.file("T/T.MME"), Config{}, op, {}), -1);
    // 23,000,000 values of 91 columns: 252,747 rows.
    expectRefused(op, r, "252747");
}

TEST(ReadLimits, CsvWithMoreRowsThanAChannelHolds)
{
    TempDir dir;
    const std::string path = dir.file("LONG.CSV");
    // Twelve codes and the time make the 13 columns of a Ballistic file, the same number as the
    // zeros in a row below.
    std::string s = "Torvan Type: Ballistic,,,,,,Data is Absolute,,,,,,ISO Filter code=0 - no filter,,,,ISO CSV Format\r"
                    "x\rATD: c,,,,,,Test Date:d\rTime(ms)" + repeated(",B0RIBS01MIBADSX0", 12) + "\r";
    s += repeated("0,0,0,0,0,0,0,0,0,0,0,0,0,\r", 600001);
    writeBytes(path, s);
    DataSet r = dataSet();
    FakeOperator op;
    op.expectMessage("Error in Plot");
    ASSERT_EQ(ReadDataFile(r, path, Config{}, op, {}), -1);
    expectRefused(op, r, "600000");

    // Exactly 600,000 rows (and a partial one) fit.
    s.resize(s.size() - 28 + 6);
    // The cut leaves the first few values of the last row and no line end, so that row does not
    // count. The same r is read into again, and this time it is replaced.
    writeBytes(path, s);
    FakeOperator op2;
    ASSERT_EQ(ReadDataFile(r, path, Config{}, op2, {}), 0);
    EXPECT_EQ(r.sampleCount, 600000);
}

TEST(ReadLimits, RawFileWithMoreSamplesThanRawWordsHold)
{
    TempDir dir;
    const std::string path = dir.file("BIG.RDF");
    std::string s = "Torvan Type: WorldSID\r1\rc  Trigger:0\rd\rt\r-10.000000\rcal\r";
    // 119 words with a comma and one with a CR make a full sample of 120. With 250,002 of them the
    // file is one sample past the limit, which stands for 250,001 * 120 = 30,000,120 words.
    std::string sample = repeated("0,", 119) + "0\r";
    s += repeated(sample, 250002);
    writeBytes(path, s);
    DataSet fresh;
    fresh.filePath = path;
    FakeOperator op;
    op.expectMessage("Error in Plot");
    EXPECT_EQ(files::parseRawFile(fresh, op), -1);
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_NE(op.messages()[0].text.find("(limit 250001)"), std::string::npos) << op.messages()[0].text;
}
