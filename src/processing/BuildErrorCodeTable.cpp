// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/BuildErrorCodeTable.h"

#include <cmath>
#include <cstdlib>

namespace torvan {

namespace {
constexpr int Coords = 3;  // the WorldSID LEDs the table serves have X, Y and Z
}

int errorCodeAt(const float* coords, int coordsPerLed)
{
    if (!isErrorMarker(coords, coordsPerLed))
        return 0;
    return static_cast<int>(std::labs(static_cast<long>(coords[0])));
}

void mergeErrorRuns(ErrorRunTable& table)
{
    for (int k = 0; k + 1 < ErrorRunCapacity; ++k) {
        if (table[k].first == -1 || table[k + 1].first == -1)
            break;
        if (table[k + 1].first - table[k].last < ErrorRunMergeGap) {
            table[k].last = table[k + 1].last;
            // The last entry keeps its old value; the walk that reads the table
            // copes with the duplicate.
            for (int j = k + 1; j + 1 < ErrorRunCapacity; ++j)
                table[j] = table[j + 1];
        }
    }
}

void BuildErrorCodeTable(const TestRecord& record, ErrorRunTable& table, int column)
{
    table.fill(ErrorRun{});
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    const float* p = record.samples.data() + column;
    int entry = 0;
    bool open = false;
    for (int i = 0; i < record.sampleCount; ++i, p += stride) {
        const int code = errorCodeAt(p, Coords);
        if (code > 0 && !open) {
            table[entry].first = i;
            table[entry].code = code;
            open = true;
        } else if (code == 0 && open) {
            table[entry].last = i - 1;
            open = false;
            if (++entry == ErrorRunCapacity)
                break;
        }
    }
    mergeErrorRuns(table);
}

}  // namespace torvan
