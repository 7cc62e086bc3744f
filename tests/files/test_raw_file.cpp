// SPDX-License-Identifier: GPL-3.0-or-later
// The raw data file written beside an export and parsed back, and the raw dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ReadTestSupport.h"
#include "files/DumpFileSave.h"
#include "files/FileSave.h"
#include "files/RawFile.h"
#include "files/ReaderInternals.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::convertedRawWorldSid;
using torvan::testing::rawWordsDownload;
using torvan::testing::readBytes;
using torvan::testing::TempDir;
using torvan::testing::writeBytes;

namespace {

// Joins the 120 words of sample s with commas and closes the line with a bare CR, without a comma
// before it. Sample 1 reads words 120 to 239, so rawWords must hold at least (s + 1) * 120 values.
std::string sampleLine(const DataSet& r, int s)
{
    std::string line;
    for (int k = 0; k < 120; ++k)
        line += std::to_string(r.rawWords[static_cast<std::size_t>(s) * 120 + k]) + (k < 119 ? "," : "\r");
    return line;
}

// Builds a raw file by hand: seven header lines, then one line per sample. The dates, the time and
// the -10.000000 start are fixed, so tests can compare against them. The tail goes in last with no
// line end added, which lets a test append a broken sample.
std::string rawFileText(const std::string& typeLine, const std::string& serial, const std::string& line3, int samples,
                        const std::string& eol = "\r", const std::string& tail = "")
{
    DataSet words = rawWordsDownload(samples);
    std::string s = typeLine + eol + serial + eol + line3 + eol + "12-25-2018" + eol + "07:08:09" + eol +
                    "-10.000000" + eol + "01-02-2025" + eol;
    for (int i = 0; i < samples; ++i) {
        std::string line = sampleLine(words, i);
        // sampleLine has already added a CR; it is dropped here so that the chosen eol does not
        // come after a second one.
        line.pop_back();
        s += line + eol;
    }
    return s + tail;
}

}  // namespace

TEST(RawFile, WrittenBesideTheExportWithTheSevenHeaderLinesAndCrEnds)
{
    TempDir dir;
    DataSet r = rawWordsDownload(2);
    r.filePath = dir.file("T1.CSV");
    // Two of the texts hold a character that would break the layout. The serial is cut at its
    // comma and the date argument at its CR, as a stray CR would add an eighth header line.
    ASSERT_EQ(FileSave_Raw(r, r.filePath, "01-02-2025\rjunk", "07:08:09"), 0);
    EXPECT_EQ(r.filePath, dir.file("T1.RDF"));
    EXPECT_EQ(r.serialNumber, "123,456");  // cut in the file only: the data set is not changed
    const std::string expected = "Torvan Type: WorldSID 5th\r123\rATD-5  Trigger:2\r12-25-2018\r07:08:09\r-10.000000\r"
                                 "01-02-2025\r" + sampleLine(r, 0) + sampleLine(r, 1);
    EXPECT_EQ(readBytes(dir.file("T1.RDF")), expected);
}

