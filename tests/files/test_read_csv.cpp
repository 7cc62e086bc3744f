// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV reader on files laid out by hand: header fields, codes, rows, line ends,
// the alternate layout, and refusals that leave the data set as it was.
#include <gtest/gtest.h>

#include <string>

#include "support/FakeOperator.h"
#include "ReadTestSupport.h"
#include "files/GetFileData.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::TempDir;
using torvan::testing::writeBytes;

namespace {

// A Polar file: 15 columns, codes D0RIBS0{4,5,6}{OU,MI}PEDS{X,Y}C and two ambient.
std::string polarCsv(int rows, const std::string& comment = "ATD-5", const std::string& eol = "\r",
                     const std::string& extraRow = "")
{
    std::string s;
    s += "Torvan Type: Polar,,,,,,Data is Relative,,,,,,ISO Filter code=C - class 180,,,,ISO CSV Format" + eol;
    s += "Torvan Facing Toward Dummy Right Side,,,,,,Serial Number:4711,,,,,,ISO Test Object code=D,,,,Trigger:3" + eol;
    s += "ATD: " + comment + ",,,,,,Test Date:12-25-2018,,,,,,ISO Position code=0" + eol;
    s += "Time(ms),";
    // Codes run LED by LED, X before Y: the last LED has index 5, so its Y code is 5 * 2 + 1 = 11,
    // "D0RIBS06MIPEDSYC". The time column has no code, so code k belongs to column k + 1.
    const char* where[6] = {"04OU", "05OU", "06OU", "04MI", "05MI", "06MI"};
    for (int led = 0; led < 6; ++led)
        for (char axis : {'X', 'Y'})
            s += std::string("D0RIBS") + where[led] + "PEDS" + axis + "C,";
    s += "D0SENSLE9999PO00,D0SENSRI9999PO00" + eol;
    for (int i = 0; i < rows; ++i) {
        // std::to_string writes six decimals; the cut to six characters leaves "-10.00" or
        // "-9.800", which still holds the 0.1 steps.
        s += std::to_string(-10.0 + i * 0.1).substr(0, 6) + ",";
        // Column c of row i reads c.(i % 100), which makes a value easy to place: row 1, column 14
        // is 14.1. The row ends with a comma before its line end.
        for (int c = 1; c < 15; ++c)
            s += std::to_string(c) + "." + std::to_string(i % 100) + ",";
        s += eol;
    }
    return s + extraRow;
}

// A 5 x 22 data set with recognisable contents, in memory before a read that must fail. Sample i
// holds 42 + i, so expectUnchanged can look for 45 in sample 3.
DataSet previousDataSet()
{
    DataSet r;
    r.applyTypeGeometry(SidIIs);
    r.setShape(5, 22);
    for (std::size_t i = 0; i < 5 * 22; ++i)
        r.samples[i] = 42.0f + static_cast<float>(i);
    r.isoCodes[0] = "OLDCODE000000000";
    r.serialNumber = "999";
    r.testComment = "before";
    r.filePath = "/old/path.CSV";
    return r;
}

// The file path is compared too, so a test that points r.filePath at its input has to put the old
// path back before it calls this.
void expectUnchanged(const DataSet& r)
{
    EXPECT_EQ(r.deviceType, SidIIs);
    EXPECT_EQ(r.columnCount, 22);
    EXPECT_EQ(r.sampleCount, 5);
    EXPECT_EQ(r.samples[3], 45.0f);
    EXPECT_EQ(r.isoCodes[0], "OLDCODE000000000");
    EXPECT_EQ(r.serialNumber, "999");
    EXPECT_EQ(r.filePath, "/old/path.CSV");
}

}  // namespace

TEST(ReadCsv, HeaderFieldsCodesAndRows)
{
    TempDir dir;
    DataSet r;
    r.filePath = dir.file("P1.CSV");
    writeBytes(r.filePath, polarCsv(3));
    FakeOperator op;
    ASSERT_EQ(ReadCSVFile(r, Config{}, op), 0);
    EXPECT_EQ(r.deviceType, Polar);
    EXPECT_EQ(r.columnCount, 15);
    EXPECT_EQ(r.ledCount, 6);
    EXPECT_EQ(r.coordsPerLed, 2);
    EXPECT_EQ(r.isRelative, 1);
    EXPECT_EQ(r.filterCode, 'C');
    // The label is the rest of the field after "Torvan Facing Toward Dummy ".
    EXPECT_EQ(r.directionLabel, "Right Side");
    EXPECT_EQ(r.serialNumber, "4711");
    EXPECT_EQ(r.triggerMode, 3);
    EXPECT_EQ(r.testComment, " ATD-5");  // the blank after "ATD:" stays
    EXPECT_EQ(r.testDate, "12-25-2018");
    EXPECT_EQ(r.isoCodes[0], "D0RIBS04OUPEDSXC");
    EXPECT_EQ(r.isoCodes[11], "D0RIBS06MIPEDSYC");
    EXPECT_EQ(r.isoCodes[13], "D0SENSRI9999PO00");
    EXPECT_EQ(r.sampleCount, 3);
    EXPECT_FLOAT_EQ(r.startTimeMs, -10.0f);
    EXPECT_FLOAT_EQ(r.at(2, 0), -9.8f);
    EXPECT_FLOAT_EQ(r.at(1, 14), 14.1f);
    EXPECT_TRUE(op.popups().empty());
}

