// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operator's choice of ISO test object and position, written into the
// LED table's "ISO CODES" cells (column 4, rows 1 .. ledCount) from which the
// channel codes of the next download or re-processing are built. The GUI
// passes the cells of rows 1 .. ledCount and writes them back.

#include <span>
#include <string>

namespace torvan {

// Replaces the 1st character of every cell by the TESTOBJECT ring's value (a
// character code).
void TestObjectChange(std::span<std::string> cells, int testObject);
// Replaces the 3rd character of every cell by the POSITION ring's value.
void IsoPosnChange(std::span<std::string> cells, int position);

}  // namespace torvan
