// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/Zeroing.h"

#include <cmath>

namespace torvan {

bool enoughPreTriggerData(float startTimeMs, int sampleCount)
{
    return startTimeMs <= -10.0f && sampleCount >= PreTriggerRows;
}

bool zeroingPossible(const DataSet& record)
{
    return record.isRelative == 0 && enoughPreTriggerData(record.startTimeMs, record.sampleCount);
}

int zeroingGroupOf(int column, int coordsPerLed)
{
    if (column < 1 || coordsPerLed <= 0)
        return column;
    // With 3 coordinates, columns 4, 5 and 6 all give 4.
    return 1 + ((column - 1) / coordsPerLed) * coordsPerLed;
}

bool groupIsMarker(const float* group, int coords, MarkerTest test)
{
    if (test == MarkerTest::Basic)
        return isErrorMarker(group, coords);
    const float ax = std::fabs(group[0]);
    // Negated comparisons, so that a NaN makes no marker. The pair (-9.2, 8.5) is one: 9.2 is
    // below 12 and the magnitudes differ by 0.7.
    if (!(ax < 12.0f) || !(std::fabs(ax - std::fabs(group[1])) < 1.0f))
        return false;
    return coords < 3 || std::fabs(ax - std::fabs(group[2])) < 1.0f;
}

bool plotMarkerAt(const DataSet& record, int row, int m, bool threeCoords)
{
    const int coords = threeCoords ? 3 : 2;
    if (m < 1 || m + coords > record.columnCount)
        return false;
    return groupIsMarker(&record.samples[static_cast<std::size_t>(row) * record.columnCount + m], coords,
                         MarkerTest::Plot);
}

bool exportZeroesGroup(const DataSet& record, int group)
{
    return group >= 1 && !record.codeAt(group).isAmbient();
}

bool exportZeroesColumn(const DataSet& record, int column)
{
    // The code is looked up for the group, not the column, so the coordinates of one LED are
    // zeroed together or not at all.
    return column >= 1 && column < record.columnCount &&
           exportZeroesGroup(record, zeroingGroupOf(column, record.coordsPerLed));
}

float exportZeroedValue(const DataSet& record, const float* row, int column, float value, bool diadem)
{
    const int coords = record.coordsPerLed > 0 ? record.coordsPerLed : 1;
    // The marker is judged on `row`, not on `value`, so the row must hold the whole group even
    // when the caller passes a changed value.
    const bool marker = groupIsMarker(row + zeroingGroupOf(column, coords), coords, MarkerTest::Basic);
    const std::size_t slot = static_cast<std::size_t>(column);
    const float offset = record.channelOffsets[slot < record.channelOffsets.size() ? slot : 0];
    // With an offset of 2.5 a marker 9 is stored as 11.5 and a position 30 as 30; subtracting the
    // offset on reading gives 9 and 27.5.
    if (diadem)
        return marker ? value + offset : value;
    return marker ? value : relativeValue(value, offset);
}

float zeroedValue(const DataSet& record, int row, int column, MarkerTest test)
{
    const float value = record.at(row, column);
    // A column without a stored offset stays absolute.
    if (column < 1 || column >= record.columnCount || static_cast<std::size_t>(column) >= record.channelOffsets.size())
        return value;
    const int group = zeroingGroupOf(column, record.coordsPerLed);
    if (record.codeAt(group).isAmbient())
        return value;
    // A group cut off by the last column is not tested, since the test would read past the end of
    // the row; its values are zeroed like positions.
    if (group + record.coordsPerLed <= record.columnCount &&
        groupIsMarker(&record.samples[static_cast<std::size_t>(row) * record.columnCount + group],
                      record.coordsPerLed, test))
        return value;
    return relativeValue(value, record.channelOffsets[static_cast<std::size_t>(column)]);
}

}  // namespace torvan
