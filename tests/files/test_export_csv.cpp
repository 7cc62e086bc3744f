// SPDX-License-Identifier: GPL-3.0-or-later
// CSV export: both layouts, zeroing, filter letters, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExportFixtures.h"
#include "support/FakeOperator.h"
#include "config/ReadINIfile.h"
#include "files/CsvWriter.h"
#include "files/FileSave.h"
#include "processing/Butfilt.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::makeRecord;
using torvan::testing::readBytes;
using torvan::testing::TempDir;

namespace {

const LocalTime Now{2026, 12, 31, 5, 41, 46};

// The record is passed by reference and not copied, so a test can check afterwards what the export
// left in it. The result is 0 on success and -1 when the file cannot be written.
int exportCsv(DataSet& r, const Config& config, const std::string& path, int filter, int absRel,
              ExportWritten* written = nullptr)
{
    FakeOperator op;
    return FileSaveTo(op, config, r, ExportChoice{0, filter, absRel}, path, Now, written);
}

// Lines of a CSV file (each ends in a single CR; no LF anywhere).
std::vector<std::string> crLines(const std::string& bytes)
{
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // start moves past each CR, so \"a\\rb\\r\" gives two lines and ends with start equal to the
    // size. For \"a\\rb\" it would stop at 2 of 3, and the check below reports the unterminated
    // tail.
    for (std::size_t cr; (cr = bytes.find('\r', start)) != std::string::npos; start = cr + 1)
        lines.push_back(bytes.substr(start, cr - start));
    EXPECT_EQ(start, bytes.size()) << "text after the last CR";
    return lines;
}

std::string printf2(float v)
{
    char b[64];
    // The width of 4 pads no finite number, since even 0.50 takes four characters. The longest
    // float needs fewer than 64 characters with this format.
    std::snprintf(b, sizeof b, "%4.2f", v);
    return b;
}

}  // namespace

TEST(CsvExport, PolarFileByteForByte)
{
    TempDir dir;
    DataSet r = makeRecord(Polar, 3);
    // Two values pin the rounding: -3.125 is exact in binary, a tie that goes to the even digit as
    // -3.12, while 12.345f is stored slightly above 12.345 and becomes 12.35.
    const float row0[] = {0.5f, 2.25f, -3.125f, 4, 5, 6, 7, 8, 9, 10, 11, 12.345f, 3000, 2998};
    for (int c = 1; c < 15; ++c) {
        r.at(0, c) = row0[c - 1];
        r.at(1, c) = static_cast<float>(c + 1);
        r.at(2, c) = static_cast<float>(c + 2);
    }
    ExportWritten written;
    ASSERT_EQ(exportCsv(r, Config{}, dir.file("p1.csv"), 0, 0, &written), 0);
    // The name asked for ends in .csv, but the export writes and reports an upper-case extension.
    EXPECT_EQ(written.lastFile, dir.file("p1.CSV"));
    const std::string expected =
        "Torvan Type: Polar,,,,,,Data is Absolute,,,,,,ISO Filter code=0 - no filter,,,,ISO CSV Format\r"
        "Torvan Facing Toward Dummy Left Side,,,,,,Serial Number:123,,,,,,ISO Test Object code=D,,,,Trigger:1\r"
        "ATD: ATD-5,,,,,,Test Date:12-31-2026,,,,,,ISO Position code=0\r"
        "Time(ms),D0RIBS04OUPEDSX0,D0RIBS04OUPEDSY0,D0RIBS05OUPEDSX0,D0RIBS05OUPEDSY0,D0RIBS06OUPEDSX0,"
        "D0RIBS06OUPEDSY0,D0RIBS04MIPEDSX0,D0RIBS04MIPEDSY0,D0RIBS05MIPEDSX0,D0RIBS05MIPEDSY0,D0RIBS06MIPEDSX0,"
        "D0RIBS06MIPEDSY0,D0SENSLE9999PO00,D0SENSRI9999PO00\r"
        "-10.00,0.50,2.25,-3.12,4.00,5.00,6.00,7.00,8.00,9.00,10.00,11.00,12.35,3000.00,2998.00,\r"
        "-9.90,2.00,3.00,4.00,5.00,6.00,7.00,8.00,9.00,10.00,11.00,12.00,13.00,14.00,15.00,\r"
        "-9.80,3.00,4.00,5.00,6.00,7.00,8.00,9.00,10.00,11.00,12.00,13.00,14.00,15.00,16.00,\r";
    EXPECT_EQ(readBytes(dir.file("p1.CSV")), expected);
}

