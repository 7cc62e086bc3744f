// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration file: its name, its byte order, its layout and load failures.

#include <gtest/gtest.h>

#include <fstream>

#include "ConversionFixtures.h"
#include "support/FakeOperator.h"
#include "processing/Calibration.h"
#include "processing/CalibrationLayout.h"
#include "processing/ConvertWorldsidData.h"

namespace torvan {
namespace {

using testing::FakeOperator;
using testing::TempDir;

TEST(CalibrationFile, NameFollowsSerialDateAndDirection)
{
    // The direction label goes into the name as it is, with its space. An empty date still keeps
    // both underscores, so the parts stay in the same places.
    EXPECT_EQ(calibrationFileName("123", "01-15-2026", "Left Side"), "SN123_01-15-2026_Left Side_cal.bin");
    EXPECT_EQ(calibrationFileName("7", "", "Right Side"), "SN7__Right Side_cal.bin");
}

TEST(CalibrationFile, NamesThatLeaveTheFolderAreRefused)
{
    // Slash, backslash and drive colon are refused on every platform, not only where they separate
    // folders, and so are the empty name and "..".
    EXPECT_TRUE(isPlainFileName("SN123_01-15-2026_Left Side_cal.bin"));
    for (const char* bad : {"SN../x_cal.bin", "SN1_a\\b_cal.bin", "SN1_C:x_cal.bin", "", ".."})
        EXPECT_FALSE(isPlainFileName(bad)) << bad;
}

TEST(CalibrationFile, LayoutTablesAddUpToTheFileSizes)
{
    const CalFamilyLayout& ws = calibrationLayout(WorldSid);
    const CalFamilyLayout& w5 = calibrationLayout(WorldSid5th);
    // These counts are in floats, not bytes. At 4 bytes each, 427,768 values make the 1,711,072
    // bytes that the round trip through a file expects further down.
    EXPECT_EQ(layoutValueCount(ws), 611'870u);
    EXPECT_EQ(layoutValueCount(w5), 427'768u);
    // Every type but WorldSid5th uses the WorldSid tables.
    EXPECT_EQ(&calibrationLayout(SidIIs), &ws);
    // The last curve of block 6 ends exactly at the end of the file.
    const CalRowLayout& lastWs = ws.blocks[BottomBlue].rows[10];
    // A curve with pointCount n holds points 0 to n, and each point takes two floats, so it fills
    // 2 * (n + 1) values. Offset plus length of the last curve must therefore equal the total
    // count.
    EXPECT_EQ(curveOffset(ws, BottomBlue, 10, 32) + 2 * (lastWs.pointCount + 1), 611'870);
    const CalRowLayout& last5 = w5.blocks[BottomBlue].rows[9];
    EXPECT_EQ(curveOffset(w5, BottomBlue, 9, 26) + 2 * (last5.pointCount + 1), 427'768);
    // Cells without a curve take no space in the file. Row 0 has its first curve in cell 8, so
    // that one sits at offset 0, and cell 9 follows after 73 points of two floats, at 146. Row 1
    // begins after the 14 curves of row 0, at 14 * 146 = 2,044.
    EXPECT_EQ(curveOffset(ws, MiddleRed, 0, 8), 0);
    EXPECT_EQ(curveOffset(ws, MiddleRed, 0, 7), -1);  // no curve in that cell
    EXPECT_EQ(curveOffset(ws, MiddleRed, 0, 9), 2 * 73);
    EXPECT_EQ(curveOffset(ws, MiddleRed, 1, 5), 14 * 2 * 73);
}

TEST(CalibrationFile, BreakpointsAreTheDecimalValues)
{
    const CalFamilyLayout& ws = calibrationLayout(WorldSid);
    // The comparison is exact, so the table has to hold doubles. A value such as -160.236 kept as
    // a float would widen to a slightly different double and fail.
    EXPECT_EQ(ws.blocks[TopRed].breakpoints[0], -160.236);
    EXPECT_EQ(ws.blocks[TopRed].breakpoints[10], -60.236);
    EXPECT_EQ(ws.blocks[TopRed].breakpoints[11], -50.0);
    EXPECT_EQ(ws.blocks[TopRed].breakpoints[32], 160.236);
    EXPECT_EQ(ws.blocks[MiddleRed].breakpoints[12], -44.688);
    EXPECT_EQ(ws.blocks[MiddleRed].breakpoints[22], 43.61);
    EXPECT_EQ(ws.blocks[MiddleBlue].breakpoints[26], 105.961);
    const CalFamilyLayout& w5 = calibrationLayout(WorldSid5th);
    EXPECT_EQ(w5.blocks[TopBlue].breakpoints[9], -40.1);
    EXPECT_EQ(w5.blocks[MiddleRed].breakpoints[8], -69.0);
    EXPECT_EQ(w5.blocks[MiddleBlue].breakpoints[16], 34.0);
}

TEST(CalibrationFile, GridsPointAtTheCurvesOfTheFile)
{
    for (DeviceType family : {WorldSid, WorldSid5th}) {
        const std::vector<float> values = sim::generateCalibration(family, 0);
        Calibration cal;
        ASSERT_TRUE(cal.build(family, values));
        const CalFamilyLayout& layout = cal.layout();
        for (int b = 0; b < CalBlockCount; ++b)
            for (int r = 0; r < layout.rowCount; ++r)
                for (int c = 0; c < layout.blocks[b].breakpointCount; ++c) {
                    // A negative offset marks a cell without a curve, and the grid must show the
                    // same cell as a null pointer. Code that walks a grid has to test for null
                    // before it reads.
                    const long long off = curveOffset(layout, b, r, c);
                    const float* curve = cal.grid(b).curve[r][c];
                    if (off < 0) {
                        EXPECT_EQ(curve, nullptr);
                        continue;
                    }
                    ASSERT_NE(curve, nullptr);
                    // Grid pointers lead into the calibration's own values and are not copies, so
                    // they are valid only as long as that storage stays in place.
                    EXPECT_EQ(curve - cal.values().data(), off);
                    const int n = layout.blocks[b].rows[r].pointCount;
                    // Points are stored as pairs, ratio at 2 * i and slope at 2 * i + 1. Checking
                    // the first ratio and the last slope, at 2 * n + 1, pins both ends: for n = 72
                    // these are the values 0 and 145 of 146.
                    EXPECT_EQ(curve[0], static_cast<float>(sim::curveRatio(0, n)));
                    EXPECT_EQ(curve[2 * n + 1],
                              static_cast<float>(sim::curveSlope(family, 0, b, r, c, sim::curveRatio(n, n))));
                }
    }
}

TEST(CalibrationFile, LoadsLittleEndianWhateverTheMachine)
{
    TempDir dir;
    const std::string path = (dir.path() / "le.bin").string();
    {
        // 1.5f = 0x3FC00000 and -2.0f = 0xC0000000, low byte first, plus two stray bytes.
        const unsigned char bytes[] = {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x12, 0x34};
        // The stream lives in its own block so that it is flushed and closed before the file is
        // read.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    std::vector<float> values;
    ASSERT_TRUE(loadCalibrationValues(path, values));
    // Ten bytes make two whole floats, and the two left over are dropped without an error.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], -2.0f);
    EXPECT_FALSE(loadCalibrationValues((dir.path() / "missing.bin").string(), values));

    // What the generator writes reads back bit for bit.
    const std::vector<float> generated = sim::generateCalibration(WorldSid5th, 1);
    // The longer file replaces the ten bytes at the same path, so the size check also shows that
    // nothing of the old content stays in front.
    ASSERT_TRUE(sim::writeCalibrationValues(path, generated));
    EXPECT_EQ(std::filesystem::file_size(path), 1'711'072u);
    ASSERT_TRUE(loadCalibrationValues(path, values));
    EXPECT_EQ(values, generated);
}

TEST(CalibrationFile, ShortFileIsALoadFailure)
{
    std::vector<float> values = sim::generateCalibration(WorldSid, 0);
    // One value fewer than the layout needs is already too short. There is no partial load: the
    // calibration counts as not loaded, and the message names the count that was needed.
    values.pop_back();
    Calibration cal;
    std::string error;
    EXPECT_FALSE(cal.build(WorldSid, values, &error));
    EXPECT_FALSE(cal.loaded());
    EXPECT_NE(error.find("611870"), std::string::npos) << error;
    // A 5th file is too short for the 50th layout, but complete for its own.
    const std::vector<float> fifth = sim::generateCalibration(WorldSid5th, 0);
    // The same object is built again after a failure, so a refused build must not keep a later one
    // from succeeding.
    EXPECT_FALSE(cal.build(WorldSid, fifth));
    EXPECT_TRUE(cal.build(WorldSid5th, fifth));
    // A longer file is accepted: only what the family needs is used.
    EXPECT_TRUE(cal.build(WorldSid5th, sim::generateCalibration(WorldSid, 0)));
}

// Missing, short, unreadable or outside-the-folder calibration: the popup, result 1,
// and the record exactly as it was.
TEST(CalibrationFile, ConversionWithoutUsableFileChangesNothing)
{
    TempDir dir;
    // In values, 0 means that no file is written, so an empty file needs another mark: 1 is turned
    // into a resize to 0 below. 611'869 is one value short of the full layout.
    struct Case {
        const char* what;
        std::string serial;
        std::size_t values;  // 0: no file written
    } cases[] = {
        {"missing", "123", 0},
        {"short", "123", 611'869},
        {"empty", "123", 1},
        {"path in serial", "x/../../123", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty folder, otherwise a file from the case before could be
        // found.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        if (c.values > 0) {
            std::vector<float> v = sim::generateCalibration(WorldSid, 0);
            v.resize(c.values == 1 ? 0 : c.values);
            ASSERT_TRUE(sim::writeCalibrationValues(
                (dir.path() / calibrationFileName(c.serial, testing::TestCalDate, "Left Side")).string(), v));
        }
        const bool traversal = c.serial.find('/') != std::string::npos;
        if (traversal) {
            // A complete file where the name would lead, two folders up from "sub/SNx".
            std::filesystem::create_directories(dir.path() / "sub" / "SNx");
            // From "sub", the name "SNx/../../123_..." leads through SNx back to the outer folder,
            // where this complete file waits. SNx has to exist for the path to resolve. The
            // conversion could thus succeed if the name were not refused, so a result of 1 proves
            // the refusal.
            ASSERT_TRUE(sim::writeCalibrationValues((dir.path() / "123_01-15-2026_Left Side_cal.bin").string(),
                                                    sim::generateCalibration(WorldSid, 0)));
        }
        DataSet record;
        testing::prepareRawRecord(record, WorldSid, 10, -1.0f, "Left Side");
        record.serialNumber = c.serial;
        // A shape of 3 by 7 is one that a conversion would not produce, so any change to shape or
        // samples shows up.
        record.setShape(3, 7);
        std::fill(record.samples.begin(), record.samples.end(), 4.25f);
        const std::vector<float> before = record.samples;

        FakeOperator op;
        op.expectMessage(CalFileErrorTitle);
        ConversionState state;
        const std::string folder = traversal ? (dir.path() / "sub").string() : dir.str();
        EXPECT_EQ(ConvertWSIDdata(record, op, Side::Left, state, {folder}), 1);
        ASSERT_EQ(op.messages().size(), 1u);
        EXPECT_EQ(op.messages()[0].text, CalFileErrorText);
        EXPECT_EQ(record.columnCount, 7);
        EXPECT_EQ(record.sampleCount, 3);
        EXPECT_EQ(record.samples, before);
        // The file is checked before the progress window opens, so the user sees just the error
        // message.
        EXPECT_TRUE(op.progressTitles().empty());
    }
}

}  // namespace
}  // namespace torvan
