// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Layout of a WorldSID calibration file: six blocks of curves, each a grid of
// Y levels (rows) by breakpoints of the second coordinate (columns). The offset of
// every curve follows from these tables; the last curve of block 6 ends exactly at
// the end of the family's file.

#include <array>
#include <cstddef>

#include "processing/DataSet.h"

namespace torvan {

// Blocks in file order.
enum CalBlock : int {
    MiddleRed = 0,
    MiddleBlue = 1,
    TopRed = 2,
    BottomRed = 3,
    TopBlue = 4,
    BottomBlue = 5,
};
inline constexpr int CalBlockCount = 6;
inline constexpr int CalMaxRows = 11;
inline constexpr int CalMaxBreakpoints = 33;
inline constexpr std::size_t CalValuesCapacity = 611'870;  // what the loader asks for

// One row of a block: the columns first..last (inclusive) have a curve of pointCount + 1 pairs.
struct CalRowLayout {
    int firstColumn;
    int lastColumn;
    int pointCount;
};

struct CalBlockLayout {
    int breakpointCount;
    const double* breakpoints;
    std::array<CalRowLayout, CalMaxRows> rows;
};

// Sensor geometry of one LED set: the bottom sensor sits at (y, z) = (K2, K3),
// the top sensor at (-K1, -K4).
struct SensorConstants {
    double k1, k2, k3, k4;
};

struct CalFamilyLayout {
    DeviceType family;  // WorldSid or WorldSid5th
    int rowCount;
    const double* levels;  // Y levels of the rows (mm)
    std::array<CalBlockLayout, CalBlockCount> blocks;
    std::size_t valueCount;       // floats of a complete file
    SensorConstants red;
    SensorConstants blue;
    // Default starting points by rib (u div 3) of each set.
    std::array<double, 3> defaultZRed;
    std::array<double, 3> defaultZBlue;
};

// WorldSid5th uses its own tables; every other type the WorldSid ones.
const CalFamilyLayout& calibrationLayout(DeviceType type);

// Floats of all curves of the family's layout, summed from the tables.
std::size_t layoutValueCount(const CalFamilyLayout& layout);
// Offset (in floats) of the curve of block b, row, column; -1 when the cell has none.
long long curveOffset(const CalFamilyLayout& layout, int block, int row, int column);

}  // namespace torvan
