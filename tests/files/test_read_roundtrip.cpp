// SPDX-License-Identifier: GPL-3.0-or-later
// Round trips through the real writers: what a reader brings back is the data set
// that went out, and exporting it again gives the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "ReadTestSupport.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::readBytes;
using torvan::testing::TempDir;

namespace {

// One instrument layout to export. The column count includes the time column, so a shape has
// columns - 1 codes.
struct Shape {
    DeviceType type;
    int columns;
    const char* location;  // main location of the LED codes: "RIBS" names relative ISO channels
};

// A fixed time handed to both exports; a running clock could make them differ in their bytes.
const LocalTime Now{2026, 12, 31, 7, 8, 9};

// A record as a download leaves it: codes, a smooth motion, error markers in one LED
// of every layout ((3,3[,3]) in rows 150..159, (9,9[,9]) in rows 300..304), offsets.
DataSet makeRecord(const Shape& shape, int rows)
{
    DataSet r;
    r.applyTypeGeometry(shape.type);
    r.setShape(rows, shape.columns);
    r.resetTypeName();
    if (shape.columns >= columns::WithIrTracc)
        r.appendTypeNameSuffix(" w/IRT");
    if (shape.columns >= columns::WithLengthChange)
        r.appendTypeNameSuffix(" w/Length Change");
    // LED codes come first, cpl per LED, with a two-digit LED number. With three axes, k = 25 is
    // LED 25 / 3 = 8, written "09", and axis 25 % 3 = 1, Y: "D0TRRI09LEWSDSY0" for a WorldSID. The
    // parts add up to 16 characters, which readBack relies on when it takes the filter letter from
    // the last one.
    const int cpl = r.coordsPerLed;
    const int ledColumns = r.ledCount * cpl;
    static constexpr char axes[3] = {'X', 'Y', 'Z'};
    const std::string dummy = shape.type == WorldSid5th ? "WF" : shape.type == WorldSid ? "WS" : "H3";
    for (int k = 0; k < ledColumns; ++k) {
        const int led = k / cpl;
        r.isoCodes[k] = std::string("D0") + shape.location + (led < 9 ? "0" : "") + std::to_string(led + 1) + "LE" +
                        dummy + "DS" + axes[k % cpl] + "0";
    }
    for (int a = 0; a < r.ambientCount; ++a)
        r.isoCodes[ledColumns + a] = std::string("D0SENS") + (a % 3 == 0 ? "TO" : a % 3 == 1 ? "BO" : "MI") +
                                     (a < 3 ? "RE" : "BL") + "99PO00";
    // The slots after the ambient ones borrow an LED code and change its direction letter: U up to
    // slot 65, C from 66 to 71, L from 72. The modulo keeps the borrowed index inside the LED
    // codes. Shapes without such slots skip the loop.
    for (int k = ledColumns + r.ambientCount; k < shape.columns - 1; ++k) {
        r.isoCodes[k] = r.isoCodes[k % ledColumns];
        r.isoCodes[k].setDirection(k >= 72 ? 'L' : k >= 66 ? 'C' : 'U');
    }
    for (int i = 0; i < rows; ++i) {
        r.at(i, 0) = static_cast<float>(-10.0 + i * r.samplePeriodMs);
        for (int c = 1; c < shape.columns; ++c) {
            // Column c carries code c - 1, so the ambient columns start at ledColumns + 1.
            const bool ambient = c > ledColumns && c <= ledColumns + r.ambientCount;
            r.at(i, c) = ambient ? static_cast<float>(1500 + 2 * ((i + c) % 7))
                                 : static_cast<float>(40.0 + c + 12.5 * std::sin(0.013 * i + c));
        }
        const bool lost = i >= 150 && i < 160, gone = i >= 300 && i < 305;
        // These are the columns of the second LED: 3 and 4 with two axes, 4 to 6 with three.
        for (int c = 1 + cpl; c < 1 + 2 * cpl && (lost || gone); ++c)
            r.at(i, c) = lost ? 3.0f : 9.0f;
    }
    r.startTimeMs = -10.0f;
    // The offset is the mean of the first 100 rows, or of all rows in a shorter record. The
    // markers start at row 150 and so stay out of it.
    for (int c = 1; c < shape.columns; ++c) {
        const int n = std::min(rows, 100);
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += r.at(i, c);
        r.channelOffsets[c] = static_cast<float>(sum / n);
    }
    r.serialNumber = "123";
    // Instruments without sides carry the screen set-up's centre label.
    r.directionLabel = (profileOf(shape.type).derivedChannels || shape.type == SidIIs) ? "Left Side" : "CENTER in X Dir";
    r.triggerMode = 1;
    r.testComment = "ATD-5";
    r.testDate = "12-25-2018";
    r.filterCode = '0';
    r.rawFileSaved = 1;
    return r;
}

// An ISO export asked for as a/T1.MME puts its test file at a/T1/T1.MME, so that is the path to
// read. The other formats are read from the path they were given.
std::string readPathOf(const std::string& exportPath, const std::string& ext)
{
    if (ext == "MME") {
        const std::filesystem::path p(exportPath);
        return (p.parent_path() / p.stem() / p.filename()).string();
    }
    return exportPath;
}

// Reads with the reader that fits ext; anything but CSV and DAT goes to the ISO reader. The filter
// letter is then taken from the 16th character of the first code, or set to 'x' if that code is
// shorter.
int readBack(DataSet& r, const std::string& ext, Operator& op)
{
    int rc = ext == "CSV" ? ReadCSVFile(r, torvan::testing::sampleConfig(), op)
             : ext == "DAT" ? ReadDiademFile(r, op)
                            : ReadISOFile(r, op);
    // As the file selection does after a read.
    r.filterCode = r.isoCodes[0].size() >= 16 ? r.isoCodes[0].text()[15] : 'x';
    return rc;
}

// Every file of an export (the ISO test folder's too), by name relative to `root`.
std::map<std::string, std::string> exportedFiles(const std::filesystem::path& root)
{
    // Keys relative to root let two exports in different folders be compared name by name.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), root).string()] = readBytes(e.path().string());
    return files;
}

// The first difference between two exports, or "" when they are the same.
std::string firstDifference(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    // With equal counts, finding every name of a in b also proves that b has no extra file, so one
    // pass over a is enough.
    if (a.size() != b.size())
        return "different numbers of files";
    for (const auto& [name, bytes] : a) {
        const auto it = b.find(name);
        if (it == b.end())
            return name + " missing";
        if (it->second == bytes)
            continue;
        std::size_t at = 0;
        while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at])
            ++at;
        // Shows up to 40 bytes before the difference and 80 in all. If one file is the start of
        // the other, at is the shorter length, so from never passes the end of either and substr
        // cannot throw.
        const std::size_t from = at > 40 ? at - 40 : 0;
        return name + " at byte " + std::to_string(at) + ": \"" + bytes.substr(from, 80) + "\" vs \"" +
               it->second.substr(from, 80) + "\"";
    }
    return "";
}