TEST(CsvExport, Hybrid50thRelativeKeepsMarkersAndZeroesPositions)
{
    TempDir dir;
    DataSet r = makeRecord(Hybrid50th, 2);
    for (int c = 1; c < 27; ++c) {
        // Offsets are set for the two ambient columns too (12.5 and 13), so their unchanged
        // 1500.00 and 1502.00 show that they are left out of the zeroing. For a position, column 3
        // of row 0 holds 23, less 1.5, and is written as 21.50.
        r.channelOffsets[c] = 0.5f * c;
        for (int i = 0; i < 2; ++i)
            r.at(i, c) = c <= 24 ? static_cast<float>(20 + c + i) : (c == 25 ? 1500.0f + i : 1502.0f);
    }
    r.at(0, 1) = 3.0f, r.at(0, 2) = 3.0f;   // error marker (3, 3): kept
    // A single 3 is not a marker: only a pair with both coordinates at 3 is. Here both are zeroed,
    // 12.5 - 0.5 = 12.00 and 3 - 1 = 2.00.
    r.at(1, 1) = 12.5f, r.at(1, 2) = 3.0f;  // a position: zeroed
    // The header must show 4567 only. A comma would shift the fields after it and a CR would end
    // the line early.
    r.serialNumber = "4567,old\r";
    ASSERT_EQ(exportCsv(r, Config{}, dir.file("H1.CSV"), 0, 1), 0);
    EXPECT_EQ(r.serialNumber, "4567,old\r") << "the cut is made in the file, not in the data set";
    std::string codes;
    for (int rib = 1; rib <= 6; ++rib)
        codes += ",D0RIBS0" + std::to_string(rib) + "LEH3DSX0,D0RIBS0" + std::to_string(rib) + "LEH3DSY0";
    for (int rib = 1; rib <= 6; ++rib)
        codes += ",D0RIBS0" + std::to_string(rib) + "RIH3DSX0,D0RIBS0" + std::to_string(rib) + "RIH3DSY0";
    const std::string expected =
        "Torvan Type: 50th Male,,,,,,Data is Relative,,,,,,ISO Filter code=0 - no filter,,,,ISO CSV Format\r"
        "Torvan Facing Toward Dummy Left Side,,,,,,Serial Number:4567,,,,,,ISO Test Object code=D,,,,Trigger:1\r"
        "ATD: ATD-5,,,,,,Test Date:12-31-2026,,,,,,ISO Position code=0\r"
        "Time(ms)" + codes + ",D0SENSLE9999PO00,D0SENSRI9999PO00\r"
        "-10.00,3.00,3.00,21.50,22.00,22.50,23.00,23.50,24.00,24.50,25.00,25.50,26.00,26.50,27.00,27.50,28.00,"
        "28.50,29.00,29.50,30.00,30.50,31.00,31.50,32.00,1500.00,1502.00,\r"
        "-9.90,12.00,2.00,22.50,23.00,23.50,24.00,24.50,25.00,25.50,26.00,26.50,27.00,27.50,28.00,28.50,29.00,"
        "29.50,30.00,30.50,31.00,31.50,32.00,32.50,33.00,1501.00,1502.00,\r";
    EXPECT_EQ(readBytes(dir.file("H1.CSV")), expected);
}

namespace {

// A WorldSID record with derived channels and alternate names of 14 characters
// before the axis letter.
Config alternateConfig()
{
    Config config;
    config.useAltCsv = 1;
    for (int p = 0; p < 10; ++p)
        config.altIsoPosn[p] = "Dr" + std::to_string(p);
    // The three characters of the position name and these eleven make fourteen, so the axis letter
    // stands at index 14, where a derived channel's letter replaces it. Changing either length
    // changes which naming case the tests exercise.
    for (int n = 0; n < 18; ++n)
        config.altWsNames[n] = "WsLed" + torvan::testing::twoDigit(n + 1) + "____";
    for (int n = 0; n < 12; ++n)
        config.altH3Names[n] = "_Rib" + std::to_string(n % 6 + 1) + (n < 6 ? "_Left_" : "_Right");
    return config;
}

}  // namespace

