// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processing/BuildErrorCodeTable.h"

namespace torvan {

struct SegmentWalkResult {
    bool badThroughout = false;  // first run starts at 0 and never ends: nothing was touched
    int reachedRow = 0;          // rows [0, reachedRow) were computed or filled
};

// Walks a source LED's record in good segments and bad runs, as both families of
// derived channels do. compute(from, to) handles the good rows [from, to);
// fill(from, to, code) the rows of a bad run. Empty segments are not passed on.
// Rows after the tenth run are left to the caller (the table saw no further).
template <typename Compute, typename Fill>
SegmentWalkResult walkSegments(const ErrorRunTable& table, int sampleCount, Compute&& compute, Fill&& fill)
{
    SegmentWalkResult result;
    if (table[0].first == 0 && table[0].last == -1) {
        result.badThroughout = true;
        return result;
    }
    for (int k = 0; k < ErrorRunCapacity; ++k) {
        const int from = k == 0 ? 0 : table[k - 1].last + 1;
        const ErrorRun& run = table[k];
        if (run.first == -1) {
            if (from < sampleCount)
                compute(from, sampleCount);
            result.reachedRow = sampleCount;
            return result;
        }
        if (from < run.first)
            compute(from, run.first);
        const int end = run.last == -1 ? sampleCount : run.last + 1;
        if (run.first < end)
            fill(run.first, end, run.code);
        if (end > result.reachedRow)
            result.reachedRow = end;
        if (run.last == -1)
            return result;
    }
    return result;
}

}  // namespace torvan
