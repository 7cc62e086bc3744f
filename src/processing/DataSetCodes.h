// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The channel codes a data set gets from the LED table: one code per LED
// coordinate, compacted from the LED's ISO code cell, and one per ambient-light
// sensor of the type's profile, after the test object and position of the
// first LED.

#include <string>
#include <vector>

#include "processing/DataSet.h"

namespace torvan {

// Codes of the LED columns (from `cells`, LED 1 first; a missing cell is
// blank) and of the ambient columns of a record of `wordColumns` values per row
// (time column not included).
void setLedTableCodes(DataSet& record, int wordColumns, const std::vector<std::string>& cells);

}  // namespace torvan
