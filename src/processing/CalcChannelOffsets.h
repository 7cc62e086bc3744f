// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processing/TestRecord.h"

namespace torvan {

// Pre-trigger offsets: channelOffsets[c] = mean of the first 100 rows of column c,
// for c = 1 .. columnCount - 1 (the time column 0 is left alone). A record of
// fewer than 100 rows averages the rows it has, so that no row of an earlier data
// set leaks into the reference; an empty record gets offsets of 0.
void CalcChannelOffsets(TestRecord& record);

}  // namespace torvan
