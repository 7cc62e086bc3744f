// SPDX-License-Identifier: GPL-3.0-or-later
// ISO MME export: folder layout, header files, channel files, refusal of an
// existing test, errors flag, amplitude classes and channel names.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ExportFixtures.h"
#include "files/FileSave.h"
#include "files/IsoWriter.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::makeRecord;
using torvan::testing::readBytes;
using torvan::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Month, day and time fields are single digits, so the expected "2026-03-07 08:05:09" shows that
// each is padded with a zero.
const LocalTime Now{2026, 3, 7, 8, 5, 9};

// label padded to 28, ':', value, CR LF, spelled out here independently of the writer.
std::string L(const std::string& label, const std::string& value)
{
    // "Title" has 5 characters and gets 23 blanks, so the colon stands in column 29. "Ref. number
    // of test object 1" has exactly 28 and gets none. The size is compared before subtracting
    // because size_t cannot go negative: a longer label would otherwise ask for a huge run of
    // blanks.
    return label + std::string(label.size() < 28 ? 28 - label.size() : 0, ' ') + ":" + value + "\r\n";
}

// Returns paths relative to root, with forward slashes on every system. Folders get a trailing
// "/", which lets a test check empty folders and lets callers skip folders by their last
// character. The set sorts the names, since a directory iterator promises no order.
std::set<std::string> filesUnder(const fs::path& root)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(e.path(), root).generic_string() + (e.is_directory() ? "/" : ""));
    return names;
}

}  // namespace

// Compares the complete tree and the exact bytes of both header files, so an extra file, a missing
// line or a changed blank fails as surely as a wrong value.
TEST(IsoExport, WorldSid61FolderLayoutAndHeaderFiles)
{
    TempDir dir;
    FakeOperator op;
    DataSet r = makeRecord(WorldSid, 3);
    ExportWritten written;
    // The path is given with a lower-case extension, yet the header file is expected as T1.MME.
    // The stem "T1" names the folder and is the base name of the files in it.
    ASSERT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{2, 0, 0}, dir.file("T1.mme"), Now, &written), 0);

    std::set<std::string> expected = {"T1/", "T1/T1.MME", "T1/CHANNEL/", "T1/CHANNEL/T1.CHN"};
    // Channel numbers have three digits: 9 becomes "00" + "9" and 10 becomes "0" + "10". The loop
    // starts at 1 because column 0 of a record is time, which gets no channel file.
    for (int j = 1; j <= 60; ++j)
        expected.insert("T1/CHANNEL/T1." + std::string(j < 10 ? "00" : "0") + std::to_string(j));
    EXPECT_EQ(filesUnder(dir.path()), expected);
    // The last file reported is the highest channel file, not one of the two headers, although
    // they belong to the same export.
    EXPECT_EQ(written.lastFile, (dir.path() / "T1" / "CHANNEL" / "T1.060").string());

    // The test name T1 fills both the reference number and the series. The timestamp comes from
    // the time passed to the export, while the date of the test is a different day and so cannot
    // come from that argument.
    const std::string mme =
        "Data format edition number  :1.4\r\n"
        "Laboratory name             :NOVALUE\r\n" +
        L("Laboratory contact name", "NOVALUE") + L("Laboratory contact phone", "NOVALUE") +
        L("Laboratory contact fax", "NOVALUE") + L("Laboratory contact email", "NOVALUE") +
        "Laboratory test ref. number :T1\r\n"
        "Test Series                 :T1\r\n" +
        L("Customer name", "NOVALUE") + L("Customer test ref. number", "NOVALUE") +
        "Customer project ref. number:NOVALUE\r\n" + L("Customer order number", "NOVALUE") +
        L("Customer cost unit", "NOVALUE") + L("Customer test engineer name", "NOVALUE") +
        L("Customer test engineer phone", "NOVALUE") + L("Customer test engineer fax", "NOVALUE") +
        L("Customer test engineer email", "NOVALUE") + L("Title", "NOVALUE") +
        L("Medium No./number of media", "1/1") +
        "Timestamp                   :2026-03-07 08:05:09\r\n" + L("Type of the test", "NOVALUE") +
        L("Subtype of the test", "NOVALUE") + L("Regulation", "NOVALUE") + L("Reference temperature", "NOVALUE") +
        L("Relative air humidity", "NOVALUE") + L("Date of the test", "12-31-2026") +
        L("Number of test objects", "2") + L("Name of test object 1", "NOVALUE") +
        L("Velocity test object 1", "NOVALUE") + L("Mass test object 1", "NOVALUE") +
        L("Driver position object 1", "0") + L("Impact side test object 1", "00") +
        L("Type of test object 1", "D") + L("Class of test object 1", "NOVALUE") +
        L("Code of test object 1", "NOVALUE") + "Ref. number of test object 1:NOVALUE\r\n" +
        L("Name of test object 2", "NOVALUE") + L("Velocity test object 2", "NOVALUE") +
        L("Mass test object 2", "NOVALUE") + L("Driver position object 2", "0") +
        L("Impact side test object 2", "00") + L("Type of test object 2", "0") +
        L("Class of test object 2", "NOVALUE") + L("Code of test object 2", "NOVALUE") +
        L("Ref. number of test object 2", "NOVALUE");
    EXPECT_EQ(readBytes(dir.path() / "T1" / "T1.MME"), mme);

    std::string chn = "Instrumentation standard    :ISO 6487 (1987) / SAE J211 (MAR95)\r\n"
                      "Number of channels          :60\r\n"
                      "Name of channel 001         :D0RIBS01LEWSDSX0\r\n";
    // Channel 001 is spelled out above as a fixed point, and the others are taken from the record.
    // Code slots count from 0 and channels from 1, so channel 002 takes slot 1.
    for (int j = 2; j <= 60; ++j)
        chn += L("Name of channel " + std::string(j < 10 ? "00" : "0") + std::to_string(j), r.isoCodes[j - 1].text());
    EXPECT_EQ(readBytes(dir.path() / "T1" / "CHANNEL" / "T1.CHN"), chn);
    EXPECT_TRUE(op.popups().empty());
}

