// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ConvertWorldsidData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

#include "processing/FastTriangulation.h"
#include "processing/ThreadPool.h"

namespace torvan {
namespace {

constexpr int RowValues = 60;      // 27 red, 27 blue, 6 ambient
constexpr int RowColumns = 61;     // with the time column
constexpr int LedValues = 54;
constexpr int Frame = limits::RawWordsPerSample;

// The progress dialog moves when more than a tenth of the samples has passed
// since its last update, about ten times per run.
struct ProgressSchedule {
    int count;
    int step;
    int last = 0;

    explicit ProgressSchedule(int n) : count(n), step(n / 10) {}
    int percent(int i) const { return static_cast<int>(static_cast<double>(i) / count * 100.0); }
    // Emits every update the sample-by-sample run makes before it reaches sample `limit`.
    void advanceTo(int limit, Operator& op)
    {
        for (;;) {
            const int next = last + step + 1;
            if (next > limit || next >= count)
                return;
            op.progressUpdate(percent(next));
            last = next;
        }
    }
};

float timeOfRow(const DataSet& record, int i)
{
    return static_cast<float>(record.startTimeMs + i * record.samplePeriodMs);
}

void convertPlain(const Calibration& cal, DataSet& record, Operator& op, Side side, ConversionState& state)
{
    const int n = record.sampleCount;
    ProgressSchedule progress(n);
    double result[LedValues];
    std::uint16_t ambient[6];
    double values[RowValues];
    for (int i = 0; i < n; ++i) {
        if (i - progress.last > progress.step) {
            op.progressUpdate(progress.percent(i));
            progress.last = i;
        }
        process_data(cal, state, 1, record.rawWords.data() + static_cast<std::size_t>(i) * Frame, result, ambient);
        float* row = record.samples.data() + static_cast<std::size_t>(i) * RowColumns;
        row[0] = timeOfRow(record, i);
        for (int u = 0; u < LedPairs; ++u) {
            for (int c = 0; c < 3; ++c) {
                values[3 * u + c] = static_cast<float>(result[u * 6 + c]);
                values[27 + 3 * u + c] = static_cast<float>(result[u * 6 + 3 + c]);
            }
        }
        for (int a = 0; a < 6; ++a)
            values[LedValues + a] = ambient[a];
        CoordConvert(LedValues, values, record.deviceType, side);
        for (int m = 0; m < RowValues; ++m)
            row[1 + m] = static_cast<float>(values[m]);
    }
}

void convertFast(const Calibration& cal, DataSet& record, Operator& op, Side side, ConversionState& state,
                 const ConversionOptions& options)
{
    const int n = record.sampleCount;
    const auto fast = std::make_unique<FastCalibration>(cal);
    std::vector<LedChain> chains(WorldSidLeds);
    for (int led = 0; led < WorldSidLeds; ++led)
        chains[static_cast<std::size_t>(led)].init(led, state.lastSolution[led]);
    std::array<std::atomic<int>, WorldSidLeds> done{};
    for (auto& d : done)
        d.store(0);

    const std::uint16_t* raw = record.rawWords.data();
    float* samples = record.samples.data();
    // Each chain writes its own contiguous lane of the scratch buffer; the rows are
    // assembled afterwards, a range of whole rows per task, so no two threads ever
    // write into the same cache line while the chains run.
    const std::size_t lane = static_cast<std::size_t>(n) * 3;
    Workspace own;
    Workspace& workspace = options.workspace ? *options.workspace : own;
    float* lanes = workspace.laneValues(lane * WorldSidLeds);
    auto chainTask = [&](int led) {
        LedChain& chain = chains[static_cast<std::size_t>(led)];
        float* out = lanes + lane * static_cast<std::size_t>(led);
        double xyz[3];
        for (int i = 0; i < n; ++i) {
            fastProcessLed(*fast, chain, raw + static_cast<std::size_t>(i) * Frame, xyz);
            double v[3] = {static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])};
            sideConvertLed3(v, side);
            out[3 * static_cast<std::size_t>(i)] = static_cast<float>(v[0]);
            out[3 * static_cast<std::size_t>(i) + 1] = static_cast<float>(v[1]);
            out[3 * static_cast<std::size_t>(i) + 2] = static_cast<float>(v[2]);
            if ((i & 1023) == 1023)
                done[static_cast<std::size_t>(led)].store(i + 1, std::memory_order_relaxed);
        }
        done[static_cast<std::size_t>(led)].store(n, std::memory_order_release);
    };

