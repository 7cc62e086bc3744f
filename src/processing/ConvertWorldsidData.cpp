// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ConvertWorldsidData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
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

// The columns after the converted ones, if the rows have room for more: zero
// until whoever added the room fills them.
void clearRoom(float* row, int stride) { std::fill(row + RowColumns, row + stride, 0.0f); }

void convertPlain(const Calibration& cal, DataSet& record, Operator& op, Side side, ConversionState& state)
{
    const int n = record.sampleCount;
    const int stride = record.columnCount;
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
        float* row = record.samples.data() + static_cast<std::size_t>(i) * stride;
        row[0] = timeOfRow(record, i);
        clearRoom(row, stride);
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

// The chains' time slices, dealt out to the threads as they ask: the chain
// furthest behind that no thread holds goes first, so every thread stays busy
// to the end and the chains end together (the wrap-around rule's equal share of
// time per thread, kept under any load and any cost per sample). A chain is
// held by one thread at a time and its slices go out in order, each starting
// from the solution the one before ended on.
class SliceDealer {
public:
    static constexpr int MaxChains = WorldSidLeds + 1;
    SliceDealer(int n, int slice, int chains) : n_(n), slice_(slice), chains_(std::min(chains, MaxChains)) {}
    // The next slice [from, to) of chain `led`, which the caller then holds; false
    // when every chain is done or held.
    bool take(int& led, int& from, int& to)
    {
        std::lock_guard lock(mutex_);
        int best = -1;
        for (int c = 0; c < chains_; ++c)
            if (!held_[c] && next_[c] < n_ && (best < 0 || next_[c] < next_[best]))
                best = c;
        if (best < 0)
            return false;
        held_[best] = true;
        led = best;
        from = next_[best];
        to = std::min(n_, from + slice_);
        next_[best] = to;
        return true;
    }
    void release(int led)
    {
        std::lock_guard lock(mutex_);
        held_[led] = false;
    }

private:
    std::mutex mutex_;
    int n_;
    int slice_;
    int chains_;
    int next_[MaxChains] = {};
    bool held_[MaxChains] = {};
};

void convertFast(const Calibration& cal, DataSet& record, Operator& op, Side side, ConversionState& state,
                 const ConversionOptions& options)
{
    const int n = record.sampleCount;
    const auto fast = std::make_unique<FastCalibration>(cal);

    std::unique_ptr<ThreadPool> ownPool;
    ThreadPool* pool = options.pool;
    if (pool == nullptr) {
        unsigned threads = options.threads != 0 ? options.threads : defaultConversionThreads();
        threads = std::clamp(threads, 1u, static_cast<unsigned>(WorldSidLeds));
        ownPool = std::make_unique<ThreadPool>(threads);
        pool = ownPool.get();
    }
    const int threads = std::clamp(static_cast<int>(pool->size()), 1, WorldSidLeds);
    // Slices of a fraction of a millisecond: short enough that the chains end close
    // together, long enough that dealing them out costs nothing. One more chain
    // writes the rest of the rows (time, ambient levels, room); it needs no
    // solution and is dealt out like the others.
    const int slice = std::max(512, n / 256);
    constexpr int RowRest = WorldSidLeds;
    SliceDealer dealer(n, slice, WorldSidLeds + 1);

    std::vector<LedChain> chains(WorldSidLeds);
    for (int led = 0; led < WorldSidLeds; ++led)
        chains[static_cast<std::size_t>(led)].init(led, state.lastSolution[led]);
    std::atomic<long long> solved{0};  // LED samples done in all, for the progress display

    const std::uint16_t* raw = record.rawWords.data();
    float* samples = record.samples.data();
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    // A thread solves a slice into a buffer of its own and then copies it into
    // the rows, which every chain shares: while they solve, no two threads write
    // into the same cache line.
    auto threadTask = [&](int) {
        std::vector<float> solutions(3 * static_cast<std::size_t>(slice));
        int led = 0, from = 0, to = 0;
        while (dealer.take(led, from, to)) {
            if (led == RowRest) {
                for (int i = from; i < to; ++i) {
                    const std::uint16_t* w = raw + static_cast<std::size_t>(i) * Frame;
                    float* row = samples + static_cast<std::size_t>(i) * stride;
                    row[0] = timeOfRow(record, i);
                    for (int a = 0; a < 6; ++a) {
                        const int p = rawAmbientPair[a];
                        const std::uint16_t level = w[p] > w[p + 1] ? w[p] : w[p + 1];
                        row[1 + LedValues + a] = static_cast<float>(static_cast<double>(level));
                    }
                    clearRoom(row, static_cast<int>(stride));
                }
                dealer.release(led);
                continue;
            }
            LedChain& chain = chains[static_cast<std::size_t>(led)];
            float* out = solutions.data();
            double xyz[3];
            for (int i = from; i < to; ++i, out += 3) {
                fastProcessLed(*fast, chain, raw + static_cast<std::size_t>(i) * Frame, xyz);
                double v[3] = {static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])};
                sideConvertLed3(v, side);
                out[0] = static_cast<float>(v[0]);
                out[1] = static_cast<float>(v[1]);
                out[2] = static_cast<float>(v[2]);
            }
            const float* solved3 = solutions.data();
            for (int i = from; i < to; ++i, solved3 += 3)
                std::copy(solved3, solved3 + 3, samples + static_cast<std::size_t>(i) * stride + 1 + 3 * led);
            solved.fetch_add(to - from, std::memory_order_relaxed);
            dealer.release(led);
        }
    };

    pool->start(threads, threadTask);
    op.processEvents();

    ProgressSchedule progress(n);
    while (!pool->waitFor(std::chrono::milliseconds(20))) {
        op.processEvents();
        progress.advanceTo(static_cast<int>(solved.load(std::memory_order_relaxed) / WorldSidLeds), op);
    }
    progress.advanceTo(n, op);

    for (int led = 0; led < WorldSidLeds; ++led)
        for (int c = 0; c < 3; ++c)
            state.lastSolution[led][c] = chains[static_cast<std::size_t>(led)].last[c];
}

}  // namespace

unsigned defaultConversionThreads()
{
    // The chains are cut into slices that keep every core busy to the end, so
    // each core up to one per chain shortens the run.
    const unsigned cores = hardwareThreads();
    return std::min(cores, static_cast<unsigned>(WorldSidLeds));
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
    // A marker's three values are one code below 10; a position almost never is
    // (its Y is at least 22), so the common case ends on a comparison.
    if (!(std::fabs(v[0]) < 10.0 && std::fabs(v[1]) < 10.0 && std::fabs(v[2]) < 10.0))
        return false;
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
    const int rowColumns = std::max(RowColumns, options.rowColumns);
    if (static_cast<std::size_t>(n) * rowColumns > limits::SampleValues ||
        static_cast<std::size_t>(rowColumns) > limits::IsoCodeSlots) {
        op.message("Conversion Error", capacityMessage("values after conversion",
                                                       static_cast<std::size_t>(n) * rowColumns,
                                                       limits::SampleValues));
        return 1;
    }
    record.setShape(n, rowColumns);
    op.progressOpen(ConvertProgressTitle, ConvertProgressLabel);
    if (options.path == ConversionPath::Fast && record.profile().rawWords)
        convertFast(cal, record, op, side, state, options);
    else
        convertPlain(cal, record, op, side, state);
    op.progressClose();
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