TEST(CsvExport, WorldSid91AlternateLayoutWithDerivedNames)
{
    TempDir dir;
    DataSet r = makeRecord(WorldSid, 1, 91);
    for (int c = 1; c < 91; ++c)
        r.at(0, c) = 0.5f;
    const Config config = alternateConfig();
    ASSERT_EQ(exportCsv(r, config, dir.file("W1.CSV"), 0, 0), 0);
    std::string names;
    // The expected names follow the column order: 54 LED coordinates, 6 ambient, 12 derived rib
    // and 18 length-change names, 90 in all beside the time.
    for (int n = 1; n <= 18; ++n)
        for (char axis : {'X', 'Y', 'Z'})
            names += std::string(",Dr0WsLed") + torvan::testing::twoDigit(n) + "____" + axis;
    names += ",Dr0_Amb_Top_R,Dr0_Amb_Bot_R,Dr0_Amb_Mid_R,Dr0_Amb_Top_B,Dr0_Amb_Bot_B,Dr0_Amb_Mid_B";
    for (char d : {'U', 'C'})
        for (int led : {2, 5, 8, 11, 14, 17})
            names += std::string(",Dr0WsLed") + torvan::testing::twoDigit(led) + "____" + d;
    for (int n = 1; n <= 18; ++n)
        names += ",Dr0WsLed" + torvan::testing::twoDigit(n) + "____L";
    std::string data = "-10.00";
    for (int c = 1; c < 91; ++c)
        data += ",0.50";
    const std::string expected =
        "Torvan Type: WorldSID w/IRT w/Length Change,,,,,,Data is Absolute,,,,,,ISO Filter code=0 - no filter,,,,"
        "Alternate CSV Format\r"
        "Torvan Facing Toward Dummy Left Side,,,,,,Serial Number:123,,,,,,ISO Test Object code=D,,,,Trigger:1\r"
        "ATD: ATD-5,,,,,,Test Date:12-31-2026,,,,,,ISO Position code=0\r"
        "Time(ms)" + names + "\r" + data + ",\r";
    EXPECT_EQ(readBytes(dir.file("W1.CSV")), expected);
}

// Any "USE ALT CSV" but 0 writes the alternate names, so a comma typed into one
// must never split its column: the header has as many fields as every row.
TEST(CsvExport, AlternateNamesKeepOneFieldPerColumnForAnyNonZeroSetting)
{
    // Binary mode keeps the CRs, which the replacement below uses to find the end of a line.
    std::ifstream in(std::filesystem::path(TORVAN_SOURCE_DIR) / "templates" / "Torvan_6_0.ini", std::ios::binary);
    std::stringstream template_;
    template_ << in.rdbuf();
    auto withValue = [](std::string text, const std::string& key, const std::string& value) {
        // Starting the search at the line feed keeps a key from matching inside a longer one. The
        // key must exist in the template with one space before its equals sign. Only the text from
        // the key to the CR is replaced, so the line ending survives.
        const auto k = text.find("\n" + key + " =");
        const auto e = text.find('\r', k + 1);
        return text.replace(k + 1, e - k - 1, key + " = " + value);
    };
    for (int setting : {1, 2, -1}) {
        SCOPED_TRACE(setting);
        TempDir dir;
        std::string ini = withValue(template_.str(), "USE ALT CSV", std::to_string(setting));
        ini = withValue(ini, "alt H3Rib 1 Left", "Rib 1, Left");
        ini = withValue(ini, "ISO POSN 1", "Pass,enger");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before ReadINIfileAt opens it.
        std::ofstream(dir.path() / "Torvan_6_0.ini", std::ios::binary) << ini;
        Config config;
        FakeOperator op;
        ASSERT_EQ(ReadINIfileAt(config, op, dir.path() / "Torvan_6_0.ini"), 0);
        DataSet r = makeRecord(Hybrid50th, 2);
        r.isoCodes[1].setPosition('1');  // ISO POSN 1 names the columns
        ASSERT_EQ(exportCsv(r, config, dir.file("H1.CSV"), 0, 0), 0);
        const std::vector<std::string> lines = crLines(readBytes(dir.file("H1.CSV")));
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_NE(lines[0].find("Alternate CSV Format"), std::string::npos);
        // Both commas, the one in the position name and the one in the rib name, come out as
        // underscores.
        EXPECT_NE(lines[3].find(",Pass_engerRib 1_ LeftX,"), std::string::npos) << lines[3];
        // A row ends with a comma after its last value; the header does not.
        EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), ',') + 1, std::count(lines[4].begin(), lines[4].end(), ','));
    }
}

