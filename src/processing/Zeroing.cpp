// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/Zeroing.h"

#include <cmath>

namespace torvan {

bool enoughPreTriggerData(float startTimeMs, int sampleCount)
{
    return startTimeMs <= -10.0f && sampleCount >= PreTriggerRows;
}

bool zeroingPossible(const TestRecord& record)
{
    return record.isRelative == 0 && enoughPreTriggerData(record.startTimeMs, record.sampleCount);
}

int zeroingGroupOf(int column, int coordsPerLed)
{
    if (column < 1 || coordsPerLed <= 0)
        return column;
    return 1 + ((column - 1) / coordsPerLed) * coordsPerLed;
}

bool groupIsMarker(const float* group, int coordsPerLed, MarkerTest test)
{
    if (test == MarkerTest::Basic)
        return isErrorMarker(group, coordsPerLed);
    const float ax = std::fabs(group[0]);
    if (!(ax < 12.0f) || !(std::fabs(ax - std::fabs(group[1])) < 1.0f))
        return false;
    return coordsPerLed < 3 || std::fabs(ax - std::fabs(group[2])) < 1.0f;
}

float zeroedValue(const TestRecord& record, int row, int column, MarkerTest test)
{
    const float value = record.at(row, column);
    if (column < 1 || column >= record.columnCount || static_cast<std::size_t>(column) >= record.channelOffsets.size())
        return value;
    const int group = zeroingGroupOf(column, record.coordsPerLed);
    if (static_cast<std::size_t>(group) < record.isoCodes.size() &&
        !codeIsZeroable(record.isoCodes[static_cast<std::size_t>(group)]))
        return value;
    if (group + record.coordsPerLed <= record.columnCount &&
        groupIsMarker(&record.samples[static_cast<std::size_t>(row) * record.columnCount + group],
                      record.coordsPerLed, test))
        return value;
    return relativeValue(value, record.channelOffsets[static_cast<std::size_t>(column)]);
}

}  // namespace torvan
