// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/BuildErrorCodeTable.h"

#include <cmath>
#include <cstdlib>
#include <atomic>
#include <cstdint>

#include "processing/DerivedColumns.h"

namespace torvan {

namespace {
constexpr int Coords = 3;  // the WorldSID LEDs the table serves have X, Y and Z
}

int errorCodeOfMarker(const float* coords, int coordsPerLed) { return errorCodeAt(coords, coordsPerLed); }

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

namespace {

// The scan of one LED's codes, row after row; stops after the tenth closed run.
struct RunScan {
    ErrorRunTable* table;
    int entry = 0;
    bool open = false;

    bool done() const { return entry == ErrorRunCapacity; }
    void row(int i, int code)
    {
        if (code > 0 && !open) {
            (*table)[entry].first = i;
            (*table)[entry].code = code;
            open = true;
        } else if (code == 0 && open) {
            (*table)[entry].last = i - 1;
            open = false;
            ++entry;
        }
    }
};

}  // namespace

void buildErrorCodeTables(const DataSet& record, const int* xColumns, int count, ErrorRunTable* tables,
                          ThreadPool* pool)
{
    for (int k = 0; k < count; ++k)
        tables[k].fill(ErrorRun{});
    const int n = record.sampleCount;
    // An empty recording has no runs, and no storage to point into.
    if (n <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    const float* const samples = record.samples.data();

    if (pool == nullptr || count < 1) {
        for (int k = 0; k < count; ++k) {
            RunScan scan{&tables[k]};
            const float* p = samples + xColumns[k];
            for (int i = 0; i < n && !scan.done(); ++i, p += stride)
                scan.row(i, errorCodeAt(p, Coords));
            mergeErrorRuns(tables[k]);
        }
        return;
    }

    // Nearly always no LED has a bad sample: the workers only find which LEDs have
    // any, and just those are scanned run by run.
    std::atomic<std::uint64_t> anyBad{0};
    forRanges(pool, n, [&](int from, int to) {
        std::uint64_t found = 0;
        const std::uint64_t all = count >= 64 ? ~0ull : (1ull << count) - 1;
        for (int i = from; i < to && found != all; ++i) {
            const float* row = samples + static_cast<std::size_t>(i) * stride;
            for (int k = 0; k < count && k < 64; ++k)
                if (errorCodeAt(row + xColumns[k], Coords) > 0)
                    found |= 1ull << k;
        }
        anyBad.fetch_or(found);
    });
    const std::uint64_t bad = anyBad.load();
    forTasks(pool, count, [&](int k) {
        if (k < 64 && !(bad & (1ull << k)))
            return;
        RunScan scan{&tables[k]};
        const float* p = samples + xColumns[k];
        for (int i = 0; i < n && !scan.done(); ++i, p += stride)
            scan.row(i, errorCodeAt(p, Coords));
        mergeErrorRuns(tables[k]);
    });
}

void BuildErrorCodeTable(const DataSet& record, ErrorRunTable& table, int column)
{
    buildErrorCodeTables(record, &column, 1, &table);
}

}  // namespace torvan
