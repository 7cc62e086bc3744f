// SPDX-License-Identifier: GPL-3.0-or-later
// Whole raw recordings: progress, row layout, the round trip through the
// simulator's calibration file and forward model, and the fast path giving the
// plain path's numbers bit for bit.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "ConversionFixtures.h"
#include "support/FakeOperator.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/ThreadPool.h"

namespace torvan {
namespace {

using testing::FakeOperator;
using testing::TempDir;

TEST(ConvertRun, ProgressTenTimesPerRunOnBothPaths)
{
    sim::ForwardModel model(WorldSid, 0);
    Calibration cal;
    ASSERT_TRUE(cal.build(WorldSid, model.calValues()));
    // One frame serves for all samples, since this test looks only at progress, shape and times.
    // That saves computing 25,000 frames.
    std::uint16_t frame[120];
    model.frame(sim::ForwardModel::crashPulse(WorldSid, 0.0), testing::testAmbient(0), frame);
    for (ConversionPath path : {ConversionPath::Plain, ConversionPath::Fast}) {
        DataSet record;
        testing::prepareRawRecord(record, WorldSid, 25'000, -50.0f, "Left Side");
        // Each sample takes 120 words, so sample i starts at word i * 120.
        for (int i = 0; i < record.sampleCount; ++i)
            std::memcpy(&record.rawWords[static_cast<std::size_t>(i) * 120], frame, sizeof frame);
        FakeOperator op;
        ConversionState state;
        ConversionOptions options;
        options.path = path;
        options.threads = 3;
        // An update comes once more than a tenth of the samples, here 2,500, have passed since the
        // last one. At sample 2,501 this gives 2,501 * 100 / 25,000 = 10 after cutting the
        // fraction. A tenth update would fall at 25,010, past the end, which leaves nine.
        ASSERT_EQ(convertRawRecording(cal, record, op, Side::Left, state, options), 0);
        // Updates at samples 2,501, 5,002, 7,503, ... 22,509.
        EXPECT_EQ(op.progressValues(), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
        // The window must be opened once and closed again on both paths, whichever threads did the
        // work.
        ASSERT_EQ(op.progressTitles().size(), 1u);
        EXPECT_EQ(op.progressTitles()[0], ConvertProgressTitle);
        EXPECT_FALSE(op.progressIsOpen());
        EXPECT_EQ(record.columnCount, 61);
        EXPECT_EQ(record.sampleCount, 25'000);
        EXPECT_EQ(record.at(0, 0), -50.0f);
        // Each time is worked out from the start time, here -50 + 123.4 = 73.4, and rounded to
        // float once. Adding up float steps from row to row would drift and fail the exact
        // comparison.
        EXPECT_EQ(record.at(1234, 0), static_cast<float>(-50.0f + 1234 * 0.1));
    }
}

TEST(ConvertRun, SmallRecordingsUpdateAsOften)
{
    sim::ForwardModel model(WorldSid, 0);
    Calibration cal;
    ASSERT_TRUE(cal.build(WorldSid, model.calValues()));
    for (ConversionPath path : {ConversionPath::Plain, ConversionPath::Fast}) {
        DataSet record;
        testing::prepareRawRecord(record, WorldSid, 25, 0.0f, "Left Side");
        testing::fillCrashPulse(record, model, nullptr);
        FakeOperator op;
        ConversionState state;
        ConversionOptions options;
        options.path = path;
        // A tenth of 25 samples is 2 in whole numbers, so updates come at every third sample: 3 of
        // 25 is 12 percent, and the last one, at 24, is 96.
        ASSERT_EQ(convertRawRecording(cal, record, op, Side::None, state, options), 0);
        // More than 2 samples since the last update: 3, 6, ..., 24.
        EXPECT_EQ(op.progressValues(), (std::vector<int>{12, 24, 36, 48, 60, 72, 84, 96}));
    }
}

// label and side must agree: the label selects the calibration file and the simulator's variant,
// while side decides which coordinate changes its sign.
struct RoundTripCase {
    DeviceType family;
    const char* label;
    Side side;
};

// The case as test listings name it (the default would be its bytes).
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << profileOf(c.family).name << ' ' << c.label;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Known positions -> raw words -> positions within 0.1 mm for every LED over a
// whole crash pulse, through the calibration file on disk.
TEST_P(RoundTrip, CrashPulseComesBackWithinATenthOfAMillimetre)
{
    const RoundTripCase c = GetParam();
    TempDir dir;
    // The writer returns the path, and an empty one counts as failure. Stopping here keeps a write
    // problem from looking like a conversion error.
    ASSERT_FALSE(
        sim::writeCalibrationFile(dir.str(), c.family, testing::TestSerial, testing::TestCalDate, c.label).empty());
    // The model must use the same variant as the file just written for this label. Otherwise the
    // words would be made with other curves than those they are read back with.
    sim::ForwardModel model(c.family, sim::variantForDirection(c.label));
    DataSet record;
    testing::prepareRawRecord(record, c.family, 1000, -10.0f, c.label);
    std::vector<sim::CalLeds> truth;
    testing::fillCrashPulse(record, model, &truth);

    for (ConversionPath path : {ConversionPath::Plain, ConversionPath::Fast}) {
        SCOPED_TRACE(path == ConversionPath::Plain ? "plain" : "fast");
        DataSet converted;
        // Converting replaces the shape of the record, 60 columns becoming 61, so each path gets a
        // fresh record and just the raw words are shared.
        testing::prepareRawRecord(converted, c.family, 1000, -10.0f, c.label);
        converted.rawWords = record.rawWords;
        FakeOperator op;
        ConversionState state;
        ConversionOptions options;
        options.calDirectory = dir.str();
        options.path = path;
        ASSERT_EQ(ConvertWSIDdata(converted, op, c.side, state, options), 0);
        ASSERT_EQ(converted.columnCount, 61);
        double worst = 0.0;
        for (int i = 0; i < converted.sampleCount; ++i) {
            ASSERT_EQ(converted.at(i, 0), static_cast<float>(-10.0f + i * 0.1));
            for (int k = 0; k < 18; ++k) {
                const sim::CalLed& p = truth[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
                // The simulator's axes and the converted ones differ by a sign that depends on the
                // side: x is reversed on the right, y on the left. A rear LED at x = -50 therefore
                // reads +50 in a right side recording.
                double want[3] = {p.x, p.y, p.z};
                if (c.side == Side::Right)
                    want[0] = -want[0];
                else
                    want[1] = -want[1];
                for (int a = 0; a < 3; ++a) {
                    const double got = converted.at(i, testing::ledColumn(k) + a);
                    // The largest error is noted before the assertion, which leaves the test at
                    // the first coordinate that is too far off.
                    worst = std::max(worst, std::fabs(got - want[a]));
                    ASSERT_NEAR(got, want[a], 0.1) << "sample " << i << " LED " << k << " coordinate " << a;
                }
            }
            const sim::AmbientCounts amb = testing::testAmbient(i);
            // Column 0 is the time and 18 LEDs take 3 columns each, so the ambient levels start at
            // 1 + 54 = 55. They are passed through as counts, and 16-bit counts fit a float
            // exactly, so equality is the right test.
            for (int a = 0; a < 6; ++a)
                ASSERT_EQ(converted.at(i, 55 + a), amb[static_cast<std::size_t>(a)]);
        }
        EXPECT_LT(worst, 0.1);
        // The pulse really moved the LEDs.
        EXPECT_LT(converted.at(350, testing::ledColumn(0) + 1) * (c.side == Side::Left ? -1 : 1), 70.0);
    }
}

// Each case becomes a test of its own, so a failure names the family and the side through PrintTo.
INSTANTIATE_TEST_SUITE_P(FamiliesAndSides, RoundTrip,
                         ::testing::Values(RoundTripCase{WorldSid, "Left Side", Side::Left},
                                           RoundTripCase{WorldSid, "Right Side", Side::Right},
                                           RoundTripCase{WorldSid5th, "Left Side", Side::Left},
                                           RoundTripCase{WorldSid5th, "Right Side", Side::Right}));

// A recording with everything that makes chains diverge: noise, sensor failures,
// saturation, ratios on curve ends (code 9 and default restarts), an LED outside
// the calibrated volume for a while, ratios exactly on inner curve points.
void fillTroubledRecording(DataSet& record, const sim::ForwardModel& model)
{
    for (int i = 0; i < record.sampleCount; ++i) {
        const double t = record.startTimeMs + i * record.samplePeriodMs;
        sim::CalLeds leds = sim::ForwardModel::crashPulse(model.family(), t, 45.0, 5.0, 60.0);
        // The periods 97, 131, 53 and 211 are primes, so the troubles move over the LEDs and meet
        // in changing combinations. Here sample 5 gives LED 5 the value 6 and sample 102 gives LED
        // 12 the value 5. As 97 and 7 share no factor, all values from 1 to 7 come up.
        if (i % 97 == 5)
            leds[static_cast<std::size_t>(i % 18)].failedSensors = 1 + i % 7;
        // Forty samples in a row break the chain of starting points for LED 3, and the samples
        // after them must recover from the default point in the same way on both paths.
        if (i >= 300 && i < 340)
            leds[3].y = 20.0;  // outside: code 9, then restarts from the default point
        if (i >= 600 && i < 610)
            leds[12].x = 150.0;
        std::uint16_t* w = record.rawWords.data() + static_cast<std::size_t>(i) * 120;
        // This fills the words of the sample, so the direct changes to single words below have to
        // come after it.
        model.frame(leds, testing::testAmbient(i), w, 3, static_cast<std::uint32_t>(i));
        if (i % 131 == 7) {
            // Red LED u's top sensor on the first x of its curves: code 9.
            const int u = i % 9;
            // With the first count equal to its ambient level, nothing is left of it after
            // subtraction, while the second keeps 40,000. The ratio is then at its extreme.
            // Ambient levels stay at 1,200 or below, so the sum fits 16 bits.
            w[rawSensorPair[u][0]] = w[rawAmbientPair[0]];
            w[rawSensorPair[u][0] + 1] = static_cast<std::uint16_t>(w[rawAmbientPair[0] + 1] + 40000);
        }
        if (i % 53 == 11) {
            // Blue LED's middle sensor with d1 = d2: ratio 0, an inner point of every curve.
            const int u = i % 9;
            const int p = rawSensorPair[u][5];
            const int a = rawAmbientPair[5];
            // Each count lies the same 31,000 above its own ambient level, so the two are equal
            // after subtraction even though the ambient levels may differ.
            w[p] = static_cast<std::uint16_t>(w[a] + 31000);
            w[p + 1] = static_cast<std::uint16_t>(w[a + 1] + 31000);
        }
        if (i % 211 == 3)
            w[rawSensorPair[i % 9][1]] = 65501;
    }
}

TEST(ConvertRun, FastPathIsBitIdenticalToThePlainPath)
{
    for (DeviceType family : {WorldSid, WorldSid5th}) {
        SCOPED_TRACE(family);
        // Variant 1 goes with the right side. The calibration is built from the model's own
        // values, so no file is involved.
        sim::ForwardModel model(family, 1);
        Calibration cal;
        ASSERT_TRUE(cal.build(family, model.calValues()));
        DataSet source;
        testing::prepareRawRecord(source, family, 4000, -20.0f, "Right Side");
        fillTroubledRecording(source, model);

        // Plain: two runs in a row, the starting points carried from one to the next.
        DataSet plain;
        testing::prepareRawRecord(plain, family, 4000, -20.0f, "Right Side");
        plain.rawWords = source.rawWords;
        // The state holds the last solution of each chain and is passed to both runs, so the
        // second run starts elsewhere than the first and may give other numbers.
        ConversionState plainState;
        FakeOperator op;
        ConversionOptions plainOptions;
        plainOptions.path = ConversionPath::Plain;
        ASSERT_EQ(convertRawRecording(cal, plain, op, Side::Right, plainState, plainOptions), 0);
        // The first result must be copied now, because the second run writes over the samples.
        // From here on plainFirst holds run one and plain holds run two.
        const std::vector<float> plainFirst(plain.samples.begin(), plain.samples.begin() + 4000 * 61);
        ASSERT_EQ(convertRawRecording(cal, plain, op, Side::Right, plainState, plainOptions), 0);

        // The recording holds what it should: codes 1..7, 9 and positions.
        int codes[10] = {};
        for (int i = 0; i < 4000; ++i)
            for (int k = 0; k < 18; ++k) {
                // An error code stands in the LED's coordinates in place of a position, so looking
                // at x is enough. The limits 1 to 9 also keep the index inside the ten counters.
                const float x = plainFirst[static_cast<std::size_t>(i) * 61 + testing::ledColumn(k)];
                if (x == std::trunc(x) && x >= 1 && x <= 9)
                    ++codes[static_cast<int>(x)];
            }
        for (int code : {1, 2, 3, 4, 5, 6, 7, 9})
            EXPECT_GT(codes[code], 0) << "code " << code;
        // LED 3 is outside for just 40 samples, so more than 40 means that code 9 also came from
        // another cause, such as the ratios on curve ends.
        EXPECT_GT(codes[9], 40);

        // 4, 7 and 17 workers cut chains between threads: a later slice starts
        // from the solution its earlier slice ended on.
        ThreadPool shared(2);
        // 4,000 samples do not divide evenly by 3, 7 or 17, so slices of unequal length are
        // covered as well.
        for (unsigned threads : {1u, 3u, 4u, 7u, 17u, 0u}) {
            SCOPED_TRACE(threads);
            DataSet fast;
            testing::prepareRawRecord(fast, family, 4000, -20.0f, "Right Side");
            fast.rawWords = source.rawWords;
            // Each thread count starts with a fresh state, as the plain path did, or the first run
            // would not be comparable.
            ConversionState fastState;
            ConversionOptions options;
            options.path = ConversionPath::Fast;
            options.threads = threads;
            ASSERT_EQ(convertRawRecording(cal, fast, op, Side::Right, fastState, options), 0);
            // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 are equal as numbers
            // but differ here.
            ASSERT_EQ(std::memcmp(fast.samples.data(), plainFirst.data(), plainFirst.size() * sizeof(float)), 0);
            // Now the threads come from a pool owned by the caller. It has 2 workers while 3
            // threads are asked for, and the result must not depend on that.
            if (threads == 3)
                options.pool = &shared;
            // The same state goes in again, so this run must match the second plain run, whose
            // result plain.samples still holds.
            ASSERT_EQ(convertRawRecording(cal, fast, op, Side::Right, fastState, options), 0);
            ASSERT_EQ(std::memcmp(fast.samples.data(), plain.samples.data(), plainFirst.size() * sizeof(float)), 0);
            // Equal samples are not enough: the state left behind must match too, or a third
            // recording would start from different points on the two paths.
            EXPECT_EQ(std::memcmp(fastState.lastSolution, plainState.lastSolution, sizeof plainState.lastSolution),
                      0);
        }
    }
}

TEST(ConvertRun, FastPathKeepsTheWindowAlive)
{
    sim::ForwardModel model(WorldSid, 0);
    Calibration cal;
    ASSERT_TRUE(cal.build(WorldSid, model.calValues()));
    DataSet record;
    testing::prepareRawRecord(record, WorldSid, 3000, 0.0f, "Left Side");
    fillTroubledRecording(record, model);
    FakeOperator op;
    const std::thread::id caller = std::this_thread::get_id();
    int offThread = 0;
    // The hook notes which thread it is called from. Window events belong to the calling thread,
    // so a worker must not process them. The plain int is enough as long as that rule holds.
    op.onProcessEvents = [&] {
        if (std::this_thread::get_id() != caller)
            ++offThread;
    };
    ConversionState state;
    ConversionOptions options;
    options.threads = 1;
    ASSERT_EQ(convertRawRecording(cal, record, op, Side::Left, state, options), 0);
    // How often events are processed depends on the speed of the machine, so only a minimum can be
    // asked for.
    EXPECT_GE(op.eventsProcessed(), 1);
    EXPECT_EQ(offThread, 0);
}

TEST(ConvertRun, RecordThatAnnouncesMoreThanItHoldsIsRefused)
{
    sim::ForwardModel model(WorldSid, 0);
    Calibration cal;
    ASSERT_TRUE(cal.build(WorldSid, model.calValues()));
    DataSet record;
    testing::prepareRawRecord(record, WorldSid, 10, 0.0f, "Left Side");
    // The record still announces 10 samples but holds the words of 9, so converting sample 10
    // would read past the end of the vector.
    record.rawWords.resize(9 * 120);
    FakeOperator op;
    op.expectMessage("Conversion Error");
    ConversionState state;
    EXPECT_EQ(convertRawRecording(cal, record, op, Side::Left, state), 1);
    // The refusal comes before anything is changed: the raw column count of 60 stays and no
    // samples appear.
    EXPECT_EQ(record.columnCount, 60);
    EXPECT_TRUE(record.samples.empty());
}

TEST(ConvertRun, CalibrationFileComesFromTheCurrentFolder)
{
    TempDir dir;
    ASSERT_FALSE(sim::writeCalibrationFile(dir.str(), WorldSid, testing::TestSerial, testing::TestCalDate, "Right Side")
                     .empty());
    // The current folder belongs to the whole process. It is put back at the end, before TempDir
    // deletes the folder and before later tests rely on relative paths.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // A recording without samples is not an error: it converts with result 0 and still gets the 61
    // columns of a converted record.
    for (int samples : {0, 5}) {
        DataSet record;
        testing::prepareRawRecord(record, WorldSid, samples, 0.0f, "Right Side");
        sim::ForwardModel model(WorldSid, 1);
        testing::fillCrashPulse(record, model, nullptr);
        FakeOperator op;
        ConversionState state;
        // No options are passed, so the file has to be found through the current folder set above.
        EXPECT_EQ(ConvertWSIDdata(record, op, Side::Right, state), 0);
        EXPECT_EQ(record.columnCount, 61);
        EXPECT_EQ(record.sampleCount, samples);
        if (samples > 0) {
            EXPECT_NEAR(record.at(4, testing::ledColumn(0)), 50.0, 0.1);  // rear LED at x = -50, right side
        }
    }
    std::filesystem::current_path(before);
}

TEST(ThreadPoolTest, RunsEveryTaskOnceBatchAfterBatch)
{
    ThreadPool pool(3);
    EXPECT_EQ(pool.size(), 3u);
    for (int batch = 1; batch <= 20; ++batch) {
        // The counters are new for each batch and the tasks use them by reference, so wait() must
        // return before they are read or go out of scope. Sizes 1 to 20 cover fewer tasks than the
        // 3 workers as well as more.
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(batch));
        pool.start(batch, [&](int i) { hits[static_cast<std::size_t>(i)].fetch_add(1); });
        pool.wait();
        for (auto& h : hits)
            ASSERT_EQ(h.load(), 1);
    }
    // An exception leaving a thread's function would end the program, so the pool has to catch it
    // in the worker and throw it again in wait(), on the caller's thread.
    pool.start(2, [](int i) {
        if (i == 1)
            throw std::runtime_error("task failed");
    });
    EXPECT_THROW(pool.wait(), std::runtime_error);
}

}  // namespace
}  // namespace torvan
