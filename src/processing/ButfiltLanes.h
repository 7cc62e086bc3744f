// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Butfilt over many channels of the same length at once. One channel's filter is
// bound by the latency of its recurrence; running several independent channels
// in lockstep, interleaved, keeps the arithmetic units busy instead, and
// separate blocks can go to separate threads. Each lane gets
// exactly Butfilt's numbers (same operations in the same order, every value
// rounded to float as there).

#include <cstddef>
#include <functional>
#include <memory>

namespace torvan {

inline constexpr int FilterPadding = 200;

// Lanes per block the filter is built for: few wide blocks for few threads, more
// narrow ones for many (the whole of 36 channels fits one 36-lane block).
inline constexpr int FilterLaneWidths[] = {4, 8, 12, 16, 20, 36};
// The width of `channels` channels shared out to `threads` threads.
int filterLaneWidth(int channels, int threads);

// Rows of a lane buffer for n values: the padding on both sides included.
inline std::size_t laneRows(int n) { return static_cast<std::size_t>(n) + 2 * FilterPadding; }

// `lanes` holds laneRows(n) rows of `width` floats (one of FilterLaneWidths);
// lane c of row FilterPadding + i is value i of channel c. Fills the padding
// rows from each lane's first and last value and filters every lane in place:
// rows FilterPadding to FilterPadding + n - 1 then hold the filtered values, the
// padding rows only what the passes left there. n from 1 to 600,000; false
// (nothing done) otherwise or for another width.
bool ButfiltLanes(float* lanes, int width, int cfc, int n, float periodMs);

// Lanes in rows wider than they are: lanes [first, first + width) of rows
// `stride` floats apart, laneRows(n) rows from `rows`, laid out otherwise as for
// ButfiltLanes. keep[l] (l from first to first + width - 1), when set, marks
// lane l as only carried through: its values stay as they are (a column that is
// not filtered, held beside those that are).
struct LaneBlock {
    float* rows = nullptr;
    std::size_t stride = 0;
    int first = 0;
    const bool* keep = nullptr;
};
// Filters a lane block of `width` lanes (one of FilterLaneWidths) in place as
// ButfiltLanes does; each lane not kept gets Butfilt's numbers in its rows
// FilterPadding to FilterPadding + n - 1.
bool ButfiltLaneBlock(const LaneBlock& block, int width, int cfc, int n, float periodMs);

// The same numbers for lanes that are never held whole, handled a stretch of
// rows at a time: a lane of n values takes a few stretches of memory instead of
// n. forward(s, gather) goes through stretches 0, 1, ... in turn; then
// backward(s, gather, take), from the last stretch down to 0, hands each one
// filtered to take. gather(from, to, out) writes rows [from, to) of the lanes at
// `out`, `width` floats a row, every time it is called for them, and returns
// true. On the way back the forward pass runs again through a stretch before
// the backward pass does, and it is quickest when it does so during the
// backward pass through the stretch after: backward(s) asks, once, for the rows
// of stretch s - 1 too, and gather may return false (nothing written) when those
// cannot be had yet; backward(s - 1) then asks for them itself. take(from, to,
// values) receives them, filtered, in the same layout. Several filters can go
// through their stretches side by side (a stretch each, in turn), so that the
// rows they gather from are read from memory once for all of them.
inline constexpr int StretchRows = 1024;
using LaneGather = std::function<bool(int from, int to, float* out)>;
using LaneTake = std::function<void(int from, int to, const float* values)>;

class StretchPasses;

class StretchFilter {
public:
    // A width of FilterLaneWidths and n from 1 to 600,000; otherwise valid() is
    // false and there is nothing to go through.
    StretchFilter(int width, int cfc, int n, float periodMs);
    ~StretchFilter();
    StretchFilter(StretchFilter&&) noexcept;
    StretchFilter& operator=(StretchFilter&&) noexcept;

    bool valid() const { return passes_ != nullptr; }
    // Stretches of StretchRows rows (the last one shorter).
    int stretches() const { return stretches_; }
    void forward(int s, const LaneGather& gather);
    void backward(int s, const LaneGather& gather, const LaneTake& take);

private:
    std::unique_ptr<StretchPasses> passes_;
    int stretches_ = 0;
};

}  // namespace torvan
