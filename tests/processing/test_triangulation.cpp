// SPDX-License-Identifier: GPL-3.0-or-later
// One sample and one LED: sensor checks, curve look-ups, the grid interpolation
// and the iteration with its error codes and starting points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ConversionFixtures.h"
#include "processing/FastTriangulation.h"
#include "processing/Triangulation.h"

namespace torvan {
namespace {

TEST(Sensor, SignalSaturationAndRatioLimits)
{
    struct Case {
        int w0, w1, a0, a1;
        bool ok;
    } cases[] = {
        {1000 + 29999, 1100 + 29999, 1000, 1100, false},  // both 29,999 above ambient: no signal
        {1000 + 30000, 1100 + 29999, 1000, 1100, true},   // one 30,000 above: seen
        {1000 + 29999, 1100 + 30000, 1000, 1100, true},
        {65501, 40000, 1000, 1100, false},                 // saturated first word, sensible ratio
        {40000, 65501, 1000, 1100, false},                 // saturated second word
        {65500, 40000, 1000, 1100, true},                  // 65,500 is still a reading
        {31000 + 3000, 0, 3000, 31000, false},             // d1 + d2 = 0
        {1000 + 40000, 0, 1000, 2000, false},              // ratio (40000+2000)/(40000-2000) > 1.1
        {1000 + 40000, 0, 1000, 3000, false},
        {1000 + 40000, 1500, 1000, 1000, true},            // ratio 39500/40500 within 1.1
    };
    for (const Case& c : cases) {
        const SensorReading r = readSensor(static_cast<std::uint16_t>(c.w0), static_cast<std::uint16_t>(c.w1),
                                           static_cast<std::uint16_t>(c.a0), static_cast<std::uint16_t>(c.a1));
        EXPECT_EQ(r.ok, c.ok) << c.w0 << " " << c.w1 << " " << c.a0 << " " << c.a1;
    }
    const SensorReading r = readSensor(1000 + 30000, 1100 + 10000, 1000, 1100);
    EXPECT_EQ(r.ratio, 20000.0 / 40000.0);
    // The first word of the sensor is measured against the first word of its ambient pair.
    EXPECT_EQ(readSensor(31000, 21000, 1000, 1000).ratio, readSensor(31000, 21500, 1000, 1500).ratio);
}

// A curve of n = 3: (-1, 10), (0, 20), (0.5, 25), (1, 35).
const float testCurve[] = {-1.0f, 10.0f, 0.0f, 20.0f, 0.5f, 25.0f, 1.0f, 35.0f};

TEST(Lookup, InsideAtAndBeyondTheEnds)
{
    struct Case {
        double ratio;
        float value;
        bool edge;
    } cases[] = {
        {0.25, 22.5f, false},
        {0.75, 30.0f, false},
        {0.0, 20.0f, false},             // on an inner point
        {-1.0, 10.0f, true},             // exactly the first x: edge, although the value is y[0]
        {-1.0 - 1e-12, 10.0f, true},     // rounds to float -1 first
        {0.25 + 1e-12, 22.5f, false},    // rounds to float 0.25 first
        {-1.5, 5.0f, true},              // extrapolated along the first segment
        {1.0, 35.0f, true},
        {1.5, 45.0f, true},
    };
    for (const Case& c : cases) {
        std::uint16_t flag = 0;
        EXPECT_EQ(Lookup(c.ratio, testCurve, 3, flag), c.value) << c.ratio;
        EXPECT_EQ(flag != 0, c.edge) << c.ratio;
    }
}

TEST(Lookup, SearchCompare)
{
    const float key[] = {-0.5f, 0.0f, 0.2f, 0.5f, 0.7f};
    const int expected[] = {-1, 0, 0, 0, 1};  // against pair 1: x 0, next x 0.5
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(searchcompare(&key[i], &testCurve[2]), expected[i]) << key[i];
}

// A 3-row grid over the WorldSid Y levels, breakpoints 0, 10, 20, 30, with
// constant curves whose slope tells their cell: 100 * row + column.
struct TestGrid {
    std::vector<float> storage;
    CurveGrid grid;
    double breakpoints[4] = {0, 10, 20, 30};

