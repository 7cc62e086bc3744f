// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/DerivedKernels.h"

#include <algorithm>
#include <atomic>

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
    for (int r = 0; r < Leds; ++r) {
        if (!(marked & (1u << r)))
            continue;
        ErrorRunTable table;
        BuildErrorCodeTable(record, table, leds[r].xColumn);
        if (!badThroughout(table))
            lengthChangeOfLed(record, leds[r], table, workspace);
    }
}

void TraceLanes::prepare(Workspace& workspace, int n, ThreadPool* pool)
{
    width = filterLaneWidth(Channels, pool ? static_cast<int>(pool->size()) : 1);
    blocks = (Channels + width - 1) / width;
    blockValues = laneRows(std::max(n, 1)) * width;
    lanes = workspace.laneValues(blockValues * static_cast<std::size_t>(blocks));
    for (int c = 0; c < Channels; ++c)
        laneOf[c] = blockValues * static_cast<std::size_t>(c / width) + c % width;
}

std::uint32_t TraceLanes::gatherAndFilter(const DataSet& record, Workspace& workspace, int n, int columns,
                                          const LedGeometry (&leds)[Leds], ThreadPool* pool)
{
    prepare(workspace, n, pool);
    const std::size_t stride = static_cast<std::size_t>(columns);
    std::atomic<std::uint32_t> markedLeds{0};
    forRanges(pool, n, [&](int from, int to) {
        std::uint32_t found = 0;
        for (int i = from; i < to; ++i) {
            const float* samplesRow = record.samples.data() + static_cast<std::size_t>(i) * stride;
            found |= markedLedsOfRow(samplesRow, leds);
            gather(samplesRow, static_cast<std::size_t>(i), leds);
        }
        markedLeds.fetch_or(found, std::memory_order_relaxed);
    });
    filter(n, pool);
    return markedLeds.load();
}

void TraceLanes::filter(int n, ThreadPool* pool) const
{
    if (n < 1)
        return;
    forTasks(pool, blocks, [&](int block) {
        ButfiltLanes(lanes + blockValues * static_cast<std::size_t>(block), width, LengthCfc, n, LengthPeriodMs);
    });
}

}  // namespace torvan::derived
