// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/LengthCalcs.h"

#include <algorithm>
#include <cmath>

#include "processing/BuildErrorCodeTable.h"
#include "processing/Butfilt.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/DerivedColumns.h"
#include "processing/IRTraccCalcs.h"
#include "processing/SegmentWalk.h"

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

bool LengthCalcs(TestRecord& record, std::vector<double>& filterWork)
{
    if (!isWorldSid(record.deviceType) || record.columnCount != columns::WithIrTracc)
        return false;
    const int n = record.sampleCount;
    if (n < 0 || static_cast<std::size_t>(n) > limits::FilterValues)
        return false;
    if (!record.sizeTraces(static_cast<std::size_t>(n)))
        return false;
    if (!widenRows(record, columns::WithLengthChange - record.columnCount))
        return false;

    const double s = lengthChangeSide(record.directionLabel);
    const RibConstants& constants = ribConstants(record.deviceType);
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    float* const a = record.traceA.data();
    float* const b = record.traceB.data();
    ErrorRunTable table;
    for (int r = 0; r < Leds; ++r) {
        const int xColumn = 3 * r + 1;
        const int outColumn = columns::FirstLengthChange + r;
        const double shift = constants.lengthShiftK[r / 3] * s;
        BuildErrorCodeTable(record, table, xColumn);
        if (table[0].first == 0 && table[0].last == -1)
            continue;

        const double x0 = record.channelOffsets[xColumn] - shift;
        const double y0 = record.channelOffsets[xColumn + 1];
        const double l0 = std::sqrt(x0 * x0 + y0 * y0);
        for (int i = 0; i < n; ++i) {
            const float* row = samples + static_cast<std::size_t>(i) * stride;
            a[i] = static_cast<float>(row[xColumn] - shift);
            b[i] = row[xColumn + 1];
        }
        const SegmentWalkResult walked = walkSegments(
            table, n,
            [&](int from, int to) {
                Butfilt(a + from, LengthCfc, to - from, LengthPeriodMs, filterWork);
                Butfilt(b + from, LengthCfc, to - from, LengthPeriodMs, filterWork);
                for (int i = from; i < to; ++i) {
                    const double x = a[i];
                    const double y = b[i];
                    a[i] = static_cast<float>(l0 - std::sqrt(x * x + y * y));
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
            samples[static_cast<std::size_t>(i) * stride + outColumn] = a[i];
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
