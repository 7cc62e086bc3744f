// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/DerivedKernels.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "processing/Butfilt.h"
#include "processing/DerivedColumns.h"
#include "processing/IRTraccCalcs.h"
#include "processing/LengthCalcs.h"
#include "processing/SegmentWalk.h"
#include "processing/ThreadPool.h"

namespace torvan::derived {

void ribGeometries(const DataSet& record, RibGeometry (&ribs)[Ribs])
{
    const RibConstants& k = ribConstants(record.deviceType);
    for (int p = 0; p < Ribs; ++p) {
        RibGeometry& g = ribs[p];
        g.xColumn = 9 * p + 4;  // the middle LED, 3p + 1
        g.uColumn = columns::FirstIrTraccUncorrected + p;
        g.cColumn = columns::FirstIrTraccCorrected + p;
        g.x0 = record.channelOffsets[g.xColumn];
        g.y0 = record.channelOffsets[g.xColumn + 1];
        g.z0 = record.channelOffsets[g.xColumn + 2];
        g.d = k.irTraccB[p] - g.y0 - k.irTraccA[p];
        g.absD = std::fabs(g.d);
        // The WorldSID 5th shoulder has no X-corrected value.
        g.corrected = record.profile().shoulderCorrected || p != 0;
    }
}

void redoRib(DataSet& record, const RibGeometry& g)
{
    const std::size_t rows = static_cast<std::size_t>(record.sampleCount);
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    for (std::size_t i = 0; i < rows; ++i) {
        samples[i * stride + g.uColumn] = 0.0f;
        samples[i * stride + g.cColumn] = 0.0f;
    }
    ErrorRunTable table;
    BuildErrorCodeTable(record, table, g.xColumn);
    walkSegments(
        table, record.sampleCount,
        [&](int from, int to) {
            for (int i = from; i < to; ++i)
                deflectionRow(samples + static_cast<std::size_t>(i) * stride, g);
        },
        [&](int from, int to, int code) {
            for (int i = from; i < to; ++i) {
                float* row = samples + static_cast<std::size_t>(i) * stride;
                row[g.uColumn] = static_cast<float>(code);
                row[g.cColumn] = static_cast<float>(code);
            }
        });
}

void ledGeometries(const DataSet& record, LedGeometry (&leds)[Leds])
{
    const double s = lengthChangeSide(record.directionLabel);
    const RibConstants& constants = ribConstants(record.deviceType);
    for (int r = 0; r < Leds; ++r) {
        LedGeometry& g = leds[r];
        g.xColumn = 3 * r + 1;
        g.outColumn = columns::FirstLengthChange + r;
        g.shift = constants.lengthShiftK[r / 3] * s;
        const double x0 = record.channelOffsets[g.xColumn] - g.shift;
        const double y0 = record.channelOffsets[g.xColumn + 1];
        g.l0 = std::sqrt(x0 * x0 + y0 * y0);
    }
}

void lengthChangeOfLed(DataSet& record, const LedGeometry& g, const ErrorRunTable& table, Workspace& workspace)
{
    const int n = record.sampleCount;
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    float* const a = workspace.traceA.data();
    float* const b = workspace.traceB.data();
    std::vector<double>& filterWork = workspace.filterWork;
    for (int i = 0; i < n; ++i) {
        const float* row = samples + static_cast<std::size_t>(i) * stride;
        a[i] = static_cast<float>(row[g.xColumn] - g.shift);
        b[i] = row[g.xColumn + 1];
    }
    const SegmentWalkResult walked = walkSegments(
        table, n,
        [&](int from, int to) {
            Butfilt(a + from, LengthCfc, to - from, LengthPeriodMs, filterWork);
            Butfilt(b + from, LengthCfc, to - from, LengthPeriodMs, filterWork);
            for (int i = from; i < to; ++i)
                a[i] = lengthChange(g, a[i], b[i]);
        },
        [&](int from, int to, int code) {
            std::fill(a + from, a + to, static_cast<float>(code));
            std::fill(b + from, b + to, static_cast<float>(code));
        });
    // Rows past the tenth bad run were never classified; they hold shifted
    // coordinates, not a length change, so they stay 0 as the IR-TRACC columns do.
    std::fill(a + walked.reachedRow, a + n, 0.0f);
    for (int i = 0; i < n; ++i)
        samples[static_cast<std::size_t>(i) * stride + g.outColumn] = a[i];
}

void redoLeds(DataSet& record, const LedGeometry (&leds)[Leds], std::uint32_t marked, Workspace& workspace)
{
    // The traces are sized only when an LED needs them (the callers keep n
    // within what they hold).
    if (marked == 0 || !workspace.sizeTraces(static_cast<std::size_t>(std::max(record.sampleCount, 0))))
        return;
    for (int r = 0; r < Leds; ++r) {
        if (!(marked & (1u << r)))
            continue;
        ErrorRunTable table;
        BuildErrorCodeTable(record, table, leds[r].xColumn);
        if (!badThroughout(table))
            lengthChangeOfLed(record, leds[r], table, workspace);
    }
}

std::uint32_t writeDerivedColumns(DataSet& record, const LedGeometry (&leds)[Leds], const RibGeometry* ribs,
                                  unsigned* markedRibs, ThreadPool* pool)
{
    const int n = record.sampleCount;
    if (markedRibs)
        *markedRibs = 0;
    if (n < 1)
        return 0;
    const int width = filterLaneWidth(2 * Leds, pool ? static_cast<int>(pool->size()) : 1);
    const int ledsPerBlock = width / 2;
    const int blocks = (Leds + ledsPerBlock - 1) / ledsPerBlock;
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    std::vector<StretchFilter> filters;
    for (int b = 0; b < blocks; ++b)
        filters.emplace_back(width, LengthCfc, n, LengthPeriodMs);
    const int stretches = filters.front().stretches();

    // The rows are read and written a group at a time, in order, for every LED
    // at once (memory far apart costs most when it is read a little here and a
    // little there), and the blocks of LEDs filter a group's traces in buffers of
    // their own: lane 2k of block b is LED b * ledsPerBlock + k's shifted X, lane
    // 2k + 1 its Y. Reading the rows of one group, filtering the one before and
    // writing the rows of the one before that go side by side, in three buffers.
    constexpr int GroupStretches = 16;
    constexpr int GroupRows = GroupStretches * StretchRows;
    constexpr int ChunkRows = 2048;  // rows of one task reading or writing a group
    const int groups = (stretches + GroupStretches - 1) / GroupStretches;
    const std::size_t blockValues = static_cast<std::size_t>(GroupRows) * width;
    std::vector<float> buffers[3];
    for (std::vector<float>& b : buffers)
        b.assign(blockValues * blocks, 0.0f);
    std::size_t traceOf[Leds];  // LED r's X in a buffer's first row
    for (int r = 0; r < Leds; ++r)
        traceOf[r] = blockValues * static_cast<std::size_t>(r / ledsPerBlock) + 2 * static_cast<std::size_t>(r % ledsPerBlock);
    auto groupRows = [&](int g, int& first, int& end) {
        first = g * GroupRows;
        end = std::min(n, first + GroupRows);
    };

    std::atomic<std::uint32_t> markedLeds{0};
    std::atomic<unsigned> ribsMarked{0};
    using Task = std::function<void()>;
    auto gatherTasks = [&](int g, std::vector<float>& buffer, std::vector<Task>& tasks) {
        int first = 0, end = 0;
        groupRows(g, first, end);
        for (int from = first; from < end; from += ChunkRows)
            tasks.push_back([&, first, from, to = std::min(end, from + ChunkRows)] {
                std::uint32_t found = 0;
                for (int i = from; i < to; ++i) {
                    const float* row = samples + static_cast<std::size_t>(i) * stride;
                    float* const at = buffer.data() + static_cast<std::size_t>(i - first) * width;
                    found |= markedLedsOfRow(row, leds);
                    for (int r = 0; r < Leds; ++r) {
                        at[traceOf[r]] = static_cast<float>(row[leds[r].xColumn] - leds[r].shift);
                        at[traceOf[r] + 1] = row[leds[r].xColumn + 1];
                    }
                }
                markedLeds.fetch_or(found, std::memory_order_relaxed);
            });
    };
    // The filtered traces into the length change columns (and, for the caller
    // that asks, the IR-TRACC columns of the same rows).
    auto takeTasks = [&](int g, const std::vector<float>& buffer, std::vector<Task>& tasks) {
        int first = 0, end = 0;
        groupRows(g, first, end);
        for (int from = first; from < end; from += ChunkRows)
            tasks.push_back([&, first, from, to = std::min(end, from + ChunkRows)] {
                const std::uint32_t marked = markedLeds.load(std::memory_order_relaxed);
                unsigned found = 0;
                for (int i = from; i < to; ++i) {
                    float* row = samples + static_cast<std::size_t>(i) * stride;
                    const float* const at = buffer.data() + static_cast<std::size_t>(i - first) * width;
                    for (int r = 0; r < Leds; ++r)
                        row[leds[r].outColumn] =
                            marked & (1u << r) ? 0.0f : lengthChange(leds[r], at[traceOf[r]], at[traceOf[r] + 1]);
                    if (ribs)
                        found |= irTraccRow(row, *reinterpret_cast<const RibGeometry(*)[Ribs]>(ribs));
                }
                ribsMarked.fetch_or(found, std::memory_order_relaxed);
            });
    };
    auto filterTasks = [&](int g, bool forward, std::vector<float>& buffer, std::vector<Task>& tasks) {
        const int groupFirst = g * GroupRows;
        const int firstStretch = g * GroupStretches;
        const int endStretch = std::min(stretches, firstStretch + GroupStretches);
        for (int b = 0; b < blocks; ++b)
            tasks.push_back([&, b, forward, groupFirst, firstStretch, endStretch] {
                float* const lanes = buffer.data() + blockValues * static_cast<std::size_t>(b);
                auto rowsOf = [&](int from, int to, float* out) {
                    const float* in = lanes + static_cast<std::size_t>(from - groupFirst) * width;
                    std::copy(in, in + static_cast<std::size_t>(to - from) * width, out);
                };
                StretchFilter& filter = filters[static_cast<std::size_t>(b)];
                if (forward) {
                    for (int s = firstStretch; s < endStretch; ++s)
                        filter.forward(s, rowsOf);
                    return;
                }
                auto keep = [&](int from, int to, const float* values) {
                    std::copy(values, values + static_cast<std::size_t>(to - from) * width,
                              lanes + static_cast<std::size_t>(from - groupFirst) * width);
                };
                for (int s = endStretch - 1; s >= firstStretch; --s)
                    filter.backward(s, rowsOf, keep);
            });
    };
    auto run = [&](std::vector<Task>& tasks) {
        forTasks(pool, static_cast<int>(tasks.size()), [&](int k) { tasks[static_cast<std::size_t>(k)](); });
        tasks.clear();
    };

    std::vector<Task> tasks;
    // Forward: group t is read while group t - 1 is filtered.
    for (int t = 0; t <= groups; ++t) {
        if (t < groups)
            gatherTasks(t, buffers[t % 3], tasks);
        if (t > 0)
            filterTasks(t - 1, true, buffers[(t - 1) % 3], tasks);
        run(tasks);
    }
    // Backward, from the last group: read, filtered, written, side by side.
    for (int t = 0; t < groups + 2; ++t) {
        const int g = groups - 1 - t;
        if (t < groups)
            gatherTasks(g, buffers[t % 3], tasks);
        if (t >= 1 && t <= groups)
            filterTasks(g + 1, false, buffers[(t - 1) % 3], tasks);
        if (t >= 2)
            takeTasks(g + 2, buffers[(t - 2) % 3], tasks);
        run(tasks);
    }
    if (markedRibs)
        *markedRibs = ribsMarked.load();
    return markedLeds.load();
}

}  // namespace torvan::derived
