// SPDX-License-Identifier: GPL-3.0-or-later
// DIAdem export: header text, channel data file and the zeroing through the 240 lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// A fixed clock, so that the 104 and 105 header lines can be compared as text: 12.31.2026 and
// 14:03:59, with minute 3 padded to two digits.
const LocalTime Now{2026, 12, 31, 14, 3, 59};

// Exports as format 1 with a default Config. The result is FileSaveTo's own, 0 when written and -1
// when refused, so a test can check either.
int exportDat(DataSet& r, const std::string& path, int filter, int absRel, ExportWritten* written = nullptr)
{
    FakeOperator op;
    return FileSaveTo(op, Config{}, r, ExportChoice{1, filter, absRel}, path, Now, written);
}

// Splits at CRLF only: a lone LF stays inside its line, and an empty line is kept as an empty
// string.
std::vector<std::string> crlfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    // start is now just past the last CRLF, so this fails when the file does not end in one.
    EXPECT_EQ(start, bytes.size());
    return lines;
}

// Keeps file order. A channel header has one 240 line, so entry n of the "240," result belongs to
// column n.
std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& key)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(key, 0) == 0)
            out.push_back(l);
    return out;
}

// index counts floats, not bytes, and is not checked against the size. The bytes are joined low
// byte first, whatever the byte order of the machine running the test.
float floatAt(const std::string& bytes, std::size_t index)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + index * 4);
    // b[3] is widened before the shift: as an int, a set top bit (the sign of a negative float)
    // would not fit.
    const std::uint32_t bits = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

std::string channelHeader(int c, const std::string& ids, const std::string& file, int samples, const std::string& offset)
{
    return "#BEGINCHANNELHEADER\r\n" + ids + "210,EXPLICIT\r\n211," + file + "\r\n213,CHANNEL\r\n214,REAL32\r\n220," +
           std::to_string(samples) + " \r\n221," + std::to_string(c * samples + 1) + "\r\n240," + offset +
           "\r\n241,1.0\r\n252,No\r\n253," + (c == 0 ? "increasing" : "not calculated") +
           "\r\n260,Numeric\r\n261,1\r\n262," + std::to_string(c + 1) + "\r\n263,0\r\n265,0\r\n#ENDCHANNELHEADER\r\n\r\n";
}

}  // namespace

