// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The step of Butfilt's recurrence for W channels side by side, shared by the
// lane filters (processing/ButfiltLanes.cpp) so that every one of them does
// exactly the operations of Butfilt in its order.

#include <algorithm>
#include <cstdint>

#include "processing/Butfilt.h"

namespace torvan {

// The recurrence of Butfilt for W lanes side by side: the inputs of the two
// rows before (x2, x1) and their outputs (y2, y1), kept here rather than read
// back from the rows just written (the recurrence's latency).
template <int W>
struct LaneRecurrence {
    float x2[W], x1[W], y2[W], y1[W];

    // A pass starts from two rows it leaves as they are.
    void start(const float* older, const float* newer)
    {
        std::copy(older, older + W, x2);
        std::copy(newer, newer + W, x1);
        std::copy(x2, x2 + W, y2);
        std::copy(x1, x1 + W, y1);
    }
    // One row, replaced in place.
    void step(const FilterCoefficients& c, float* __restrict row)
    {
        for (int k = 0; k < W; ++k)
            row[k] = next(c, k, row[k]);
    }
    // The same, but the lanes marked in `keep` keep their values: columns carried
    // through a filtered block unfiltered. The recurrence runs on in them all the
    // same, every lane on its own.
    void stepKeeping(const FilterCoefficients& c, float* __restrict row, const std::uint32_t* keep)
    {
        for (int k = 0; k < W; ++k) {
            const float x = row[k];
            const float f = next(c, k, x);
            row[k] = keep[k] ? x : f;
        }
    }

private:
    // Lane k's output for input x, the lane moved on by one row.
    float next(const FilterCoefficients& c, int k, float x)
    {
        const double y = c.a2 * y2[k] + c.a1 * y1[k] + c.b0 * x2[k] + c.b1 * x1[k] + c.b2 * x;
        const float f = static_cast<float>(y);
        y2[k] = y1[k];
        y1[k] = f;
        x2[k] = x1[k];
        x1[k] = x;
        return f;
    }
};

}  // namespace torvan
