// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one zeroing rule of the system: a value relative to its pre-trigger
// average is value - channelOffsets[column]. Ambient columns (code containing
// "SENS") are never zeroed, and a row in which an LED's group of coordinates is an
// error marker keeps that group unchanged, so markers survive zeroing. The export
// uses the basic marker test; the plot page its own, looser one.

#include <string_view>

#include "processing/TestRecord.h"

namespace torvan {

// Rows the pre-trigger average (channelOffsets) is the mean of.
inline constexpr int PreTriggerRows = 100;

// Zeroing needs 100 samples of which the first lies at least 10 ms before the
// trigger (the offsets are the mean of the first 100 rows).
bool enoughPreTriggerData(float startTimeMs, int sampleCount);
// The export page offers zeroing: enough pre-trigger data and not relative already.
bool zeroingPossible(const TestRecord& record);

inline float relativeValue(float value, float offset) { return value - offset; }

// Ambient channels are never zeroed.
inline bool codeIsZeroable(std::string_view isoCode) { return isoCode.find("SENS") == std::string_view::npos; }

// First column of the group (coordsPerLed columns from column 1) that holds `column`.
int zeroingGroupOf(int column, int coordsPerLed);

enum class MarkerTest {
    Basic,  // export: X, Y (, Z) truncated toward zero have equal absolute values below 10
    Plot,   // plot page: |x| < 12 and ||x| - |y|| < 1 (and ||x| - |z|| < 1 for 3 coordinates)
};

// The group of `coordsPerLed` values starting at `group` is an error marker.
bool groupIsMarker(const float* group, int coordsPerLed, MarkerTest test);

// Value of row `row`, column `column` relative to its offset under the rule:
// unchanged for column 0, ambient columns (by the code of the group, slot
// `group`, the group's second column) and marker rows.
float zeroedValue(const TestRecord& record, int row, int column, MarkerTest test = MarkerTest::Basic);

}  // namespace torvan