    explicit TestGrid(std::initializer_list<std::pair<int, int>> missing = {})
    {
        storage.resize(3 * 5 * 8);
        grid.rows = 3;
        grid.columnsPlusOne = 5;
        grid.breakpoints = breakpoints;
        grid.levels = calibrationLayout(WorldSid).levels;  // 25, 30, 35
        for (int r = 0; r < 3; ++r) {
            grid.pointCount[r] = 3;
            for (int c = 0; c < 4; ++c) {
                float* curve = &storage[static_cast<std::size_t>((r * 5 + c) * 8)];
                for (int p = 0; p < 4; ++p) {
                    curve[2 * p] = testCurve[2 * p];
                    curve[2 * p + 1] = static_cast<float>(100 * r + c);
                }
                grid.curve[r][c] = curve;
            }
        }
        for (auto [r, c] : missing)
            grid.curve[r][c] = nullptr;
    }
    double theta(double y, int row, int rowEdge, double other, std::uint16_t& flag) const
    {
        return GetTheta(y, row, rowEdge, other, 0.25, grid, breakpoints, 5, flag);
    }
};

TEST(GetTheta, CellsWeightsAndEdges)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, int>> missing;
        double y;
        int row, rowEdge;
        double other;
        double expected;
        bool edge;
    } cases[] = {
        // f = 0.5 between rows 0 and 1, g = 0.5 between columns 1 and 2.
        {"inside", {}, 27.5, 1, 0, 15.0, 0.5 * (0.5 * (1 + 101) + 0.5 * (2 + 102)), false},
        {"f and g", {}, 26.0, 1, 0, 12.0, (1 + 0.2 * 100) + 0.2 * ((2 + 0.2 * 100) - (1 + 0.2 * 100)), false},
        {"row edge from the caller", {}, 27.5, 1, 1, 15.0, 101.5, false},
        {"below the first breakpoint", {}, 27.5, 1, 0, -5.0, 50.0, false},
        {"above the last breakpoint", {}, 27.5, 1, 0, 45.0, 53.0, false},
        {"on a breakpoint", {}, 27.5, 1, 0, 20.0, 52.0, false},
        {"missing cell steps towards the middle", {{1, 0}}, 27.5, 1, 0, -5.0, 51.0, true},
        {"missing upper cell: row edge", {{0, 2}}, 27.5, 1, 0, 15.0, 101.5, false},
        {"missing left cell: column edge", {{1, 1}}, 27.5, 1, 0, 15.0, 52.0, false},
        {"missing diagonal cell: both edges", {{0, 1}}, 27.5, 1, 0, 15.0, 102.0, false},
        {"missing high cell steps down", {{2, 3}}, 40.0, 2, 1, 45.0, 202.0, true},
    };
    for (const Case& c : cases) {
        TestGrid g(c.missing);
        std::uint16_t flag = 0;
        EXPECT_DOUBLE_EQ(g.theta(c.y, c.row, c.rowEdge, c.other, flag), c.expected) << c.what;
        EXPECT_EQ(flag != 0, c.edge) << c.what;
    }
}

class OneSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cal.build(WorldSid, model.calValues()));
        rest = sim::ForwardModel::crashPulse(WorldSid, 0.0);
        model.frame(rest, testing::testAmbient(0), words);
    }
    void run(const std::uint16_t* w)
    {
        process_data(cal, state, 1, w, result, ambient);
    }
    const double* led(int k) const { return result + (k % 9) * 6 + (k / 9) * 3; }

    sim::ForwardModel model{WorldSid, 0};
    Calibration cal;
    ConversionState state;
    sim::CalLeds rest;
    std::uint16_t words[120];
    double result[54];
    std::uint16_t ambient[6];
};

TEST_F(OneSample, RestPositionsComeBack)
{
    run(words);
    for (int k = 0; k < 18; ++k) {
        EXPECT_NEAR(led(k)[0], rest[k].x, 0.05) << k;
        EXPECT_NEAR(led(k)[1], rest[k].y, 0.05) << k;
        EXPECT_NEAR(led(k)[2], rest[k].z, 0.05) << k;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(state.lastSolution[k][c], led(k)[c]);
    }
    const sim::AmbientCounts a = testing::testAmbient(0);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(ambient[s], a[s]) << s;
}

TEST_F(OneSample, FailedSensorsGiveTheirSumAndKeepTheStartingPoint)
{
    run(words);
    ConversionState before = state;
    for (int code = 1; code <= 7; ++code) {
        sim::CalLeds leds = rest;
        leds[4].failedSensors = code;
        leds[13].failedSensors = 8 - code;
        std::uint16_t w[120];
        model.frame(leds, testing::testAmbient(0), w);
        run(w);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(led(4)[c], code);
            EXPECT_EQ(led(13)[c], 8 - code);
            EXPECT_EQ(state.lastSolution[4][c], before.lastSolution[4][c]);
        }
        EXPECT_NEAR(led(5)[1], rest[5].y, 0.05);
    }
}

