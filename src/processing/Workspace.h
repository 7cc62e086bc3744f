// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Scratch memory of the derived channels, the plot and the export: owned by
// main, grown to what the data set at hand needs and reused from one use to the
// next (fresh pages cost more to map than most of their uses take), and given
// back when a new data set is about to be built beside the old one. Its
// contents belong to no data set; each user sizes what it takes at the start of
// its own call and leaves nothing there that another reads.

#include <cstddef>
#include <vector>

#include "processing/DataSet.h"
#include "processing/MemoryPlatform.h"

namespace torvan {

struct Workspace {
    // A whole copy of the samples as an export writes them, row after row, for
    // a caller that wants every value at once (prepareExportSamples).
    std::vector<float> exportValues;
    // The columns an export writing column after column holds at a time.
    std::vector<float> exportColumns;
    // Side-by-side channel lanes: the export's filter blocks.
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
    // `values` floats of exportColumns.
    float* exportBlock(std::size_t values)
    {
        if (exportColumns.size() < values)
            exportColumns.resize(values);
        return exportColumns.data();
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
    // Gives all of it back: what the data set before needed is not what the next
    // one will, and memory kept meanwhile would sit beside both.
    void release()
    {
        for (std::vector<float>* v : {&exportValues, &exportColumns, &lanes, &traceA, &traceB})
            std::vector<float>().swap(*v);
        std::vector<double>().swap(filterWork);
        returnFreedMemory();
    }
};

}  // namespace torvan
