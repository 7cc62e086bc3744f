// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Scratch memory of the conversion, the derived channels, the plot and the
// export: owned by main, grown to what the data set at hand needs and reused
// from one data set to the next. Its contents belong to no data set; each user
// sizes what it takes at the start of its own call and leaves nothing there
// that another reads.
//
// The export hands its writers a pointer to rows of values (exportValues, or
// for an export that neither zeroes nor filters the samples themselves could
// serve), so that the copy can later be made a column block at a time.

#include <cstddef>
#include <vector>

#include "processing/DataSet.h"

namespace torvan {

struct Workspace {
    // The export's zeroed and filtered copy of the samples, row after row.
    std::vector<float> exportValues;
    // Side-by-side channel lanes: the raw conversion's LED chains, the length
    // change's traces.
    std::vector<float> lanes;
    // One channel each: the plot's horizontal and vertical values, the length
    // change's segments.
    std::vector<float> traceA;
    std::vector<float> traceB;
    // The CFC filter's padded sequence.
    std::vector<double> filterWork;

    // exportValues as large as the data set's samples.
    float* exportRows(const DataSet& data)
    {
        const std::size_t values = static_cast<std::size_t>(data.sampleCount) * static_cast<std::size_t>(data.columnCount);
        if (exportValues.size() < values)
            exportValues.resize(values);
        return exportValues.data();
    }
    // `values` floats of lanes.
    float* laneValues(std::size_t values)
    {
        if (lanes.size() < values)
            lanes.resize(values);
        return lanes.data();
    }
    // traceA and traceB for one channel of n values; false above limits::TraceValues.
    bool sizeTraces(std::size_t n)
    {
        if (n > limits::TraceValues)
            return false;
        if (traceA.size() < n)
            traceA.resize(n);
        if (traceB.size() < n)
            traceB.resize(n);
        return true;
    }
};

}  // namespace torvan