TEST(ReadCsv, ThousandRowsAndATruncatedOneGiveAThousand)
{
    TempDir dir;
    DataSet r;
    r.filePath = dir.file("T.CSV");
    // The extra row has five of the 15 values and no line end, so it must not be counted or filled
    // up.
    writeBytes(r.filePath, polarCsv(1000, "x", "\r", "1.0,2.0,3.0,4.0,5"));
    FakeOperator op;
    ASSERT_EQ(ReadCSVFile(r, Config{}, op), 0);
    EXPECT_EQ(r.sampleCount, 1000);
}

TEST(ReadCsv, CrLfFileReadsLikeCrFile)
{
    TempDir dir;
    DataSet a, b;
    a.filePath = dir.file("A.CSV");
    b.filePath = dir.file("B.CSV");
    writeBytes(a.filePath, polarCsv(20, "ATD-5", "\r"));
    writeBytes(b.filePath, polarCsv(20, "ATD-5", "\r\n"));
    FakeOperator op;
    ASSERT_EQ(ReadCSVFile(a, Config{}, op), 0);
    ASSERT_EQ(ReadCSVFile(b, Config{}, op), 0);
    EXPECT_EQ(a.testComment, b.testComment);
    EXPECT_EQ(a.testDate, b.testDate);
    EXPECT_EQ(a.isoCodes, b.isoCodes);
    EXPECT_EQ(a.sampleCount, b.sampleCount);
    // Compares the 20 rows of 15 columns in use, 300 values, and not what the stores may hold
    // beyond them.
    EXPECT_EQ(std::vector<float>(a.samples.begin(), a.samples.begin() + 20 * 15),
              std::vector<float>(b.samples.begin(), b.samples.begin() + 20 * 15));
}

TEST(ReadCsv, CommentWithBytesFrom0x80ReadsWhole)
{
    TempDir dir;
    DataSet r;
    r.filePath = dir.file("U.CSV");
    // C3 BC is a UTF-8 pair while B5 alone is not valid UTF-8, so the comment fits no single
    // decoding and has to come back byte for byte. The literal is split after \xBC because the f
    // of "fung" is a hex digit and would be taken into the escape.
    writeBytes(r.filePath, polarCsv(5, "Pr\xC3\xBC" "fung \xB5m"));
    FakeOperator op;
    ASSERT_EQ(ReadCSVFile(r, Config{}, op), 0);
    EXPECT_EQ(r.testComment, " Pr\xC3\xBC" "fung \xB5m");
    EXPECT_EQ(r.isoCodes[0], "D0RIBS04OUPEDSXC");
    EXPECT_EQ(r.sampleCount, 5);
}

TEST(ReadCsv, CommentHoldingKeysDoesNotMoveTheFields)
{
    TempDir dir;
    DataSet r;
    r.filePath = dir.file("K.CSV");
    // "Date:" also occurs in the real date field, which comes later in the same line. A plain
    // search for it would stop inside the comment and give "x" as the test date.
    writeBytes(r.filePath, polarCsv(2, "a=b Date:x"));
    FakeOperator op;
    ASSERT_EQ(ReadCSVFile(r, Config{}, op), 0);
    EXPECT_EQ(r.testComment, " a=b Date:x");
    EXPECT_EQ(r.testDate, "12-25-2018");
}

