// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one zeroing rule of the system, for the export, its DIAdem reader and
// the plot page: a value relative to its pre-trigger average is
// value - channelOffsets[column].
//
// Columns are taken in groups of coordsPerLed from column 1 (the X, Y (, Z) of
// one LED, or coordsPerLed ambient or derived columns). A group's kind is read
// from the code of its second column, code slot g. A relative export zeroes
// every group whose code is not an ambient sensor's: the LED coordinates and,
// in a WorldSID record, all derived channels; ambient groups never. A row in
// which a group is an error marker keeps it unchanged, so markers survive. The
// export uses the basic marker test; the plot page its own, looser one, and it
// may zero the ambient light too.
//
// DIAdem: the export stores the error markers of a zeroed group plus the
// column's offset, and the header's 240 line carries -offset for exactly these
// columns, so markers come out unchanged and positions relative. The reader
// therefore restores markers in the groups this rule selects, and in no others.

#include "processing/DataSet.h"

namespace torvan {

// Rows the pre-trigger average (channelOffsets) is the mean of.
inline constexpr int PreTriggerRows = 100;

// Zeroing needs 100 samples of which the first lies at least 10 ms before the
// trigger (the offsets are the mean of the first 100 rows).
bool enoughPreTriggerData(float startTimeMs, int sampleCount);
// Zeroing can be offered: enough pre-trigger data and not relative already.
bool zeroingPossible(const DataSet& record);

inline float relativeValue(float value, float offset) { return value - offset; }

// First column of the group (coordsPerLed columns from column 1) that holds `column`.
int zeroingGroupOf(int column, int coordsPerLed);

enum class MarkerTest {
    Basic,  // export: X, Y (, Z) truncated toward zero have equal absolute values below 10
    Plot,   // plot page: |x| < 12 and ||x| - |y|| < 1 (and ||x| - |z|| < 1 for 3 coordinates)
};

// The group of `coords` values starting at `group` is an error marker.
bool groupIsMarker(const float* group, int coords, MarkerTest test);

// The plot page's marker test on row `row` for LED X channel m, with two or
// three coordinates; channels beyond the record's columns make no marker.
bool plotMarkerAt(const DataSet& record, int row, int m, bool threeCoords);

// An export with the Export page's relative flag zeroes at all: only data that
// are not relative already.
inline bool exportIsZeroing(const DataSet& record, int relative) { return relative > 0 && record.isRelative == 0; }

// The group starting at `group` is zeroed by a relative export.
bool exportZeroesGroup(const DataSet& record, int group);
bool exportZeroesColumn(const DataSet& record, int column);

// What a relative export writes for value `value` of column `column` of `row`,
// a column of a zeroed group: CSV and ISO MME the relative value, markers kept;
// DIAdem the value itself, markers plus the offset (its header subtracts it).
float exportZeroedValue(const DataSet& record, const float* row, int column, float value, bool diadem);

// Value of row `row`, column `column` relative to its offset under the rule:
// unchanged for column 0, ambient columns and marker rows.
float zeroedValue(const DataSet& record, int row, int column, MarkerTest test = MarkerTest::Basic);

}  // namespace torvan