TEST_F(OneSample, SaturatedWordFailsItsSensor)
{
    std::uint16_t w[120];
    std::memcpy(w, words, sizeof w);
    w[rawSensorPair[2][2] + 1] = 65501;  // red LED 2, middle sensor, second word
    run(w);
    EXPECT_EQ(led(2)[0], 4.0);
    w[rawSensorPair[2][2] + 1] = words[rawSensorPair[2][2] + 1];
    w[rawSensorPair[0][4]] = 65501;  // blue LED 9, bottom sensor, first word
    run(w);
    EXPECT_EQ(led(9)[1], 2.0);
    EXPECT_NEAR(led(2)[1], rest[2].y, 0.05);
}

TEST_F(OneSample, AmbientIsTheLargerWordOfEachPair)
{
    std::uint16_t w[120];
    std::memcpy(w, words, sizeof w);
    w[36] = 2500;  // red bottom: first word larger
    w[37] = 1200;
    w[44] = 10;    // blue top: second larger
    w[45] = 77;
    run(w);
    EXPECT_EQ(ambient[1], 2500);
    EXPECT_EQ(ambient[3], 77);
}

TEST_F(OneSample, RatioOnTheCurveEndIsCodeNineThenDefaultRestart)
{
    run(words);
    std::uint16_t w[120];
    std::memcpy(w, words, sizeof w);
    // Red LED 1's top sensor: first word at ambient, second far above: ratio exactly -1,
    // the first x of every curve.
    w[rawSensorPair[1][0]] = w[rawAmbientPair[0]];
    w[rawSensorPair[1][0] + 1] = static_cast<std::uint16_t>(w[rawAmbientPair[0] + 1] + 40000);
    run(w);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(led(1)[c], 9.0);
        EXPECT_EQ(state.lastSolution[1][c], 9.0);
    }
    // Next sample: LED 1 starts from its default point (0, 30, -54.7), not from 9.
    sim::CalLeds moved = rest;
    moved[1].y -= 20.0;
    model.frame(moved, testing::testAmbient(0), w);
    run(w);
    double r[3];
    for (int s = 0; s < 3; ++s) {
        const int i = rawSensorPair[1][s];
        const int a = rawAmbientPair[s];
        r[s] = readSensor(w[i], w[i + 1], w[a], w[a + 1]).ratio;
    }
    double x = 0.0, y = 30.0, z = -54.7;
    convert_to_eu(cal, x, y, z, r[0], r[1], r[2], 1);
    EXPECT_EQ(led(1)[0], x);
    EXPECT_EQ(led(1)[1], y);
    EXPECT_EQ(led(1)[2], z);
    EXPECT_NEAR(y, moved[1].y, 0.1);
}

TEST_F(OneSample, ZeroStateStartsFromDefaultPoints)
{
    // lastSolution is zero before the first conversion, so y = 0 selects the defaults.
    run(words);
    double r[3];
    for (int s = 0; s < 3; ++s) {
        const int i = rawSensorPair[8][3 + s];
        const int a = rawAmbientPair[3 + s];
        r[s] = readSensor(words[i], words[i + 1], words[a], words[a + 1]).ratio;
    }
    double x = 50.0, y = 30.0, z = 35.9;  // blue LED 17: front of rib 6
    convert_to_eu(cal, x, y, z, r[0], r[1], r[2], 0);
    EXPECT_EQ(led(17)[0], x);
    EXPECT_EQ(led(17)[1], y);
    EXPECT_EQ(led(17)[2], z);
}

TEST_F(OneSample, OutsideTheCalibratedVolumeIsCodeNine)
{
    sim::CalLeds leds = rest;
    leds[0].y = 24.0;  // row 0 has no curve at x = -50: the cell is replaced, code 9
    leds[10].z = 120.0; // beyond z = 114
    std::uint16_t w[120];
    const std::uint32_t outside = model.frame(leds, testing::testAmbient(0), w);
    EXPECT_EQ(outside, (1u << 0) | (1u << 10));
    run(w);
    EXPECT_EQ(led(0)[0], 9.0);
    EXPECT_EQ(led(10)[2], 9.0);
}