TEST(DiademExport, PolarHeaderAndDataFileByteForByte)
{
    TempDir dir;
    DataSet r = makeRecord(Polar, 1000);
    // Multiples of 0.5 up to 1899.5, which a float holds exactly, so the values read back can be
    // compared with ==.
    for (int i = 0; i < 1000; ++i)
        for (int c = 1; c < 15; ++c)
            r.at(i, c) = c * 100.0f + i * 0.5f;
    ExportWritten written;
    ASSERT_EQ(exportDat(r, dir.file("T1.dat"), 0, 0, &written), 0);
    EXPECT_EQ(written.lastFile, dir.file("T1.R32"));
    std::string expected =
        "DIAEXTENDED  {@:ENGLISH\r\n"
        "\r\n"
        "#BEGINGLOBALHEADER\r\n"
        "  1,WINDOWS 32Bit\r\n"
        "  2,{@R:810 {@V:8.10.1292 {@F:4.00\r\n"
        "101,Torvan Type:Polar \r\n"
        "102,Data is Absolute\r\n"
        "103,123  Direction:Left Side Trigger:1\r\n"
        "104,12.31.2026\r\n"
        "105,14:03:59\r\n"
        "106,ATD-5\r\n"
        "111,9.9E+34\r\n"
        "112,High -> Low\r\n"
        "#ENDGLOBALHEADER\r\n"
        "\r\n";
    expected += channelHeader(0, "200,time\r\n", "T1.R32", 1000, "0");
    expected += channelHeader(1, "200,D0RIBS04OUPEDSX0\r\n201,Torvan Outer Rib 04 Displacement X\r\n202,mm\r\n",
                              "T1.R32", 1000, "0");
    const char* names[] = {"Outer Rib 04", "Outer Rib 05", "Outer Rib 06", "Middle Rib 04", "Middle Rib 05", "Middle Rib 06"};
    // Channels come in X, Y pairs: for c = 3 and 4, (c - 1) / 2 is 1, Outer Rib 05. Codes are
    // indexed by c - 1 because column 0, time, has none.
    for (int c = 2; c <= 12; ++c)
        expected += channelHeader(c, "200," + r.isoCodes[c - 1].text() + "\r\n201,Torvan " + names[(c - 1) / 2] +
                                         " Displacement " + (c % 2 ? "X" : "Y") + "\r\n202,mm\r\n",
                                  "T1.R32", 1000, "0");
    expected += channelHeader(13, "200,D0SENSLE9999PO00\r\n201,Torvan Ambient Left\r\n202,1\r\n", "T1.R32", 1000, "0");
    expected += channelHeader(14, "200,D0SENSRI9999PO00\r\n201,Torvan Ambient Right\r\n202,1\r\n", "T1.R32", 1000, "0");
    EXPECT_EQ(readBytes(dir.file("T1.DAT")), expected);

    const std::string data = readBytes(dir.file("T1.R32"));
    ASSERT_EQ(data.size(), 60000u);
    EXPECT_EQ(floatAt(data, 0), -10.0f);
    EXPECT_EQ(floatAt(data, 999), r.at(999, 0));
    EXPECT_EQ(floatAt(data, 1000), 100.0f);
    EXPECT_EQ(floatAt(data, 14 * 1000 + 999), 1400.0f + 999 * 0.5f);
    // Whole columns follow one another in the data file: value 2003 is row 3 of column 2.
    for (std::size_t k = 0; k < 15000; ++k)
        ASSERT_EQ(floatAt(data, k), r.at(static_cast<int>(k % 1000), static_cast<int>(k / 1000))) << k;
}

TEST(DiademExport, RelativeHybrid50thOffsetsOnLedColumnsAndMarkersPrepared)
{
    TempDir dir;
    DataSet r = makeRecord(Hybrid50th, 3);
    for (int c = 1; c < 27; ++c) {
        r.channelOffsets[c] = 10.0f + c * 0.25f;
        for (int i = 0; i < 3; ++i)
            r.at(i, c) = 50.0f + c;
    }
    r.at(1, 3) = 5.0f, r.at(1, 4) = 5.0f;  // marker of LED 1
    ASSERT_EQ(exportDat(r, dir.file("R.DAT"), 0, 1), 0);
    const auto lines = crlfLines(readBytes(dir.file("R.DAT")));
    EXPECT_EQ(linesWith(lines, "102,")[0], "102,Data is Relative");
    const auto offsets = linesWith(lines, "240,");
    ASSERT_EQ(offsets.size(), 27u);
    EXPECT_EQ(offsets[0], "240,0");
    EXPECT_EQ(offsets[1], "240,-10.250000");
    EXPECT_EQ(offsets[24], "240,-16.000000");
    // Columns 25 and 26 lie past the 24 LED columns. They have channel offsets too, but must get
    // neither a 240 value nor, as the 75.0 below shows, a changed sample.
    EXPECT_EQ(offsets[25], "240,0");
    EXPECT_EQ(offsets[26], "240,0");
    // Positions are stored absolute; the marker plus its column's offset, so that
    // 240 + value gives the marker back.
    const std::string data = readBytes(dir.file("R.R32"));
    EXPECT_EQ(floatAt(data, 3 * 3 + 0), 53.0f);
    // Column 3 has offset 10 + 3 * 0.25 = 10.75, so the marker is stored as 15.75 and the header's
    // -10.75 brings it back to 5.
    EXPECT_EQ(floatAt(data, 3 * 3 + 1), 5.0f + 10.75f);
    EXPECT_EQ(floatAt(data, 4 * 3 + 1), 5.0f + 11.0f);
    EXPECT_EQ(floatAt(data, 25 * 3 + 1), 75.0f);
}

