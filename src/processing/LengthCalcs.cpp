// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/LengthCalcs.h"

#include <algorithm>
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

// LEDs without a bad sample: both traces of every such LED are filtered together,
// interleaved in blocks (as wide as the threads allow) in the record's scratch rows, and the length change
// written back in one pass. The numbers are those of the one-LED path.
void lengthChangeOfCleanLeds(TestRecord& record, const LedGeometry* leds, int count, ThreadPool* pool)
{
    const int n = record.sampleCount;
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    const int channels = 2 * count;
    const int width = filterLaneWidth(channels, pool ? static_cast<int>(pool->size()) : 1);
    const int blocks = (channels + width - 1) / width;
    const std::size_t blockValues = laneRows(n) * width;
    record.sizeWorkSamples(blockValues * static_cast<std::size_t>(blocks));
    float* const lanes = record.workSamples.data();
    // Channel 2b is LED b's shifted X, 2b + 1 its Y: lane c % width of block c / width.
    auto laneOffset = [&](int channel) {
        return blockValues * static_cast<std::size_t>(channel / width) + channel % width;
    };
    std::size_t xLane[Leds], yLane[Leds];
    for (int b = 0; b < count; ++b) {
        xLane[b] = laneOffset(2 * b);
        yLane[b] = laneOffset(2 * b + 1);
    }
    const std::size_t rowOffset = static_cast<std::size_t>(FilterPadding) * width;
    forRanges(pool, n, [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const float* row = record.samples.data() + static_cast<std::size_t>(i) * stride;
            float* at = lanes + rowOffset + static_cast<std::size_t>(i) * width;
            for (int b = 0; b < count; ++b) {
                at[xLane[b]] = static_cast<float>(row[leds[b].xColumn] - leds[b].shift);
                at[yLane[b]] = row[leds[b].xColumn + 1];
            }
            for (int c = channels; c < blocks * width; ++c)
                at[laneOffset(c)] = 0.0f;
        }
    });
    forTasks(pool, blocks, [&](int block) {
        ButfiltLanes(lanes + blockValues * static_cast<std::size_t>(block), width, LengthCfc, n, LengthPeriodMs);
    });
    forRanges(pool, n, [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            float* out = record.samples.data() + static_cast<std::size_t>(i) * stride;
            const float* at = lanes + rowOffset + static_cast<std::size_t>(i) * width;
            for (int b = 0; b < count; ++b) {
                const double x = at[xLane[b]];
                const double y = at[yLane[b]];
                out[leds[b].outColumn] = static_cast<float>(leds[b].l0 - std::sqrt(x * x + y * y));
            }
        }
    });
}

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
    if (n < 0 || static_cast<std::size_t>(n) > limits::FilterValues)
        return false;
    if (!record.sizeTraces(static_cast<std::size_t>(n)))
        return false;
    if (!widenRows(record, columns::WithLengthChange - record.columnCount, pool))
        return false;

    const double s = lengthChangeSide(record.directionLabel);
    const RibConstants& constants = ribConstants(record.deviceType);
    LedGeometry leds[Leds];
    int xColumns[Leds];
    for (int r = 0; r < Leds; ++r) {
        LedGeometry& g = leds[r];
        g.led = r;
        g.xColumn = 3 * r + 1;
        g.outColumn = columns::FirstLengthChange + r;
        g.shift = constants.lengthShiftK[r / 3] * s;
        const double x0 = record.channelOffsets[g.xColumn] - g.shift;
        const double y0 = record.channelOffsets[g.xColumn + 1];
        g.l0 = std::sqrt(x0 * x0 + y0 * y0);
        xColumns[r] = g.xColumn;
    }
    ErrorRunTable tables[Leds];
    buildErrorCodeTables(record, xColumns, Leds, tables, pool);

    LedGeometry clean[Leds];
    int cleanCount = 0;
    for (int r = 0; r < Leds; ++r) {
        if (noErrorRuns(tables[r]))
            clean[cleanCount++] = leds[r];
        else if (!badThroughout(tables[r]))
            lengthChangeOfLed(record, leds[r], tables[r], filterWork);
    }
    if (cleanCount > 0 && n > 0)
        lengthChangeOfCleanLeds(record, clean, cleanCount, pool);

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