    std::unique_ptr<ThreadPool> ownPool;
    ThreadPool* pool = options.pool;
    if (pool == nullptr) {
        unsigned threads = options.threads != 0 ? options.threads : defaultConversionThreads();
        threads = std::clamp(threads, 1u, static_cast<unsigned>(WorldSidLeds));
        ownPool = std::make_unique<ThreadPool>(threads);
        pool = ownPool.get();
    }
    pool->start(WorldSidLeds, chainTask);
    op.processEvents();

    ProgressSchedule progress(n);
    while (!pool->waitFor(std::chrono::milliseconds(20))) {
        op.processEvents();
        int reached = n;
        for (const auto& d : done)
            reached = std::min(reached, d.load(std::memory_order_relaxed));
        progress.advanceTo(reached, op);
    }
    progress.advanceTo(n, op);

    // Rows: time, the 54 LED values from the lanes, the ambient levels.
    const int ranges = static_cast<int>(std::min<unsigned>(pool->size() * 4, 64));
    const int rowsPerRange = (n + ranges - 1) / std::max(ranges, 1);
    auto rowTask = [&](int r) {
        const int first = r * rowsPerRange;
        const int last = std::min(n, first + rowsPerRange);
        for (int i = first; i < last; ++i) {
            const std::uint16_t* w = raw + static_cast<std::size_t>(i) * Frame;
            float* row = samples + static_cast<std::size_t>(i) * RowColumns;
            row[0] = timeOfRow(record, i);
            for (int led = 0; led < WorldSidLeds; ++led) {
                const float* v = lanes + lane * static_cast<std::size_t>(led) + 3 * static_cast<std::size_t>(i);
                row[1 + 3 * led] = v[0];
                row[2 + 3 * led] = v[1];
                row[3 + 3 * led] = v[2];
            }
            for (int a = 0; a < 6; ++a) {
                const int p = rawAmbientPair[a];
                const std::uint16_t level = w[p] > w[p + 1] ? w[p] : w[p + 1];
                row[1 + LedValues + a] = static_cast<float>(static_cast<double>(level));
            }
        }
    };
    pool->start(ranges, rowTask);
    while (!pool->waitFor(std::chrono::milliseconds(20)))
        op.processEvents();

    for (int led = 0; led < WorldSidLeds; ++led)
        for (int c = 0; c < 3; ++c)
            state.lastSolution[led][c] = chains[static_cast<std::size_t>(led)].last[c];
}

}  // namespace

unsigned defaultConversionThreads()
{
    // 18 chains in as few rounds as the cores allow, spread over as few threads as
    // those rounds need: on 15 cores two rounds, so 9 threads do what 15 would.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned leds = WorldSidLeds;
    const unsigned rounds = (leds + cores - 1) / cores;
    return (leds + rounds - 1) / rounds;
}

Side sideFromDirection(std::string_view ringValue)
{
    if (ringValue.find("LE") != std::string_view::npos)
        return Side::Left;
    if (ringValue.find("RI") != std::string_view::npos)
        return Side::Right;
    return Side::None;
}

bool isMarker3(const double* v)
{
    long long t[3];
    for (int c = 0; c < 3; ++c) {
        // Truncating a value beyond the integer range is undefined; such a value is a position.
        if (!(std::fabs(v[c]) < 1.0e9))
            return false;
        t[c] = std::llabs(static_cast<long long>(v[c]));
    }
    return t[0] < 10 && t[0] == t[1] && t[0] == t[2];
}