TEST(Iteration, ParallelSensorLinesEndAsCodeNine)
{
    // Top and bottom curves of the red set made flat at one slope: t1 = t2 in
    // every iteration, the iterate (8, 8, 8), and then code 9.
    std::vector<float> values = sim::generateCalibration(WorldSid, 0);
    const CalFamilyLayout& layout = calibrationLayout(WorldSid);
    for (int b : {TopRed, BottomRed})
        for (int r = 0; r < layout.rowCount; ++r)
            for (int c = 0; c < layout.blocks[b].breakpointCount; ++c) {
                const long long off = curveOffset(layout, b, r, c);
                if (off < 0)
                    continue;
                for (int p = 0; p <= layout.blocks[b].rows[r].pointCount; ++p)
                    values[static_cast<std::size_t>(off + 2 * p + 1)] = 0.5f;
            }
    Calibration cal;
    ASSERT_TRUE(cal.build(WorldSid, values));
    double x = 0.0, y = 60.0, z = 0.0;
    convert_to_eu(cal, x, y, z, 0.3, 0.3, 0.1, 1);
    EXPECT_EQ(x, 9.0);
    EXPECT_EQ(y, 9.0);
    EXPECT_EQ(z, 9.0);

    FastCalibration fast(cal);
    LedChain chain;
    const double zero[3] = {0, 0, 0};
    chain.init(0, zero);
    double fx = 0.0, fy = 60.0, fz = 0.0;
    fastConvert(fast, chain, fx, fy, fz, 0.3, 0.3, 0.1);
    EXPECT_EQ(fx, 9.0);
    EXPECT_EQ(fy, 9.0);
}

// The fast iteration against the plain one from scattered starting points and
// ratios: grid edges, replaced cells, ratios beyond the curve ends, long jumps of
// the remembered segments and breakpoints. Every result must match bit for bit.
TEST(Iteration, FastMatchesPlainEverywhere)
{
    for (DeviceType family : {WorldSid, WorldSid5th}) {
        Calibration cal;
        ASSERT_TRUE(cal.build(family, sim::generateCalibration(family, 0)));
        FastCalibration fast(cal);
        std::uint32_t seed = 7;
        auto uniform = [&](double lo, double hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * ((seed >> 8) / 16777216.0);
        };
        LedChain chains[2];
        const double zero[3] = {0, 0, 0};
        chains[0].init(4, zero);
        chains[1].init(13, zero);
        int nine = 0;
        for (int n = 0; n < 20000; ++n) {
            const int set = n % 2;
            double px = uniform(-200, 200), py = uniform(0, 150), pz = uniform(-200, 150);
            if (n % 3 == 0) {  // mostly near real positions
                px = uniform(-70, 70);
                py = uniform(20, 125);
                pz = uniform(-80, 60);
            }
            const double r1 = uniform(-1.2, 1.2), r2 = uniform(-1.2, 1.2), r3 = uniform(-1.2, 1.2);
            double x = px, y = py, z = pz;
            convert_to_eu(cal, x, y, z, r1, r2, r3, set == 0 ? 1 : 0);
            double fx = px, fy = py, fz = pz;
            fastConvert(fast, chains[set], fx, fy, fz, r1, r2, r3);
            ASSERT_EQ(std::memcmp(&x, &fx, sizeof x), 0) << n;
            ASSERT_EQ(std::memcmp(&y, &fy, sizeof y), 0) << n;
            ASSERT_EQ(std::memcmp(&z, &fz, sizeof z), 0) << n;
            nine += (x == 9.0);
        }
        EXPECT_GT(nine, 1000);    // many end as code 9 ...
        EXPECT_LT(nine, 19000);   // ... and many as positions
    }
}

TEST(Iteration, FifthUsesItsOwnGrids)
{
    sim::ForwardModel model(WorldSid5th, 0);
    Calibration cal;
    ASSERT_TRUE(cal.build(WorldSid5th, model.calValues()));
    EXPECT_EQ(cal.layout().rowCount, 10);
    EXPECT_EQ(cal.grid(TopRed).columnsPlusOne, 28);
    const sim::CalLeds leds = sim::ForwardModel::crashPulse(WorldSid5th, 35.0);
    std::uint16_t w[120];
    ASSERT_EQ(model.frame(leds, testing::testAmbient(0), w), 0u);
    ConversionState state;
    double result[54];
    std::uint16_t ambient[6];
    process_data(cal, state, 1, w, result, ambient);
    for (int k = 0; k < 18; ++k) {
        const double* p = result + (k % 9) * 6 + (k / 9) * 3;
        EXPECT_NEAR(p[0], leds[k].x, 0.1) << k;
        EXPECT_NEAR(p[1], leds[k].y, 0.1) << k;
        EXPECT_NEAR(p[2], leds[k].z, 0.1) << k;
    }
    // The same words read with 50th grids and constants land elsewhere.
    Calibration wrong;
    ASSERT_TRUE(wrong.build(WorldSid, sim::generateCalibration(WorldSid, 0)));
    ConversionState s2;
    process_data(wrong, s2, 1, w, result, ambient);
    double worst = 0.0;
    for (int k = 0; k < 18; ++k)
        worst = std::max(worst, std::fabs(result[(k % 9) * 6 + (k / 9) * 3 + 1] - leds[k].y));
    EXPECT_GT(worst, 1.0);
}

}  // namespace
}  // namespace torvan