TEST(CsvExport, AlternateLayoutNamesPerShape)
{
    const Config config = alternateConfig();
    DataSet h = makeRecord(Hybrid50th, 1);
    h.isoCodes[1].setPosition('3');  // position code 3 selects ISO POSN 3
    const auto hn = alternateCsvNames(h, config);
    ASSERT_TRUE(hn);
    // The time column has its own fixed heading, so there is one name fewer than columns: 24
    // coordinates and 2 ambient channels.
    ASSERT_EQ(hn->size(), 26u);
    EXPECT_EQ((*hn)[0], "Dr3_Rib1_Left_X");
    EXPECT_EQ((*hn)[23], "Dr3_Rib6_RightY");
    EXPECT_EQ((*hn)[24], "Dr3_Amb_Left");
    EXPECT_EQ((*hn)[25], "Dr3_Amb_Right");
    // 61 and 73 columns use the first 60 and 72 names.
    EXPECT_EQ(alternateCsvNames(makeRecord(WorldSid, 1, 61), config)->size(), 60u);
    const auto w73 = alternateCsvNames(makeRecord(WorldSid, 1, 73), config);
    ASSERT_EQ(w73->size(), 72u);
    // The last of 72 names is the C channel of the sixth rib, whose middle LED is number 17.
    EXPECT_EQ(w73->back(), "Dr0WsLed17____C");
    // A prefix and LED name shorter than 14 characters: the axis letter is replaced.
    Config shortNames = config;
    shortNames.altWsNames[1] = "Sh";
    // Index 60 is the first name after 54 coordinates and 6 ambient channels, the U channel of the
    // first rib. It is built from LED 2, the entry shortened above: Dr0 and Sh, then U.
    EXPECT_EQ((*alternateCsvNames(makeRecord(WorldSid, 1, 91), shortNames))[60], "Dr0ShU");
}

TEST(CsvExport, AlternateLayoutFallsBackToCodesWhereNoNamesExist)
{
    const Config config = alternateConfig();
    struct Case {
        DeviceType type;
        char position;
    };
    // Two reasons for falling back: the first four types have no alternate names, and the last two
    // have them but carry a position that is not a digit, so none of the ten position names can be
    // chosen.
    for (const Case c : {Case{Polar, '0'}, Case{SidIIs, '0'}, Case{Ballistic, '0'}, Case{Hybrid50th3D, '0'},
                         Case{WorldSid, 'A'}, Case{Hybrid50th, ' '}}) {
        TempDir dir;
        DataSet r = makeRecord(c.type, 2);
        // makeRecord composes codes only for the Polar, Hybrid50th and WorldSID layouts, so these
        // types get one plain code in every data column.
        if (c.type == SidIIs || c.type == Ballistic || c.type == Hybrid50th3D) {
            for (int k = 0; k < r.columnCount - 1; ++k)
                r.isoCodes[k] = "D0RIBS01MIS2DSX0";
        }
        // Set after the codes are filled in, which would otherwise overwrite the position. The
        // second channel's code is the one that selects the position name.
        r.isoCodes[1].setPosition(c.position);
        ASSERT_EQ(exportCsv(r, config, dir.file("F.CSV"), 0, 0), 0);
        const auto lines = crLines(readBytes(dir.file("F.CSV")));
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_NE(lines[0].find(",,,,ISO CSV Format"), std::string::npos) << c.type;
        std::string codes = "Time(ms)";
        for (int k = 0; k < r.columnCount - 1; ++k)
            codes += "," + r.isoCodes[k].text();
        EXPECT_EQ(lines[3], codes) << c.type;
    }
}