TEST(DiademExport, WorldSidDerivedChannelsAreZeroedByTheirCodes)
{
    TempDir dir;
    DataSet r = makeRecord(WorldSid, 2, 91);
    for (int c = 1; c < 91; ++c)
        r.channelOffsets[c] = 1.5f, r.at(0, c) = r.at(1, c) = 20.0f + c;
    for (int c = 61; c <= 63; ++c)
        r.at(0, c) = 2.0f;  // a code-filled bad run in three derived columns
    ASSERT_EQ(exportDat(r, dir.file("W.DAT"), 0, 1), 0);
    const auto offsets = linesWith(crlfLines(readBytes(dir.file("W.DAT"))), "240,");
    ASSERT_EQ(offsets.size(), 91u);
    for (int c = 0; c < 91; ++c) {
        // Time and the ambient columns 55 to 60 stay as they are; the derived columns from 61 on
        // are zeroed like the LED ones.
        const bool zeroed = c >= 1 && !(c >= 55 && c <= 60);
        EXPECT_EQ(offsets[c], zeroed ? "240,-1.500000" : "240,0") << c;
    }
    const std::string data = readBytes(dir.file("W.R32"));
    // Row 0 of column 61 is in the bad run: 2.0 + 1.5. Row 1 holds the position 20 + 61 and is
    // stored unchanged.
    EXPECT_EQ(floatAt(data, 61 * 2 + 0), 3.5f);
    EXPECT_EQ(floatAt(data, 61 * 2 + 1), 81.0f);
    EXPECT_EQ(floatAt(data, 64 * 2 + 0), 84.0f);
}

TEST(DiademExport, AlreadyRelativeDataIsNotZeroedTwice)
{
    TempDir dir;
    DataSet r = makeRecord(Polar, 2);
    r.isRelative = 1;
    // Both columns of a pair hold the same value, 3.0 and then -1.0. They must come out unchanged,
    // with the 0.25 offset neither in a 240 line nor added to a sample.
    for (int c = 1; c < 15; ++c)
        r.channelOffsets[c] = 0.25f, r.at(0, c) = 3.0f, r.at(1, c) = -1.0f;
    ASSERT_EQ(exportDat(r, dir.file("A.DAT"), 0, 1), 0);
    for (const auto& l : linesWith(crlfLines(readBytes(dir.file("A.DAT"))), "240,"))
        EXPECT_EQ(l, "240,0");
    const std::string data = readBytes(dir.file("A.R32"));
    EXPECT_EQ(floatAt(data, 2), 3.0f);
    EXPECT_EQ(floatAt(data, 3), -1.0f);
}

TEST(DiademExport, RefusedPathsWriteNothing)
{
    TempDir dir;
    DataSet r = makeRecord(Polar, 2);
    // Refused in turn: a name without a folder, a name that is only an extension, and a folder
    // that does not exist.
    EXPECT_EQ(exportDat(r, "T1.DAT", 0, 0), -1);
    EXPECT_EQ(exportDat(r, dir.file(".DAT"), 0, 0), -1);
    EXPECT_EQ(exportDat(r, (dir.path() / "none" / "T.DAT").string(), 0, 0), -1);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(DiademExport, NameContainingDatIsPreparedForTheDiademHeader)
{
    TempDir dir;
    DataSet r = makeRecord(Polar, 2);
    for (int c = 1; c < 15; ++c)
        r.channelOffsets[c] = 1.0f, r.at(0, c) = 20.0f, r.at(1, c) = 2.0f;
    ExportWritten written;
    ASSERT_EQ(exportDat(r, dir.file("X.XDAT"), 0, 1, &written), 0);
    // The three characters after the dot are replaced, so XDAT becomes R32T.
    EXPECT_EQ(written.lastFile, dir.file("X.R32T"));
    const std::string data = readBytes(dir.file("X.R32T"));
    EXPECT_EQ(floatAt(data, 2), 20.0f);  // position: the header's 240 line zeroes it
    EXPECT_EQ(floatAt(data, 3), 3.0f);   // marker (2, 2): plus the offset
}