TEST(ReadCsv, MissingTypeLineOrUnknownTypeIsRefusedLeavingTheDataSet)
{
    struct Case {
        std::string firstLine;
        std::string title;
        std::string text;
    };
    // The two refusals come at different points: a first line without a type, and a type line
    // whose name is unknown. The title tells them apart as well as the text.
    const Case cases[] = {
        {"Time(ms),a,b\r", "Error", "Not a Valid Torvan File"},
        {"Torvan Type: Hovercraft,,,,,,Data is Absolute\r", "Error in Plot", "Not a Valid Torvan Type"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        DataSet r = previousDataSet();
        const std::string path = dir.file("X.CSV");
        writeBytes(path, c.firstLine + "1,2,3\r");
        r.filePath = path;
        FakeOperator op;
        op.expectMessage(c.title);
        EXPECT_EQ(ReadCSVFile(r, Config{}, op), -1);
        ASSERT_EQ(op.messages().size(), 1u);
        EXPECT_EQ(op.messages()[0].text, c.text);
        r.filePath = "/old/path.CSV";
        expectUnchanged(r);
    }
}

TEST(ReadCsv, MoreCodesThanTheRecordHoldsIsRefused)
{
    TempDir dir;
    std::string s = "Torvan Type: Polar,,,,,,Data is Absolute,,,,,,ISO Filter code=0 - no filter,,,,ISO CSV Format\r"
                    "x\rATD: c,,,,,,Test Date:d\rTime(ms)";
    // k runs from 0 to 100, which makes 101 codes, one more than the limit of 100 that the popup
    // names.
    for (int k = 0; k < 101; ++k)
        s += ",CODE" + std::to_string(k);
    s += "\r1,2,3\r";
    DataSet r = previousDataSet();
    const std::string path = dir.file("W.CSV");
    writeBytes(path, s);
    r.filePath = path;
    FakeOperator op;
    op.expectMessage("Error in Plot");
    EXPECT_EQ(ReadCSVFile(r, Config{}, op), -1);
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_NE(op.messages()[0].text.find("limit 100"), std::string::npos) << op.messages()[0].text;
    r.filePath = "/old/path.CSV";
    expectUnchanged(r);
}

TEST(ReadCsv, AlternateLayoutRebuildsCodesWithTheScreenSetUpsDummyLetters)
{
    const torvan::Config config = torvan::testing::sampleConfig();
    struct Case {
        const char* type;
        DeviceType expected;
        int slot;
        const char* code;
    };
    // The slots pick out the parts of the layout. For the Hybrids, slots 0 to 23 are 12 LEDs with
    // two axes, and 25 is the second ambient slot after them. For WorldSID, 57 is an ambient slot,
    // 60 the first that "w/IRT" adds and 89 the last that "w/Length Change" adds; there U, C or L
    // stands in the place of the axis letter.
    const Case cases[] = {
        {"5th Female", Hybrid5th, 0, "G3RIBS01LEHFDSXB"},
        {"50th Male", Hybrid50th, 23, "G3RIBS06RIH3DSYB"},
        {"50th Male", Hybrid50th, 25, "G3SENSRI9999PO00"},
        {"WorldSID", WorldSid, 4, "G3SHRI00LMWSDSYB"},
        {"WorldSID 5th", WorldSid5th, 2, "G3SHRI00LEWFDSZB"},
        {"WorldSID", WorldSid, 57, "G3SENSTOBL99PO00"},
        {"WorldSID w/IRT", WorldSid, 60, "G3SHRI00LMWSDSUB"},
        {"WorldSID w/IRT", WorldSid, 71, "G3ABRI02LMWSDSCB"},
        {"WorldSID w/IRT w/Length Change", WorldSid, 89, "G3ABRI02LFWSDSLB"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // G and 3 come from the object and position fields and open the codes. B comes from the
        // filter field and closes the LED codes, while the SENS codes end in 00 whatever the
        // filter. The heading holds a name that is no code, so the expected codes cannot have been
        // read from it.
        std::string s = std::string("Torvan Type: ") + c.type +
                        ",,,,,,Data is Absolute,,,,,,ISO Filter code=B - class 600,,,,Alternate CSV Format\r"
                        "Torvan Facing Toward Dummy Left Side,,,,,,Serial Number:1,,,,,,ISO Test Object code=G,,,,Trigger:0\r"
                        "ATD: c,,,,,,Test Date:d,,,,,,ISO Position code=3\r"
                        "Time(ms),P3WS_NAMES_ARE_NOT_CODES\r1,2,3\r";
        DataSet r;
        r.filePath = dir.file("ALT.CSV");
        writeBytes(r.filePath, s);
        FakeOperator op;
        ASSERT_EQ(ReadCSVFile(r, config, op), 0) << c.type;
        EXPECT_EQ(r.deviceType, c.expected) << c.type;
        EXPECT_EQ(r.isoCodes[c.slot], c.code) << c.type << " slot " << c.slot;
    }
}
