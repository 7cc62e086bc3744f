// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers the derived WorldSID channels share: widening the rows of the record
// and editing the characters of a channel code.

#include <cstddef>
#include <functional>
#include <string>

#include "processing/DataSet.h"

namespace torvan {

class ThreadPool;

// Runs task(from, to) over [0, n) split into ranges, on the pool's workers when
// there is a pool with more than one, else in the calling thread.
void forRanges(ThreadPool* pool, int n, const std::function<void(int from, int to)>& task);
// Runs task(0) .. task(count - 1), on the pool's workers when there is one.
void forTasks(ThreadPool* pool, int count, const std::function<void(int)>& task);

// Appends `extra` zero columns to every row of samples; columnCount grows by
// `extra`. False, changing nothing, when the widened rows would not fit the
// record's capacity or the ISO code slots.
bool widenRows(DataSet& record, int extra, ThreadPool* pool = nullptr);

// The same, with the new columns of each row written by fill(row, i) (row: the
// widened row i, its old values already in place) instead of zeros, so that
// values computed from a row need no second pass over the record. With a pool
// fill runs on its workers, for different rows at once.
using RowFill = std::function<void(float* row, std::size_t i)>;
bool widenRows(DataSet& record, int extra, ThreadPool* pool, const RowFill& fill);

// The message for a widening refused for capacity.
std::string widenCapacityMessage(const DataSet& record, int extra);

}  // namespace torvan
