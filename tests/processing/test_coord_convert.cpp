// SPDX-License-Identifier: GPL-3.0-or-later
// Side conversion into the dummy frame, and the zeroing rule.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "processing/ConvertWorldsidData.h"
#include "processing/Zeroing.h"

namespace torvan {
namespace {

// The two letters are found wherever they stand in the text, so "xLEx" still gives Left. Text
// without either code, the empty string included, gives None.
TEST(CoordConvert, SideFromTheRingValue)
{
    EXPECT_EQ(sideFromDirection("LE"), Side::Left);
    EXPECT_EQ(sideFromDirection("RI"), Side::Right);
    EXPECT_EQ(sideFromDirection("CX"), Side::None);
    EXPECT_EQ(sideFromDirection(""), Side::None);
    EXPECT_EQ(sideFromDirection("xLEx"), Side::Left);
}

// A right-side sensor has its X negated and a left-side one its Y; Z is kept. The error marker
// test comes first: three values that truncate to the same magnitude below 10 are a code and must
// pass through unchanged. So (-7.5, 7.2, 7.9) stays, because the sign is ignored and all three
// give 7.
TEST(CoordConvert, ThreeCoordinateTypes)
{
    struct Case {
        DeviceType type;
        Side side;
        std::array<double, 3> in, out;
    } cases[] = {
        {WorldSid, Side::Right, {10, 60, -20}, {-10, 60, -20}},
        {WorldSid, Side::Left, {10, 60, -20}, {10, -60, -20}},
        {WorldSid5th, Side::Right, {10, 60, -20}, {-10, 60, -20}},
        {SidIIs, Side::Left, {-3, 40, 5}, {-3, -40, 5}},
        {WorldSid, Side::Right, {9, 9, 9}, {9, 9, 9}},           // error marker
        {WorldSid, Side::Right, {9.5, 9.2, 9.9}, {9.5, 9.2, 9.9}},  // truncates to a marker
        {WorldSid, Side::Left, {-7.5, 7.2, 7.9}, {-7.5, 7.2, 7.9}},
        {WorldSid, Side::Right, {7, 7, 8}, {-7, 7, 8}},          // not a marker
        {WorldSid, Side::Right, {10, 10, 10}, {-10, 10, 10}},    // 10 is a position
        {WorldSid, Side::None, {10, 60, -20}, {10, 60, -20}},
        {Hybrid50th3D, Side::Right, {10, 60, -20}, {10, 60, -20}},  // no sides
        {Ballistic, Side::Left, {10, 60, -20}, {10, 60, -20}},
    };
    for (const Case& c : cases) {
        // Three extra values follow the group, so a conversion that ran past the count of 3 would
        // change v[3].
        std::array<double, 6> v = {c.in[0], c.in[1], c.in[2], 1, 2, 3};
        CoordConvert(3, v.data(), c.type, c.side);
        EXPECT_EQ(v[0], c.out[0]) << c.type << " " << c.in[0];
        EXPECT_EQ(v[1], c.out[1]) << c.type << " " << c.in[0];
        EXPECT_EQ(v[2], c.out[2]) << c.type << " " << c.in[0];
        EXPECT_EQ(v[3], 1.0);  // beyond count: untouched
    }
}

TEST(CoordConvert, PolarTurnsBy41Degrees)
{
    // Six pairs in one call, each judged on its own: a pair is left alone when both values are
    // equal and no more than a hair above 3.
    std::vector<double> v = {100, 0, 2, 2, 2, 3, 0, 0, 3.00001, 3.00001, 3.1, 3.1};
    CoordConvert(12, v.data(), Polar, Side::Left);
    // 100 cos 41° is 75.47 and 100 sin 41° is 65.61; the side decides only the sign of the turn.
    EXPECT_NEAR(v[0], 75.47, 0.005);
    EXPECT_NEAR(v[1], -65.61, 0.005);
    EXPECT_EQ(v[2], 2.0);  // marker (2, 2) stays
    EXPECT_EQ(v[3], 2.0);
    EXPECT_NE(v[4], 2.0);  // (2, 3) is turned
    // A rotation keeps the length of the pair, so this holds without naming the angle.
    EXPECT_NEAR(std::hypot(v[4], v[5]), std::hypot(2.0, 3.0), 1e-12);
    EXPECT_EQ(v[6], 0.0);  // (0, 0) is a marker
    EXPECT_EQ(v[8], 3.00001);
    EXPECT_NE(v[10], 3.1);  // above the marker range

    std::vector<double> r = {100, 0};
    CoordConvert(2, r.data(), Polar, Side::Right);
    EXPECT_NEAR(r[0], 75.47, 0.005);
    EXPECT_NEAR(r[1], 65.61, 0.005);
}

TEST(CoordConvert, TwoCoordinateHybridsAreNeverConverted)
{
    for (DeviceType type : {Hybrid50th, Hybrid5th})
        for (Side side : {Side::Left, Side::Right}) {
            std::vector<double> v = {10, 20, 30, 40};
            CoordConvert(4, v.data(), type, side);
            EXPECT_EQ(v, (std::vector<double>{10, 20, 30, 40}));
        }
}

TEST(Zeroing, PreTriggerDataNeeded)
{
    // Both limits are inclusive: the record must start at -10 ms or earlier and hold at least 100
    // samples. Either one failing is enough to refuse.
    EXPECT_TRUE(enoughPreTriggerData(-10.0f, 100));
    EXPECT_FALSE(enoughPreTriggerData(-9.9f, 100));
    EXPECT_FALSE(enoughPreTriggerData(-50.0f, 99));
    DataSet record;
    record.startTimeMs = -20.0f;
    record.sampleCount = 500;
    EXPECT_TRUE(zeroingPossible(record));
    // Start time and sample count still pass here, so the refusal comes from the relative flag
    // alone.
    record.isRelative = 1;
    EXPECT_FALSE(zeroingPossible(record));
}

TEST(Zeroing, OffsetsSubtractedExceptAmbientAndMarkers)
{
    DataSet record;
    record.applyTypeGeometry(SidIIs);
    ASSERT_TRUE(record.setShape(3, 22));
    // The time and ambient columns get the offset too. Their unchanged 50 below therefore shows
    // that they are exempt, not that their offset was zero.
    for (int c = 0; c < 22; ++c)
        record.channelOffsets[static_cast<std::size_t>(c)] = 57.3f;
    // Codes have no entry for time, so code k belongs to column k + 1: columns 1 to 18 are rib
    // LEDs and 19 to 21 the ambient sensor.
    for (int k = 0; k < 18; ++k)
        record.isoCodes[static_cast<std::size_t>(k)] = "D0RIBS01MIDSX0";
    for (int k = 18; k < 21; ++k)
        record.isoCodes[static_cast<std::size_t>(k)] = "D0SENSTO9999PO00";
    for (int c = 0; c < 22; ++c) {
        record.at(0, c) = 50.0f;
        record.at(1, c) = 50.0f;
    }
    record.at(1, 4) = record.at(1, 5) = record.at(1, 6) = 9.0f;  // LED 1 marker in row 1
    record.at(2, 1) = 7.2f;
    record.at(2, 2) = 7.9f;
    record.at(2, 3) = 7.0f;  // LED 0 marker in row 2 by truncation (basic), also for the plot test

    EXPECT_FLOAT_EQ(zeroedValue(record, 0, 1), -7.3f);
    EXPECT_EQ(zeroedValue(record, 0, 1), relativeValue(50.0f, 57.3f));
    EXPECT_EQ(zeroedValue(record, 0, 0), 50.0f);   // time
    EXPECT_EQ(zeroedValue(record, 0, 19), 50.0f);  // ambient
    EXPECT_EQ(zeroedValue(record, 1, 5), 9.0f);    // marker survives
    // Column 2 belongs to LED 0, so the marker of LED 1 in the same row must not stop its zeroing.
    EXPECT_FLOAT_EQ(zeroedValue(record, 1, 2), -7.3f);
    EXPECT_EQ(zeroedValue(record, 2, 2), 7.9f);
    EXPECT_EQ(zeroedValue(record, 2, 2, MarkerTest::Plot), 7.9f);

    const float looseOnly[3] = {11.5f, 11.0f, 10.8f};  // plot marker, not a basic one
    EXPECT_FALSE(groupIsMarker(looseOnly, 3, MarkerTest::Basic));
    EXPECT_TRUE(groupIsMarker(looseOnly, 3, MarkerTest::Plot));
    const float twoCoord[2] = {3.0f, 3.5f};
    EXPECT_TRUE(groupIsMarker(twoCoord, 2, MarkerTest::Basic));
    // The result is the first column of the group. Groups start at column 1, after time: with
    // three coordinates column 5 lies in 4..6, with two column 3 lies in 3..4.
    EXPECT_EQ(zeroingGroupOf(5, 3), 4);
    EXPECT_EQ(zeroingGroupOf(3, 2), 3);
}

}  // namespace
}  // namespace torvan
