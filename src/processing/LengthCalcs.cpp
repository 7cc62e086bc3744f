// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/LengthCalcs.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>

#include "processing/BuildErrorCodeTable.h"
#include "processing/Butfilt.h"
#include "processing/ButfiltLanes.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/DerivedColumns.h"
#include "processing/IRTraccCalcs.h"
#include "processing/SegmentWalk.h"
#include "processing/ThreadPool.h"

namespace torvan {

namespace {
constexpr int Leds = 18;
constexpr int LengthCfc = 600;
// The length change is always filtered at the WorldSID rate.
constexpr float LengthPeriodMs = 0.1f;
}  // namespace

int lengthChangeSide(std::string_view directionLabel)
{
    return directionLabel.find("Left") != std::string_view::npos ? 1 : -1;
}

void setLengthChangeCodes(TestRecord& record)
{
    for (int r = 0; r < Leds; ++r) {
        std::string code = record.isoCodes[3 * r];
        setCodeChar(code, 14, 'L');
        setCodeChar(code, 15, 'B');
        record.isoCodes[columns::FirstLengthChange + r - 1] = std::move(code);
    }
}

namespace {

struct LedGeometry {
    int led;
    int xColumn;
    int outColumn;
    double shift;  // K of the rib times the side sign
    double l0;     // distance of the pre-trigger position from the reference point
};

// An LED with bad runs: each good segment filtered on its own in the trace buffers.
void lengthChangeOfLed(TestRecord& record, const LedGeometry& g, const ErrorRunTable& table,
                       std::vector<double>& filterWork)
{
    const int n = record.sampleCount;
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    float* const a = record.traceA.data();
    float* const b = record.traceB.data();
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
            for (int i = from; i < to; ++i) {
                const double x = a[i];
                const double y = b[i];
                a[i] = static_cast<float>(g.l0 - std::sqrt(x * x + y * y));
            }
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

}  // namespace

bool LengthCalcs(TestRecord& record, std::vector<double>& filterWork, ThreadPool* pool)
{
    if (!isWorldSid(record.deviceType) || record.columnCount != columns::WithIrTracc)
        return false;
    const int n = record.sampleCount;
    const int oldColumns = record.columnCount;
    const int newColumns = columns::WithLengthChange;
    if (n < 0 || static_cast<std::size_t>(n) > limits::FilterValues ||
        static_cast<std::size_t>(n) * newColumns > limits::SampleValues)
        return false;
    if (!record.sizeTraces(static_cast<std::size_t>(n)))
        return false;

    const double s = lengthChangeSide(record.directionLabel);
    const RibConstants& constants = ribConstants(record.deviceType);
    LedGeometry leds[Leds];
    for (int r = 0; r < Leds; ++r) {
        LedGeometry& g = leds[r];
        g.led = r;
        g.xColumn = 3 * r + 1;
        g.outColumn = columns::FirstLengthChange + r;
        g.shift = constants.lengthShiftK[r / 3] * s;
        const double x0 = record.channelOffsets[g.xColumn] - g.shift;
        const double y0 = record.channelOffsets[g.xColumn + 1];
        g.l0 = std::sqrt(x0 * x0 + y0 * y0);
    }

    // Both traces of every LED, interleaved in blocks (as wide as the threads
    // allow) in the record's scratch rows: channel 2r is LED r's shifted X, 2r + 1
    // its Y, lane c % width of block c / width. Gathered in one pass over the rows,
    // which also notes the LEDs that show an error marker anywhere.
    constexpr int Channels = 2 * Leds;
    const int width = filterLaneWidth(Channels, pool ? static_cast<int>(pool->size()) : 1);
    const int blocks = (Channels + width - 1) / width;
    const std::size_t blockValues = laneRows(std::max(n, 1)) * width;
    record.sizeWorkSamples(blockValues * static_cast<std::size_t>(blocks));
    float* const lanes = record.workSamples.data();
    std::size_t laneOf[Channels];
    for (int c = 0; c < Channels; ++c)
        laneOf[c] = blockValues * static_cast<std::size_t>(c / width) + c % width;
    const std::size_t rowOffset = static_cast<std::size_t>(FilterPadding) * width;
    const std::size_t stride = static_cast<std::size_t>(oldColumns);
    std::atomic<std::uint32_t> markedLeds{0};
    forRanges(pool, n, [&](int from, int to) {
        std::uint32_t found = 0;
        for (int i = from; i < to; ++i) {
            const float* row = record.samples.data() + static_cast<std::size_t>(i) * stride;
            float* at = lanes + rowOffset + static_cast<std::size_t>(i) * width;
            for (int r = 0; r < Leds; ++r) {
                if (errorCodeAt(row + leds[r].xColumn, 3) > 0)
                    found |= 1u << r;
                at[laneOf[2 * r]] = static_cast<float>(row[leds[r].xColumn] - leds[r].shift);
                at[laneOf[2 * r + 1]] = row[leds[r].xColumn + 1];
            }
            for (int c = Channels; c < blocks * width; ++c)
                at[blockValues * static_cast<std::size_t>(c / width) + c % width] = 0.0f;
        }
        markedLeds.fetch_or(found, std::memory_order_relaxed);
    });
    const std::uint32_t marked = markedLeds.load();
    if (n > 0)
        forTasks(pool, blocks, [&](int block) {
            ButfiltLanes(lanes + blockValues * static_cast<std::size_t>(block), width, LengthCfc, n, LengthPeriodMs);
        });

    // The widening writes the length change of the LEDs without a bad sample;
    // the others start at 0.
    const bool widened = widenRows(record, newColumns - oldColumns, pool, [&](float* row, std::size_t i) {
        const float* at = lanes + rowOffset + i * width;
        for (int r = 0; r < Leds; ++r) {
            float value = 0.0f;
            if (!(marked & (1u << r))) {
                const double x = at[laneOf[2 * r]];
                const double y = at[laneOf[2 * r + 1]];
                value = static_cast<float>(leds[r].l0 - std::sqrt(x * x + y * y));
            }
            row[leds[r].outColumn] = value;
        }
    });
    if (!widened)
        return false;

    // An LED with bad samples: each good segment filtered on its own.
    for (int r = 0; r < Leds; ++r) {
        if (!(marked & (1u << r)))
            continue;
        ErrorRunTable table;
        BuildErrorCodeTable(record, table, leds[r].xColumn);
        if (!badThroughout(table))
            lengthChangeOfLed(record, leds[r], table, filterWork);
    }

    setLengthChangeCodes(record);
    record.appendTypeNameSuffix(" w/Length Change");
    CalcChannelOffsets(record);
    return true;
}

bool LengthCalcs(TestRecord& record)
{
    std::vector<double> work;
    return LengthCalcs(record, work);
}

}  // namespace torvan