// One displacement file is compared whole, and an ambient file only in the lines where it must
// differ. Both come from a single relative export.
TEST(IsoExport, Hybrid50thChannelFileByteForByte)
{
    TempDir dir;
    FakeOperator op;
    DataSet r = makeRecord(Hybrid50th, 2);
    // Offsets are set for the 26 data columns and not for column 0, which is time. The ambient
    // columns get one too, so that a wrong subtraction there would show.
    for (int c = 1; c < 27; ++c)
        r.channelOffsets[c] = 2.0f;
    // File H.002 holds column 2, so its first sample is 12.345 - 2.0 = 10.345, written as
    // 1.034500E+01. Column 1 goes to H.001, which is not compared here.
    r.at(0, 1) = 10.0f, r.at(0, 2) = 12.345f;
    // With the offset taken off, the marker would read 1.000000E+00 in the file; the expected text
    // is 3.000000E+00. Columns 1 and 2 both get it in the same sample, because a failure code that
    // is not in all columns of an LED does not count.
    r.at(1, 1) = 3.0f, r.at(1, 2) = 3.0f;  // marker: kept, and flagged as an error
    ASSERT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{2, 0, 1}, dir.file("H.MME"), Now), 0);
    const std::string expected =
        "Test object number          :D\r\n"
        "Errors occurred             :YES\r\n"
        "Name of the channel         :Torvan Left Rib 01 Relative Displacement Y\r\n"
        "Laboratory channel code     :NOVALUE\r\n"
        "Customer channel code       :NOVALUE\r\n"
        "Channel code                :D0RIBS01LEH3DSY0\r\n"
        "Unit                        :mm\r\n"
        "Reference system            :Local\r\n"
        "Transducer type             :Torvan Type 50th Male s/n:123  Direction: Left Side  Trigger:1\r\n"
        "Pre-filter type             :none\r\n"
        "Cut off frequency           :None\r\n"
        "Channel amplitude class     :196\r\n"
        "Bit resolution              :16\r\n"
        "Reference channel           :Implicit\r\n"
        "Reference channel name      :NOVALUE\r\n"
        "Data source                 :ATD-5\r\n"
        "Data status                 :ok\r\n"
        "Sampling interval           :0.000100\r\n"
        "Time of first sample        :-0.0100\r\n"
        "Number of samples           :2\r\n"
        "First global maximum value  :NOVALUE\r\n"
        "Time of maximum value       :NOVALUE\r\n"
        "First global minimum value  :NOVALUE\r\n"
        "Time of minimum value       :NOVALUE\r\n"
        "Start offset interval       :NOVALUE\r\n"
        "End offset interval         :NOVALUE\r\n"
        "1.034500E+01\r\n"
        "3.000000E+00\r\n";
    EXPECT_EQ(readBytes(dir.path() / "H" / "CHANNEL" / "H.002"), expected);
    // Ambient: unit "1", class 327, name from the sensor, never zeroed.
    const std::string ambient = readBytes(dir.path() / "H" / "CHANNEL" / "H.025");
    // The third export choice is 1 here, which puts "Relative" into the displacement names, but an
    // ambient name stays without it.
    EXPECT_NE(ambient.find("Name of the channel         :Torvan Ambient Left\r\n"), std::string::npos);
    EXPECT_NE(ambient.find("Unit                        :1\r\n"), std::string::npos);
    EXPECT_NE(ambient.find("Channel amplitude class     :327\r\n"), std::string::npos);
    EXPECT_NE(ambient.find("Errors occurred             :NO\r\n"), std::string::npos);
    // The search text begins with the last header line, so it also proves that the samples follow
    // the header directly. The offset for this column is 2.0: zeroing would have turned the two
    // values into -2.000000E+00.
    EXPECT_NE(ambient.find("End offset interval         :NOVALUE\r\n0.000000E+00\r\n0.000000E+00\r\n"),
              std::string::npos);
}

