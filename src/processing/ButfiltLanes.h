// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Butfilt over many channels of the same length at once. One channel's filter is
// bound by the latency of its recurrence; running several independent channels
// in lockstep, interleaved, keeps the arithmetic units busy instead, and
// separate blocks can go to separate threads. Each lane gets
// exactly Butfilt's numbers (same operations in the same order, every value
// rounded to float as there).

#include <cstddef>

namespace torvan {

inline constexpr int FilterPadding = 200;

// Lanes per block the filter is built for: few wide blocks for few threads, more
// narrow ones for many (the whole of 36 channels fits one 36-lane block).
inline constexpr int FilterLaneWidths[] = {4, 8, 12, 20, 36};
// The width of `channels` channels shared out to `threads` threads.
int filterLaneWidth(int channels, int threads);

// Rows of a lane buffer for n values: the padding on both sides included.
inline std::size_t laneRows(int n) { return static_cast<std::size_t>(n) + 2 * FilterPadding; }

// `lanes` holds laneRows(n) rows of `width` floats (one of FilterLaneWidths);
// lane c of row FilterPadding + i is value i of channel c. Fills the padding
// rows from each lane's first and last value and filters every lane in place.
// n from 1 to 600,000; false (nothing done) otherwise or for another width.
bool ButfiltLanes(float* lanes, int width, int cfc, int n, float periodMs);

}  // namespace torvan
