// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ButfiltLanes.h"

#include <algorithm>

#include "processing/Butfilt.h"
#include "processing/DataSet.h"

namespace torvan {

namespace {

// The passes of Butfilt with every step done for W lanes side by side; the lane
// count is fixed at compile time so that the lane loop is vectorised.
template <int W>
void filterLanes(float* w, const FilterCoefficients& c, int n)
{
    const std::size_t rows = laneRows(n);
    const float* first = w + static_cast<std::size_t>(FilterPadding) * W;
    const float* lastValue = w + (static_cast<std::size_t>(FilterPadding) + n - 1) * W;
    for (int i = 0; i < FilterPadding; ++i) {
        std::copy(first, first + W, w + static_cast<std::size_t>(i) * W);
        std::copy(lastValue, lastValue + W, w + (static_cast<std::size_t>(FilterPadding) + n + i) * W);
    }

    const std::size_t last = rows - 1;
    // x2, x1: the inputs of the two rows before; y2, y1: their outputs, kept here
    // rather than read back from the rows just written (the recurrence's latency).
    float x2[W], x1[W], y2[W], y1[W];
    // A pass starts from two rows it leaves as they are.
    auto start = [&](const float* older, const float* newer) {
        std::copy(older, older + W, x2);
        std::copy(newer, newer + W, x1);
        std::copy(x2, x2 + W, y2);
        std::copy(x1, x1 + W, y1);
    };
    // One row of the recurrence, replaced in place.
    auto step = [&](float* __restrict out) {
        for (int k = 0; k < W; ++k) {
            const float x = out[k];
            const double y = c.a2 * y2[k] + c.a1 * y1[k] + c.b0 * x2[k] + c.b1 * x1[k] + c.b2 * x;
            const float f = static_cast<float>(y);
            out[k] = f;
            y2[k] = y1[k];
            y1[k] = f;
            x2[k] = x1[k];
            x1[k] = x;
        }
    };
    // Forward pass: rows 0 and 1 stay; each row from 2 on is replaced.
    start(w, w + W);
    for (std::size_t i = 2; i <= last; ++i)
        step(w + i * W);
    // Backward pass: the last two rows stay; row 0 is not revisited.
    start(w + last * W, w + (last - 1) * W);
    for (std::size_t i = last - 2; i >= 1; --i)
        step(w + i * W);
}

}  // namespace

int filterLaneWidth(int channels, int threads)
{
    // The narrowest width that needs no more blocks than there are threads: a
    // block's time is bound by the latency of its recurrence, which four lanes
    // already fill, so narrower blocks on more threads end sooner. With fewer than
    // 4 channels the one block is partly padding.
    for (int width : FilterLaneWidths)
        if ((channels + width - 1) / width <= std::max(threads, 1))
            return width;
    return FilterLaneWidths[0];
}

bool ButfiltLanes(float* lanes, int width, int cfc, int n, float periodMs)
{
    if (n < 1 || static_cast<std::size_t>(n) > limits::FilterValues)
        return false;
    const FilterCoefficients c = designFilter(cfc, periodMs);
    switch (width) {
    case 4: filterLanes<4>(lanes, c, n); return true;
    case 8: filterLanes<8>(lanes, c, n); return true;
    case 12: filterLanes<12>(lanes, c, n); return true;
    case 20: filterLanes<20>(lanes, c, n); return true;
    case 36: filterLanes<36>(lanes, c, n); return true;
    default: return false;
    }
}

}  // namespace torvan