TEST(IsoExport, BallisticSamplingIntervalAndAbsoluteName)
{
    TempDir dir;
    FakeOperator op;
    DataSet r = makeRecord(Hybrid50th, 2);
    // The record keeps its period in milliseconds and the file gives seconds: 0.05 / 1000 is
    // written as 0.000050 with six decimals.
    r.samplePeriodMs = 0.05;
    ASSERT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{2, 0, 0}, dir.file("B.MME"), Now), 0);
    const std::string ch = readBytes(dir.path() / "B" / "CHANNEL" / "B.002");
    EXPECT_NE(ch.find("Sampling interval           :0.000050\r\n"), std::string::npos);
    EXPECT_NE(ch.find("Name of the channel         :Torvan Left Rib 01 Displacement Y\r\n"), std::string::npos);
}

// The files are read before and after the refused export and compared as name and content pairs.
// Both lists follow the sorted order of filesUnder, so they can be compared directly.
TEST(IsoExport, SecondExportOfTheSameNameIsRefusedAndTheFirstStays)
{
    TempDir dir;
    DataSet r = makeRecord(WorldSid, 5);
    FakeOperator first;
    ASSERT_EQ(FileSaveTo(first, Config{}, r, ExportChoice{2, 0, 0}, dir.file("T1.MME"), Now), 0);
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& name : filesUnder(dir.path()))
        if (name.back() != '/')
            before.emplace_back(name, readBytes(dir.path() / name));

    // The samples are changed, and the second call below also gets another time. If any channel
    // file or the main header were rewritten, its bytes would differ from the first export.
    for (int c = 1; c < 61; ++c)
        r.at(0, c) = 77.0f;
    FakeOperator second;
    second.expectMessage("ISO Export Problem");
    EXPECT_EQ(FileSaveTo(second, Config{}, r, ExportChoice{2, 0, 0}, dir.file("T1.MME"), LocalTime{2027, 1, 1, 1, 1, 1}),
              -1);
    ASSERT_EQ(second.messages().size(), 1u);
    // The operator gets exactly one message, and its line breaks are part of the expected text.
    EXPECT_EQ(second.messages()[0].text,
              "Unable to create the output directory.\nMost likely cause - it already exists.\n"
              "If this is the case you must delete\nor rename it before proceeding.");
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& name : filesUnder(dir.path()))
        if (name.back() != '/')
            after.emplace_back(name, readBytes(dir.path() / name));
    EXPECT_EQ(before, after);
}

