// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processing/DataSet.h"

namespace torvan {

// Pre-trigger offsets: channelOffsets[c] = mean of the first 100 rows of column c,
// for c = 1 .. columnCount - 1 (the time column 0 is left alone). A record of
// fewer than 100 rows averages the rows it has, so that no row of an earlier data
// set leaks into the reference; an empty record gets offsets of 0.
void CalcChannelOffsets(DataSet& record);

// A data set gets offsets once it starts 10 ms before the trigger or holds 100
// samples (a WorldSID download always computes them with its derived channels).
inline bool offsetsAreDue(const DataSet& record) { return record.startTimeMs <= -10.0f || record.sampleCount >= 100; }

}  // namespace torvan