TEST(CsvExport, Class60StampsLettersAndFiltersLedAndDerivedColumns)
{
    TempDir dir;
    DataSet r = makeRecord(WorldSid, 400, 91);
    for (int i = 0; i < 400; ++i)
        for (int c = 1; c < 91; ++c)
            r.at(i, c) = (i > 200 ? 10.0f : 0.0f) + c * 0.25f + static_cast<float>(i % 7) * 0.01f;
    const DataSet before = r;
    ASSERT_EQ(exportCsv(r, Config{}, dir.file("C60.CSV"), 60, 0), 0);
    const auto lines = crLines(readBytes(dir.file("C60.CSV")));
    ASSERT_EQ(lines.size(), 404u);
    // The codes written carry the letter; the data set's own stay as they were.
    std::vector<std::string> written;
    // Starts after the time heading and cuts at each comma. The last code has no comma after it,
    // so the loop ends through the break; a line without commas gives from = 0 and is not entered.
    for (std::size_t from = lines[3].find(',') + 1, to; from != 0; from = to + 1) {
        to = lines[3].find(',', from);
        written.push_back(lines[3].substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (to == std::string::npos)
            break;
    }
    ASSERT_EQ(written.size(), 90u);
    for (int k = 0; k < 90; ++k) {
        const std::string& code = written[static_cast<std::size_t>(k)];
        // The filter letter is the sixteenth character. Codes 54 to 59 are ambient and keep '0',
        // codes 72 and up are length changes and keep 'B', and the rest take the 'D' of class 60.
        const char want = k >= 54 && k < 60 ? '0' : (k >= 72 ? 'B' : 'D');
        EXPECT_EQ(code[15], want) << code;
    }
    EXPECT_EQ(r.isoCodes, before.isoCodes);
    EXPECT_EQ(lines[0],
              "Torvan Type: WorldSID w/IRT w/Length Change,,,,,,Data is Absolute,,,,,,ISO Filter code=D - class 60,,,,"
              "ISO CSV Format");
    // Every LED and IR-TRACC column is Butfilt's result on that column alone;
    // ambient and length-change columns are as they were.
    std::vector<std::vector<float>> expected(91);
    for (int c = 0; c < 91; ++c) {
        for (int i = 0; i < 400; ++i)
            expected[c].push_back(before.at(i, c));
        // Column c belongs to code c - 1, so ambient columns are 55 to 60 and length changes start
        // at 73. Column 0 is the time and must not be filtered.
        if (c >= 1 && !(c >= 55 && c <= 60) && c < 73) {
            // Butfilt works in place on one column at a time, with the class, the number of
            // samples and the sample period of 0.1 ms.
            ASSERT_TRUE(Butfilt(expected[c].data(), 60, 400, 0.1f));
        }
    }
    for (int i = 0; i < 400; ++i) {
        std::string line;
        for (int c = 0; c < 91; ++c)
            line += printf2(expected[c][i]) + ",";
        ASSERT_EQ(lines[4 + i], line) << "row " << i;
    }
    // The codes keep the letter after the export; unfiltered again resets them.
    EXPECT_EQ(r.filterCode, '0');
    ASSERT_EQ(exportCsv(r, Config{}, dir.file("U.CSV"), 0, 0), 0);
    EXPECT_EQ(r.isoCodes[0].text()[15], '0');
    // An unfiltered export does not reset the length-change codes, which keep their 'B'.
    EXPECT_EQ(r.isoCodes[72].text()[15], 'B');
}

TEST(CsvExport, AlreadyFilteredDataKeepsItsLetterAndValues)
{
    TempDir dir;
    DataSet r = makeRecord(Hybrid50th, 50);
    r.filterCode = 'B';
    // Only the 24 coordinate codes get the letter; the two ambient codes after them keep '0'.
    for (int k = 0; k < 24; ++k)
        r.isoCodes[k].setFilterLetter('B');
    for (int i = 0; i < 50; ++i)
        for (int c = 1; c < 27; ++c)
            r.at(i, c) = (i == 25 ? 40.0f : 1.0f);
    ASSERT_EQ(exportCsv(r, Config{}, dir.file("B.CSV"), 60, 0), 0);
    const auto lines = crLines(readBytes(dir.file("B.CSV")));
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_NE(lines[0].find("ISO Filter code=B - class 600,,,,ISO CSV Format"), std::string::npos) << lines[0];
    EXPECT_EQ(r.isoCodes[0], "D0RIBS01LEH3DSXB");
    EXPECT_EQ(lines[4 + 25].substr(0, 18), "-7.50,40.00,40.00,");
}

TEST(CsvExport, WorldSidRelativeMarkerAndPosition)
{
    TempDir dir;
    DataSet r = makeRecord(WorldSid, 1);
    // All 60 data columns get an offset and a value, the ambient ones included, so a column that
    // is zeroed reads 49.00 and one that is not reads 50.00.
    for (int c = 1; c < 61; ++c) {
        r.channelOffsets[c] = 1.0f;
        r.at(0, c) = 50.0f;
    }
    // For this type the marker is three coordinates at 3. LED 1 has only two of them at 3, so it
    // counts as a position and becomes 11.50, 2.00, 2.00.
    r.at(0, 1) = 3, r.at(0, 2) = 3, r.at(0, 3) = 3;           // LED 0 lost: marker
    r.at(0, 4) = 12.5f, r.at(0, 5) = 3.0f, r.at(0, 6) = 3.0f;  // LED 1: a position
    ASSERT_EQ(exportCsv(r, Config{}, dir.file("R.CSV"), 0, 1), 0);
    const auto lines = crLines(readBytes(dir.file("R.CSV")));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4].substr(0, 48), "-10.00,3.00,3.00,3.00,11.50,2.00,2.00,49.00,49.0");
    // Ambient columns are never zeroed.
    EXPECT_EQ(lines[4].substr(lines[4].size() - 42), "49.00,50.00,50.00,50.00,50.00,50.00,50.00,");
}

TEST(CsvExport, UnwritableFileFails)
{
    TempDir dir;
    DataSet r = makeRecord(Polar, 2);
    // The subfolder does not exist, and the export must report failure instead of creating it.
    EXPECT_EQ(exportCsv(r, Config{}, (dir.path() / "missing" / "x.CSV").string(), 0, 0), -1);
}