void sideConvertLed3(double* xyz, Side side)
{
    if (side == Side::None || isMarker3(xyz))
        return;
    if (side == Side::Right)
        xyz[0] = -xyz[0];
    else
        xyz[1] = -xyz[1];
}

void CoordConvert(int count, double* values, DeviceType type, Side side)
{
    if (side == Side::None)
        return;
    switch (profileOf(type).sideConversion) {
    case SideConversion::None:
        return;
    case SideConversion::Rotate41: {
        const double turn = 41.0 * std::numbers::pi / 180.0;
        for (int i = 0; i + 1 < count; i += 2) {
            const double X = values[i];
            const double Y = values[i + 1];
            if (X >= -0.000001 && X <= 3.00001 && X == Y)
                continue;
            double angle = std::atan2(Y, X);
            const double r = std::sqrt(X * X + Y * Y);
            if (side == Side::Left)
                angle -= turn;
            else
                angle += turn;
            values[i] = r * std::cos(angle);
            values[i + 1] = r * std::sin(angle);
        }
        return;
    }
    case SideConversion::MirrorAxis:
        for (int i = 0; i + 2 < count; i += 3)
            sideConvertLed3(values + i, side);
        return;
    }
}

bool loadCalibrationForRecord(const DataSet& record, Operator& op, const std::string& directory,
                              Calibration& cal)
{
    const std::string name = calibrationFileName(record.serialNumber, record.calDate, record.directionLabel);
    std::vector<float> values;
    bool ok = isPlainFileName(name);
    if (ok) {
        std::string path = directory;
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
            path += '/';
        path += name;
        ok = loadCalibrationValues(path, values, CalValuesCapacity) && cal.build(record.deviceType, std::move(values));
    }
    if (!ok) {
        op.message(CalFileErrorTitle, CalFileErrorText);
        // The popup's text is fixed; where it looked goes to the status line.
        op.statusText(calibrationSearchText(name, directory), colors::DarkRed);
    }
    return ok;
}

std::string calibrationSearchText(std::string_view fileName, const std::string& directory)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(directory.empty() ? "." : directory, ec);
    if (ec)
        folder = directory;
    std::string where = folder.lexically_normal().string();
    // A folder ends without its separator ("/work/cal", not "/work/cal/").
    while (where.size() > 1 && (where.back() == '/' || where.back() == '\\'))
        where.pop_back();
    return "Calibration file not found\n" + std::string(fileName) + " in " + where;
}

int convertRawRecording(const Calibration& cal, DataSet& record, Operator& op, Side side,
                        ConversionState& state, const ConversionOptions& options)
{
    const int n = record.sampleCount;
    if (n < 0 || record.rawWords.size() < static_cast<std::size_t>(n) * Frame) {
        op.message("Conversion Error",
                   capacityMessage("raw samples announced", static_cast<std::size_t>(std::max(n, 0)),
                                   record.rawWords.size() / Frame));
        return 1;
    }
    if (static_cast<std::size_t>(n) * RowColumns > limits::SampleValues) {
        op.message("Conversion Error", capacityMessage("values after conversion",
                                                       static_cast<std::size_t>(n) * RowColumns,
                                                       limits::SampleValues));
        return 1;
    }
    record.setShape(n, RowColumns);
    record.columnCount = RowValues;
    op.progressOpen(ConvertProgressTitle, ConvertProgressLabel);
    if (options.path == ConversionPath::Fast && record.profile().rawWords)
        convertFast(cal, record, op, side, state, options);
    else
        convertPlain(cal, record, op, side, state);
    op.progressClose();
    record.columnCount = RowColumns;
    return 0;
}

int ConvertWSIDdata(DataSet& record, Operator& op, Side side, ConversionState& state,
                    const ConversionOptions& options)
{
    Calibration cal;
    if (!loadCalibrationForRecord(record, op, options.calDirectory, cal))
        return 1;
    return convertRawRecording(cal, record, op, side, state, options);
}

}  // namespace torvan