// Each group of three columns is one LED of the WorldSID record. The flag is decided per LED, and
// a single sample with a failure code in all three columns is enough to set it in all three files.
TEST(IsoExport, ErrorsOccurredOnlyForSensorFailureCodes)
{
    TempDir dir;
    FakeOperator op;
    DataSet r = makeRecord(WorldSid, 4);
    // The base values run from 41 to 100 and differ from column to column, so no LED has three
    // equal values by chance and none matches a code used below.
    for (int i = 0; i < 4; ++i)
        for (int c = 1; c < 61; ++c)
            r.at(i, c) = 40.0f + c;
    for (int c = 1; c <= 3; ++c)
        r.at(2, c) = 3.0f;  // LED 0 lost sight in one sample
    for (int c = 4; c <= 6; ++c)
        r.at(1, c) = 9.0f;  // LED 1: no valid solution, not a sensor failure
    r.at(3, 7) = 7.0f, r.at(3, 8) = 7.0f, r.at(3, 9) = 7.5f;  // LED 2: not all equal
    ASSERT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{2, 0, 0}, dir.file("E.MME"), Now), 0);
    for (int j = 1; j <= 60; ++j) {
        char name[8];
        std::snprintf(name, sizeof name, "E.%03d", j);
        const std::string ch = readBytes(dir.path() / "E" / "CHANNEL" / name);
        // Only files 001 to 003 belong to the LED with code 3. Files 004 to 006 hold a code that
        // does not count, and 007 to 009 hold values that are not all equal, so both groups must
        // say NO.
        const bool yes = j <= 3;
        EXPECT_NE(ch.find(std::string("Errors occurred             :") + (yes ? "YES" : "NO") + "\r\n"),
                  std::string::npos)
            << name;
    }
}

// The first path has no folder and the second has an extension but no stem, so no test folder can
// be named from it. The caller learns of the refusal from -1 alone, unlike the existing-folder
// case, which also shows a message.
TEST(IsoExport, PathsWithoutFolderOrNameAreRefusedSilently)
{
    TempDir dir;
    for (const std::string& path : {std::string("T1.MME"), dir.file(".MME")}) {
        FakeOperator op;
        DataSet r = makeRecord(Polar, 2);
        EXPECT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{2, 0, 0}, path, Now), -1) << path;
        EXPECT_TRUE(op.popups().empty());
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The class depends on the two type letters at positions 11 and 12 of the code and on the axis
// letter at position 15: H3 with X gives 90, H3 with Y gives 196. An unlisted type such as W5, an
// axis such as L and the ambient codes all fall back to 327.
TEST(IsoExport, AmplitudeClasses)
{
    const std::pair<const char*, int> cases[] = {
        {"D0RIBS01LEH3DSX0", 90},  {"D0RIBS01LEH3DSY0", 196}, {"D0RIBS01LEHFDSX0", 75},
        {"D0RIBS01LEHFDSY0", 150}, {"D0RIBS01LEWSDSY0", 75},  {"D0RIBS01LEWSDSX0", 240},
        {"D0RIBS01LEWSDSZ0", 80},  {"D0RIBS01LEWFDSY0", 65},  {"D0RIBS01LEWFDSX0", 200},
        {"D0RIBS01LEWFDSZ0", 80},  {"D0RIBS01LEW5DSX0", 327}, {"D0SENSLE9999PO00", 327}, {"D0RIBS01LEWSDSL0", 327},
    };
    for (const auto& [code, cac] : cases)
        EXPECT_EQ(GetCAC(code), cac) << code;
}

TEST(IsoExport, ChannelNames)
{
    const std::tuple<const char*, int, const char*> cases[] = {
        {"D0RIBS04LEH3DSX0", 1, "Torvan Left Rib 04 Relative Displacement X"},
        {"D0RIBS04LEH3DSX0", 0, "Torvan Left Rib 04 Displacement X"},
        {"D0RIBS02RIH3DSY0", 0, "Torvan Right Rib 02 Displacement Y"},
        {"D0RIBS05TOS2DSZ0", 0, "Torvan Top Rib 05 Displacement Z"},
        {"D0RIBS05MIS2DSZ0", 0, "Torvan Middle Rib 05 Displacement Z"},
        {"D0RIBS06BOS2DSZ0", 0, "Torvan Bottom Rib 06 Displacement Z"},
        {"D0RIBS06INPEDSX0", 0, "Torvan Inner Rib 06 Displacement X"},
        {"D0RIBS06OUPEDSX0", 1, "Torvan Outer Rib 06 Relative Displacement X"},
        {"D0RIBS06XXPEDSX0", 1, "D0RIBS06XXPEDSX0"},
        {"D0SENSTORE99PO00", 1, "Torvan Ambient Top Red"},
        {"D0SENSBOBL99PO00", 0, "Torvan Ambient Bottom Blue"},
        {"D0SENSLE9999PO00", 0, "Torvan Ambient Left"},
        {"D0SENSZZ9999PO00", 0, "Torvan Ambient ??"},
        {"D0SHRI0001WSDSX0", 1, "D0SHRI0001WSDSX0"},
    };
    for (const auto& [code, relative, name] : cases)
        EXPECT_EQ(ChannelDescription(code, relative), name) << code;
}
