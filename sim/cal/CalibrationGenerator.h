// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Synthetic calibration files of a simulated WorldSID instrument. The curves are
// laid out exactly as the program reads them (six blocks of Y-level rows by
// breakpoint columns) and vary smoothly, but not linearly, from cell to cell and
// along each curve, so that a wrong cell, a wrong interpolation weight or a wrong
// curve segment moves the converted position well beyond the round-trip tolerance.

#include <string>
#include <vector>

#include "processing/DataSet.h"

namespace torvan::sim {

// The slope covered by every curve of a block (whatever the row or column) is
// roughly [lowSlope, highSlope] over the ratios -0.97 .. 0.97.
struct BlockSlopeRange {
    double lowSlope;
    double highSlope;
};
BlockSlopeRange blockSlopeRange(int block);

// Curves of all six blocks, WorldSid (611,870 floats) or WorldSid5th (427,768).
// `variant` changes the cell-to-cell pattern (left and right mounting of one
// instrument have different files); variantForDirection gives it from the label.
std::vector<float> generateCalibration(DeviceType family, int variant = 0);
int variantForDirection(const std::string& directionLabel);

// Slope of curve point `point` (0 .. n) of the cell (block, row, column) before
// rounding to float, and that point's ratio. The file holds these as floats.
double curveRatio(int point, int pointCount);
double curveSlope(DeviceType family, int variant, int block, int row, int column, double ratio);

// Writes the values as little-endian float32, whatever the machine. False on failure.
bool writeCalibrationValues(const std::string& path, const std::vector<float>& values, std::string* error = nullptr);

// Generates the instrument's file and writes it into `directory` ("" = current
// directory) under the name the program looks for ("SN%s_%s_%s_cal.bin").
// Returns the path written, or "" with `error` set.
std::string writeCalibrationFile(const std::string& directory, DeviceType family, const std::string& serialNumber,
                                 const std::string& calDate, const std::string& directionLabel,
                                 std::string* error = nullptr);

}  // namespace torvan::sim
