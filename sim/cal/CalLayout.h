// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated instrument's own description of a WorldSID calibration file:
// which curves it holds, in which order, on which grid. Written from the file
// format's description and kept apart from the program's tables on purpose, so
// that a wrong table on either side shows up in the raw round trip instead of
// being mirrored by the other.

#include <array>
#include <cstddef>
#include <vector>

#include "processing/DeviceType.h"

namespace torvan::sim::callayout {

// The six blocks of curves, in file order.
enum Block : int { MiddleRed, MiddleBlue, TopRed, BottomRed, TopBlue, BottomBlue };
inline constexpr int BlockCount = 6;

// One row (Y level) of a block: the columns first..last have a curve of n + 1 pairs.
struct Row {
    int first;
    int last;
    int n;
};

// The sensors' positions of one LED set: bottom sensor at (y, z) = (k2, k3),
// top sensor at (-k1, -k4).
struct Constants {
    double k1, k2, k3, k4;
};

struct Family {
    std::vector<double> levels;                           // Y of the rows (mm)
    std::array<std::vector<double>, BlockCount> columns;  // breakpoints of each block (mm)
    std::array<std::vector<Row>, BlockCount> rows;        // one per level
    std::size_t valueCount;                               // floats of a complete file
    Constants red, blue;
    std::array<double, 3> startZRed, startZBlue;          // default starting Z by rib of the set
};

// WorldSid5th has its own file; every other type uses the WorldSid one.
const Family& family(DeviceType type);

// Floats the rows of a family add up to.
std::size_t countValues(const Family& f);

}  // namespace torvan::sim::callayout
