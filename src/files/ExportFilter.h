// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The export filters many independent channels. The CFC filter is a recursion
// bound by its own latency, so channels are run side by side (interleaved)
// where the processor can overlap them; each channel's arithmetic is exactly
// Butfilt's, in the same order, so every result is bit-identical to Butfilt on
// that channel alone.

#include <vector>

namespace torvan {

inline constexpr int MaxInterleavedChannels = 8;

// Work space of ButfiltChannels, grown once to (n + 400) * 8 values each.
struct FilterScratch {
    std::vector<double> sequence;
    std::vector<float> inputs;
};

// Filters channels[0 .. count-1] (each n floats) in place with class `cfc`.
// Refuses (false, data untouched) what Butfilt refuses: n below 1 or above
// 600,000.
bool ButfiltChannels(float* const* channels, int count, int cfc, int n, float periodMs, FilterScratch& scratch);

}  // namespace torvan
