// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ButfiltLanes.h"

#include <algorithm>

#include "processing/Butfilt.h"
#include "processing/TestRecord.h"

namespace torvan {

bool ButfiltLanes(float* lanes, int cfc, int n, float periodMs)
{
    if (n < 1 || static_cast<std::size_t>(n) > limits::FilterValues)
        return false;
    const FilterCoefficients c = designFilter(cfc, periodMs);
    constexpr int W = FilterLanes;
    const std::size_t rows = laneRows(n);
    float* const w = lanes;

    const float* first = w + static_cast<std::size_t>(FilterPadding) * W;
    const float* lastValue = w + (static_cast<std::size_t>(FilterPadding) + n - 1) * W;
    for (int i = 0; i < FilterPadding; ++i) {
        std::copy(first, first + W, w + static_cast<std::size_t>(i) * W);
        std::copy(lastValue, lastValue + W, w + (static_cast<std::size_t>(FilterPadding) + n + i) * W);
    }

    const std::size_t last = rows - 1;
    float x2[W], x1[W];
    // Forward pass: rows 0 and 1 stay; each row from 2 on is replaced.
    std::copy(w, w + W, x2);
    std::copy(w + W, w + 2 * W, x1);
    for (std::size_t i = 2; i <= last; ++i) {
        float* __restrict out = w + i * W;
        const float* __restrict p2 = out - 2 * W;
        const float* __restrict p1 = out - W;
        for (int k = 0; k < W; ++k) {
            const float x = out[k];
            const double y = c.a2 * p2[k] + c.a1 * p1[k] + c.b0 * x2[k] + c.b1 * x1[k] + c.b2 * x;
            out[k] = static_cast<float>(y);
            x2[k] = x1[k];
            x1[k] = x;
        }
    }
    // Backward pass: the last two rows stay; row 0 is not revisited.
    std::copy(w + last * W, w + last * W + W, x2);
    std::copy(w + (last - 1) * W, w + (last - 1) * W + W, x1);
    for (std::size_t i = last - 2; i >= 1; --i) {
        float* __restrict out = w + i * W;
        const float* __restrict p2 = out + 2 * W;
        const float* __restrict p1 = out + W;
        for (int k = 0; k < W; ++k) {
            const float x = out[k];
            const double y = c.a2 * p2[k] + c.a1 * p1[k] + c.b0 * x2[k] + c.b1 * x1[k] + c.b2 * x;
            out[k] = static_cast<float>(y);
            x2[k] = x1[k];
            x1[k] = x;
        }
    }
    return true;
}

}  // namespace torvan
