// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/DerivedColumns.h"

#include <algorithm>
#include <cstring>

#include "processing/ThreadPool.h"

namespace torvan {

void forTasks(ThreadPool* pool, int count, const std::function<void(int)>& task)
{
    if (pool == nullptr || pool->size() < 2 || count < 2) {
        for (int k = 0; k < count; ++k)
            task(k);
        return;
    }
    pool->start(count, task);
    pool->wait();
}

void forRanges(ThreadPool* pool, int n, const std::function<void(int from, int to)>& task)
{
    // A few ranges per worker even out the load; small jobs are not worth splitting.
    constexpr int MinRange = 4096;
    const int workers = pool ? static_cast<int>(pool->size()) : 1;
    int ranges = std::min(workers * 4, (n + MinRange - 1) / MinRange);
    if (workers < 2 || ranges < 2) {
        if (n > 0)
            task(0, n);
        return;
    }
    const int step = (n + ranges - 1) / ranges;
    ranges = (n + step - 1) / step;
    forTasks(pool, ranges, [&](int k) { task(k * step, std::min(n, (k + 1) * step)); });
}

bool widenRows(DataSet& record, int extra, ThreadPool* pool)
{
    return widenRows(record, extra, pool, RowFill());
}

bool widenRows(DataSet& record, int extra, ThreadPool* pool, const RowFill& fill)
{
    if (extra < 0 || record.columnCount < 0 || record.sampleCount < 0)
        return false;
    if (extra == 0 && !fill)
        return true;
    const int oldColumns = record.columnCount;
    const int newColumns = oldColumns + extra;
    const std::size_t rows = static_cast<std::size_t>(record.sampleCount);
    if (rows * static_cast<std::size_t>(newColumns) > limits::SampleValues ||
        static_cast<std::size_t>(newColumns) > limits::IsoCodeSlots)
        return false;
    if (record.samples.size() < rows * newColumns)
        record.samples.resize(rows * newColumns);
    float* s = record.samples.data();
    auto move = [&](std::size_t i) {
        float* to = s + i * newColumns;
        std::memmove(to, s + i * oldColumns, sizeof(float) * oldColumns);
        if (fill)
            fill(to, i);
        else
            std::fill(to + oldColumns, to + newColumns, 0.0f);
    };
    // Each row moves to a later place (or stays). The rows [lo, hi) may move at
    // the same time once their new places lie wholly above their old ones
    // (newColumns * lo >= oldColumns * hi) and every row above has moved: no row
    // then overwrites values not yet read. Bands from the top down.
    std::size_t hi = rows;
    while (hi > 0) {
        std::size_t lo = (hi * oldColumns + newColumns - 1) / newColumns;
        if (lo >= hi || hi - lo < 1024)
            break;
        forRanges(pool, static_cast<int>(hi - lo), [&](int from, int to) {
            for (int k = from; k < to; ++k)
                move(lo + static_cast<std::size_t>(k));
        });
        hi = lo;
    }
    for (std::size_t i = hi; i-- > 0;)
        move(i);
    record.columnCount = newColumns;
    return true;
}

std::string widenCapacityMessage(const DataSet& record, int extra)
{
    const std::size_t columns = static_cast<std::size_t>(record.columnCount + extra);
    if (columns > limits::IsoCodeSlots)
        return capacityMessage("Channels", columns, limits::IsoCodeSlots);
    return capacityMessage("Sample values", static_cast<std::size_t>(record.sampleCount) * columns,
                           limits::SampleValues);
}

}  // namespace torvan