// One export to try: filter is 0 for none or 60, and absRel is 1 for relative data.
struct Case {
    Shape shape;
    std::string ext;
    int filter;
    int absRel;
};

std::string caseName(const Case& c)
{
    return std::to_string(c.shape.type) + "_" + std::to_string(c.shape.columns) + "_" + c.ext + "_f" +
           std::to_string(c.filter) + (c.absRel ? "_rel" : "_abs");
}

}  // namespace

TEST(ReadRoundTrip, EveryTypeAndFormatReadsBackAsItWentOut)
{
    const Shape shapes[] = {
        {Polar, 15, "RIBS"},     {Hybrid5th, 27, "RIBS"},    {Hybrid50th, 27, "RIBS"}, {SidIIs, 22, "RIBS"},
        {Ballistic, 13, "RIBS"}, {Hybrid50th3D, 22, "STRN"}, {WorldSid, 61, "TRRI"},   {WorldSid5th, 73, "TRRI"},
        {WorldSid, 91, "RIBS"},
    };
    // 9 shapes, 3 formats, 2 filters and absolute or relative make 108 cases.
    std::vector<Case> cases;
    for (const auto& s : shapes)
        for (const char* ext : {"CSV", "DAT", "MME"})
            for (int filter : {0, 60})
                for (int absRel : {0, 1})
                    cases.push_back({s, ext, filter, absRel});
    const Config config = torvan::testing::sampleConfig();
    // Enough rows to take in both marker blocks, the last of which ends at row 304.
    const int rows = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(caseName(c));
        TempDir dir;
        // Both exports use the name T1 and so need a folder each; with different names the
        // comparison at the end would fail on the names.
        std::filesystem::create_directories(dir.path() / "a");
        std::filesystem::create_directories(dir.path() / "b");
        DataSet out = makeRecord(c.shape, rows);
        // The record before the export, for the checks on unfiltered values, offsets and the
        // direction label.
        const DataSet original = out;
        FakeOperator op;
        const std::string first = (dir.path() / "a" / ("T1." + c.ext)).string();
        Workspace written;  // holds the values the export wrote
        ASSERT_EQ(FileSaveTo(op, config, out, {0, c.filter, c.absRel}, first, Now, written), 0);

        DataSet in;
        in.filePath = readPathOf(first, c.ext);
        ASSERT_EQ(readBack(in, c.ext, op), 0);
        EXPECT_TRUE(op.popups().empty());

        EXPECT_EQ(in.deviceType, c.shape.type);
        EXPECT_EQ(in.columnCount, c.shape.columns);
        EXPECT_EQ(in.sampleCount, rows);
        EXPECT_EQ(in.typeName(), out.typeName());
        EXPECT_EQ(in.serialNumber, "123");
        EXPECT_EQ(in.directionLabel, original.directionLabel);
        EXPECT_EQ(in.triggerMode, 1);
        EXPECT_FLOAT_EQ(in.startTimeMs, -10.0f);
        // The codes come back as the export wrote them, with its filter letter.
        const char letter = c.filter == 60 ? 'D' : '0';
        // EncodeFilter changes the codes it is given, so it works on a copy and leaves out as the
        // export left it.
        ChannelCodes exported = out.isoCodes;
        EncodeFilter(exported, out.columnCount, letter);
        for (int k = 0; k < c.shape.columns - 1; ++k)
            EXPECT_EQ(in.isoCodes[k], exported[k]) << "slot " << k;
        EXPECT_EQ(in.filterCode, letter);

        if (c.ext == "CSV") {
            EXPECT_EQ(in.isRelative, c.absRel);
            EXPECT_EQ(in.testComment, " ATD-5");
            EXPECT_EQ(in.testDate, "12-25-2018");
        } else if (c.ext == "DAT") {
            // The DIAdem reader gives absolute data back even after a relative export, and the
            // date has points where the record had dashes.
            EXPECT_EQ(in.isRelative, 0);
            EXPECT_EQ(in.testComment, "ATD-5");
            EXPECT_EQ(in.testDate, "12.25.2018");
        } else {
            // In ISO files the relative state shows in the channel names, and of the locations
            // used here that works for RIBS alone. Relative STRN and TRRI exports therefore come
            // back as absolute.
            const bool ribs = std::string(c.shape.location) == "RIBS";
            EXPECT_EQ(in.isRelative, c.absRel && ribs ? 1 : 0);
            EXPECT_EQ(in.testComment, "ATD-5");
            EXPECT_EQ(in.testDate, "12-25-2018");
        }

        // Values: within the written precision of what the writer was handed; a
        // DIAdem pair gives the absolute values back, error markers restored.
        const bool diademAbsolute = c.ext == "DAT";
        // Stops after five mismatches, so that a reader that is wrong throughout does not flood
        // the log with 400 rows of failures.
        int mismatches = 0;
        for (int i = 0; i < rows && mismatches < 5; ++i)
            for (int j = 0; j < c.shape.columns && mismatches < 5; ++j) {
                const std::size_t at = static_cast<std::size_t>(i) * c.shape.columns + j;
                const float got = in.samples[at];
                float want = written.exportValues[at];
                float tolerance = 0.0f;
                // The CSV allowance covers rounding to two decimals, at most 0.005. The ISO one is
                // relative to the value, except for the time column. DIAdem keeps a tolerance of 0
                // and must match exactly: the original record without a filter, the exported
                // values with one.
                if (c.ext == "CSV")
                    tolerance = 0.00501f + 1e-6f * std::fabs(want);
                else if (c.ext == "MME")
                    tolerance = j == 0 ? 1e-5f : 6e-7f * std::fabs(want);
                else if (diademAbsolute && c.filter == 0)
                    want = original.samples[at];
                // Written as a negated <= so that a NaN, for which each comparison is false,
                // counts as a mismatch.
                if (!(std::fabs(got - want) <= tolerance)) {
                    ++mismatches;
                    ADD_FAILURE() << "row " << i << " column " << j << ": " << got << " vs " << want;
                }
            }
        if (c.ext == "DAT")
            for (int j = 1; j < c.shape.columns; ++j) {
                // A relative export takes the offset off the motion columns, and the reader must
                // bring that offset back. Ambient columns, whose codes hold SENS, are left as they
                // are, so their offset is 0, as is that of every column in an absolute export.
                const bool zeroed = c.absRel && in.isoCodes[j - 1].text().find("SENS") == std::string::npos;
                EXPECT_NEAR(in.channelOffsets[j], zeroed ? original.channelOffsets[j] : 0.0f, 1e-5) << "column " << j;
            }

        // A second export of what was read: the same bytes (the CSV comment excepted,
        // which gains the blank after "ATD:" on every round trip).
        const bool reZeroes = c.ext == "MME" && c.absRel && in.isRelative == 0;
        // Asking for relative data again would take offsets off values that have already lost
        // them, so the second export could not match.
        if (reZeroes)
            continue;  // the ISO files did not say they were relative
        const std::string second = (dir.path() / "b" / ("T1." + c.ext)).string();
        if (c.ext == "CSV")
            in.testComment = "ATD-5";
        ASSERT_EQ(FileSaveTo(op, config, in, {0, c.filter, c.absRel}, second, Now), 0);
        auto before = exportedFiles(dir.path() / "a");
        auto after = exportedFiles(dir.path() / "b");
        if (c.ext == "MME" && c.filter > 0) {
            // "Errors occurred" looks for markers in the unfiltered data, which a
            // filtered export no longer holds.
            for (auto* files : {&before, &after})
                for (auto& [name, bytes] : *files) {
                    // Both maps lose the line's text but keep its line end, so the rest of the
                    // file is still compared. The loop goes over pointers because the maps
                    // themselves have to change.
                    const std::size_t at = bytes.find("Errors occurred");
                    if (at != std::string::npos)
                        bytes.erase(at, bytes.find('\n', at) - at);
                }
        }
        EXPECT_EQ(firstDifference(before, after), "");
    }
}

TEST(ReadRoundTrip, CsvCommentGainsOneBlankPerRoundTrip)
{
    TempDir dir;
    const Config config = torvan::testing::sampleConfig();
    DataSet r = makeRecord({Polar, 15, "RIBS"}, 10);
    FakeOperator op;
    for (const char* expected : {" ATD-5", "  ATD-5"}) {
        // The length of the expected comment names the file: R6.CSV for the first round and R7.CSV
        // for the second.
        const std::string path = dir.file(std::string("R") + std::to_string(std::string(expected).size()) + ".CSV");
        ASSERT_EQ(FileSaveTo(op, config, r, {0, 0, 0}, path, Now), 0);
        DataSet back;
        back.filePath = path;
        ASSERT_EQ(ReadCSVFile(back, config, op), 0);
        EXPECT_EQ(back.testComment, expected);
        // What was read becomes the next record to export, which is how the second blank comes on
        // top of the first.
        r = std::move(back);
    }
}