// The raw name comes from replacing the extension, so a path without one gives no name to write
// to: the result is -1 and the folder stays empty.
TEST(RawFile, PathWithoutDotWritesNothing)
{
    TempDir dir;
    DataSet r = rawWordsDownload(1);
    r.filePath = (dir.path() / "nodot").string();
    EXPECT_EQ(FileSave_Raw(r, r.filePath, "", "07:08:09"), -1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // A '.' in a folder's name is not the file's extension: nothing lands beside the folder.
    std::filesystem::create_directories(dir.path() / "tests.2026");
    // The last '.' of the whole path is now the one in "tests.2026". Cutting there would give
    // "tests.RDF" next to that folder, which the final check rules out.
    r.filePath = (dir.path() / "tests.2026" / "nodot").string();
    EXPECT_EQ(FileSave_Raw(r, r.filePath, "", "07:08:09"), -1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "tests.2026"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tests.RDF"));
}

TEST(RawFile, LiesBesideTheLastFileEachFormatWrites)
{
    struct Case {
        const char* exportName;
        const char* rawName;
    };
    // An MME export gets a folder of its own, T3, with a CHANNEL folder inside. The raw file
    // follows the last file written, so it lands in there and not beside the name that was asked
    // for.
    const Case cases[] = {{"T2.DAT", "T2.RDF"}, {"T3.MME", "T3/CHANNEL/T3.RDF"}};
    for (const auto& c : cases) {
        TempDir dir;
        DataSet r = convertedRawWorldSid(10);
        FakeOperator op;
        ExportWritten written;
        ASSERT_EQ(FileSaveTo(op, torvan::testing::sampleConfig(), r, {0, 0, 0}, dir.file(c.exportName), LocalTime{},
                             &written),
                  0);
        // The same file, whichever separator each part of the path was written with.
        EXPECT_EQ(std::filesystem::path(written.lastFile).lexically_normal(),
                  std::filesystem::path(dir.file(c.rawName)).lexically_normal());
        EXPECT_TRUE(written.rawFile);
        EXPECT_TRUE(std::filesystem::exists(dir.file(c.rawName))) << c.rawName;
    }
}

TEST(RawFile, HeaderLinesParseAsTheReaderCutsThem)
{
    struct Case {
        std::string serial, line3;
        std::string wantSerial, wantComment;
        int wantTrigger;
    };
    // The two blanks before "Trigger:" belong to the comment and are kept. 9 is the trigger mode
    // when the line names none, and a line that starts with "Trigger:" gives an empty comment.
    const Case cases[] = {
        {"123,456", "ATD-5  Trigger:2", "123", "ATD-5  ", 2},
        {"77", "ATD-5", "77", "ATD-5", 9},
        {"77", "ATD, 5  Trigger:1", "77", "ATD", 9},  // the comma cuts the trigger text off
        {"77", "Trigger:3", "77", "", 3},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line3);
        DataSet r;
        r.filePath = dir.file("R.RDF");
        writeBytes(r.filePath, rawFileText("Torvan Type: WorldSID", c.serial, c.line3, 3));
        FakeOperator op;
        ASSERT_EQ(files::parseRawFile(r, op), 0);
        EXPECT_EQ(r.serialNumber, c.wantSerial);
        EXPECT_EQ(r.testComment, c.wantComment);
        EXPECT_EQ(r.triggerMode, c.wantTrigger);
        EXPECT_EQ(r.testDate, "12-25-2018");
        EXPECT_EQ(r.calDate, "01-02-2025");
        EXPECT_EQ(r.sampleCount, 3);
    }
}

TEST(RawFile, ThousandSamplesAndAShortLineGiveAThousand)
{
    TempDir dir;
    std::string tail;
    for (int k = 0; k < 50; ++k)
        tail += "5,";
    DataSet r;
    r.filePath = dir.file("R.RDF");
    // The tail has 50 words where a sample needs 120, so it must be dropped, neither padded nor
    // reported as an error.
    writeBytes(r.filePath, rawFileText("Torvan Type: WorldSID 5th", "1", "c", 1000, "\r", tail + "\r"));
    FakeOperator op;
    ASSERT_EQ(files::parseRawFile(r, op), 0);
    EXPECT_EQ(r.deviceType, WorldSid5th);
    EXPECT_EQ(r.sampleCount, 1000);
}

TEST(RawFile, CrLfFileReadsLikeCrFile)
{
    TempDir dir;
    DataSet a, b;
    a.filePath = dir.file("A.RDF");
    b.filePath = dir.file("B.RDF");
    writeBytes(a.filePath, rawFileText("Torvan Type: WorldSID", "123", "ATD-5  Trigger:2", 20, "\r"));
    // An LF that was not skipped would sit at the start of the next line and show up in the fields
    // compared below.
    writeBytes(b.filePath, rawFileText("Torvan Type: WorldSID", "123", "ATD-5  Trigger:2", 20, "\r\n"));
    FakeOperator op;
    ASSERT_EQ(files::parseRawFile(a, op), 0);
    ASSERT_EQ(files::parseRawFile(b, op), 0);
    EXPECT_EQ(a.serialNumber, b.serialNumber);
    EXPECT_EQ(a.testComment, b.testComment);
    EXPECT_EQ(a.triggerMode, b.triggerMode);
    EXPECT_EQ(a.testDate, b.testDate);
    EXPECT_EQ(a.calDate, b.calDate);
    EXPECT_EQ(a.startTimeMs, b.startTimeMs);
    EXPECT_EQ(a.sampleCount, 20);
    EXPECT_EQ(b.sampleCount, 20);
    EXPECT_EQ(a.rawWords, b.rawWords);
}

TEST(RawFile, WordOutOfRangeEndsTheSamples)
{
    TempDir dir;
    std::string text = rawFileText("Torvan Type: WorldSID", "1", "c", 2);
    // 65536 is one more than a 16-bit word can hold. The line is otherwise complete with 120
    // values, so the range alone ends the reading; the two samples before it are kept and the
    // result is still 0.
    text += "65536";
    for (int k = 1; k < 120; ++k)
        text += ",1";
    DataSet r;
    r.filePath = dir.file("R.RDF");
    writeBytes(r.filePath, text + "\r");
    FakeOperator op;
    ASSERT_EQ(files::parseRawFile(r, op), 0);
    EXPECT_EQ(r.sampleCount, 2);
}

TEST(RawFile, OtherTypesAndForeignFilesAreRefused)
{
    struct Case {
        std::string typeLine, title, text;
    };
    // Polar is a type the CSV reader accepts, yet a raw file of that type is refused. An unknown
    // first line gets a different title as well as a different text.
    const Case cases[] = {
        {"Torvan Type: Polar", "Error in Plot", "Not a Valid Torvan Type"},
        {"Hello", "Error", "Not a Valid Torvan File"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        DataSet r;
        r.filePath = dir.file("R.RDF");
        writeBytes(r.filePath, rawFileText(c.typeLine, "1", "c", 2));
        FakeOperator op;
        op.expectMessage(c.title);
        EXPECT_EQ(files::parseRawFile(r, op), -1);
        ASSERT_EQ(op.messages().size(), 1u);
        EXPECT_EQ(op.messages()[0].text, c.text);
    }
}

TEST(RawDump, TwoRecordsOfThreeWordsAsInTheExample)
{
    TempDir dir;
    DataSet r;
    // -5 is stored as 65531, so the dump has to take the word as signed. It writes twice the
    // stored value: 10 gives 20 and -5 gives -10.
    r.rawWords = {10, static_cast<std::uint16_t>(-5), 0, 10, static_cast<std::uint16_t>(-5), 0};
    FakeOperator op;
    op.expectFile(dir.file("D.CSV"), "Save Data File");
    std::string chosen;
    ASSERT_EQ(DumpFileSave(r, op, 2, 3, "WorldSID", -10, &chosen), 0);
    EXPECT_EQ(chosen, dir.file("D.CSV"));
    EXPECT_EQ(readBytes(dir.file("D.CSV")), "Torvan Type:WorldSID\r-10.0,20,-10,0,\r-9.9,20,-10,0,\r");
    ASSERT_EQ(op.fileRequests().size(), 1u);
    const FileDialogRequest& req = op.fileRequests()[0];
    EXPECT_TRUE(req.save);
    EXPECT_EQ(req.defaultFileSpec, "*.CSV");
    EXPECT_EQ(req.fileTypeList, "*.CSV");
    EXPECT_TRUE(req.restrictToTypes);
    EXPECT_EQ(req.defaultDirectory, rawDumpStartFolder());
    EXPECT_FALSE(req.defaultDirectory.empty());
}

TEST(RawDump, TimeKeepsItsSinglePrecisionRounding)
{
    // After 8,171 steps of 0.1 from -10 the single-precision time is 807.049988,
    // which prints as 807.0 where the exact sum would print 807.1.
    TempDir dir;
    DataSet r;
    FakeOperator op;
    op.expectFile(dir.file("D.CSV"));
    // With no words per record, a line holds the time alone, so the empty rawWords is enough.
    ASSERT_EQ(DumpFileSave(r, op, 8172, 0, "WorldSID", -10), 0);
    const std::string text = readBytes(dir.file("D.CSV"));
    // The text itself ends with a CR. Starting the search one character before it finds the end of
    // the line before the last.
    const std::size_t last = text.rfind('\r', text.size() - 2);
    EXPECT_EQ(text.substr(last + 1), "807.0,\r");
    EXPECT_NE(text.find("\r 0.0,\r"), std::string::npos);  // "%4.1f" pads to four characters
}

TEST(RawDump, CancelledDialogWritesNothing)
{
    DataSet r;
    FakeOperator op;
    op.expectFile(std::nullopt);
    EXPECT_EQ(DumpFileSave(r, op, 2, 3, "WorldSID", -10), -1);
}
