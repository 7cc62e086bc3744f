// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers the derived WorldSID channels share: widening the rows of the record
// and editing the characters of a channel code.

#include <cstddef>
#include <string>

#include "processing/TestRecord.h"

namespace torvan {

// Appends `extra` zero columns to every row of samples; columnCount grows by
// `extra`. False, changing nothing, when the widened rows would not fit the
// record's capacity or the ISO code slots.
bool widenRows(TestRecord& record, int extra);

// The message for a widening refused for capacity.
std::string widenCapacityMessage(const TestRecord& record, int extra);

// Sets character `index` (0-based) of a channel code, first completing a short
// code with blanks to its 16 characters.
void setCodeChar(std::string& code, std::size_t index, char c);

}  // namespace torvan
