// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Butfilt over many channels of the same length at once. One channel's filter is
// bound by the latency of its recurrence; running 8 independent channels in
// lockstep, interleaved, keeps the arithmetic units busy instead, and separate
// blocks can go to separate threads. Each lane gets
// exactly Butfilt's numbers (same operations in the same order, every value
// rounded to float as there).

#include <cstddef>

namespace torvan {

inline constexpr int FilterLanes = 8;
inline constexpr int FilterPadding = 200;

// Rows of a lane buffer for n values: the padding on both sides included.
inline std::size_t laneRows(int n) { return static_cast<std::size_t>(n) + 2 * FilterPadding; }

// `lanes` holds laneRows(n) rows of FilterLanes floats; lane c of row
// FilterPadding + i is value i of channel c. Fills the padding rows from each
// lane's first and last value and filters every lane in place. n from 1 to
// 600,000; false (nothing done) otherwise.
bool ButfiltLanes(float* lanes, int cfc, int n, float periodMs);

}  // namespace torvan
