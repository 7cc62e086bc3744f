// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "processing/DataSet.h"

namespace torvan {

class ThreadPool;

// One run of bad samples of an LED; -1 in a field means "none". A run still open
// at the end of the record has last = -1.
struct ErrorRun {
    std::int32_t first = -1;
    std::int32_t last = -1;
    std::int32_t code = -1;
};

inline constexpr int ErrorRunCapacity = 10;
// In time order; an entry whose first sample is -1 ends the list.
using ErrorRunTable = std::array<ErrorRun, ErrorRunCapacity>;

// Good stretches shorter than this between two bad runs count as bad.
inline constexpr int ErrorRunMergeGap = 50;

// The error code of one LED in one row: |X| truncated when the LED's coordinates
// form an error marker, else 0 (a position).
int errorCodeOfMarker(const float* coords, int coordsPerLed);
inline int errorCodeAt(const float* coords, int coordsPerLed)
{
    // The marker test settles nearly every row (a position) inline.
    return isErrorMarker(coords, coordsPerLed) ? static_cast<int>(std::labs(static_cast<long>(coords[0]))) : 0;
}

// Fills `table` with the bad runs of the 3-coordinate LED whose X lies in
// `column` (Y and Z follow), then merges runs separated by fewer than 50 samples
// (one merge per entry per pass). Scanning stops after 10 closed runs.
void BuildErrorCodeTable(const DataSet& record, ErrorRunTable& table, int column);

// BuildErrorCodeTable for `count` LEDs (X in xColumns[k], table k) in one pass
// over the rows; the same tables as one call per LED.
// With a pool the rows are classified on its workers.
void buildErrorCodeTables(const DataSet& record, const int* xColumns, int count, ErrorRunTable* tables,
                          ThreadPool* pool = nullptr);

// True when the table holds no run at all.
inline bool noErrorRuns(const ErrorRunTable& table) { return table[0].first == -1; }
// True when the LED is bad from the first row to the last.
inline bool badThroughout(const ErrorRunTable& table) { return table[0].first == 0 && table[0].last == -1; }

// The merge pass on its own (part of BuildErrorCodeTable).
void mergeErrorRuns(ErrorRunTable& table);

}  // namespace torvan
