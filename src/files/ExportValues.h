// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The values an export writes, taken from the data set as a writer asks for
// them instead of copied whole: every column as it stands, zeroed value by
// value (a relative export) or filtered (each filtered column bit for bit what
// Butfilt gives on that column alone). A writer that goes row after row (CSV)
// has every filtered column prepared at once; one that goes column after column
// (DIAdem, ISO MME) takes a block of columns at a time, and only a group of two
// blocks is ever held; an export that neither zeroes nor filters reads the data
// set's own rows. The memory lives in the workspace.

#include <cstddef>
#include <memory>
#include <vector>

#include "processing/DataSet.h"
#include "processing/Workspace.h"

namespace torvan {

class ThreadPool;

class ExportValues {
public:
    // Columns a writer takes at a time going column after column.
    static constexpr int BlockColumns = 8;

    // The export of `data` filtered with `filterClass` (0: unfiltered; ambient
    // and length-change columns never), zeroed when `relative` asks for it (for
    // DIAdem, `diadem`: the markers plus the offset, see processing/Zeroing.h).
    // The filtering and the gathering run on the pool's workers; without a pool,
    // for a large record, on a pool of one thread per hardware thread.
    ExportValues(const DataSet& data, Workspace& workspace, int filterClass, int relative, bool diadem,
                 ThreadPool* pool = nullptr);
    ~ExportValues();
    ExportValues(const ExportValues&) = delete;
    ExportValues& operator=(const ExportValues&) = delete;

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Row after row: prepareRows() once, then row(i, scratch) from any thread:
    // row i as the export writes it, the data set's own row when nothing in it
    // changes, else `scratch` (columns() floats) filled.
    void prepareRows();
    const float* row(std::size_t i, float* scratch) const;

    // Column after column: columns [first, first + count) (count at most
    // BlockColumns), each rows() values in a row, column first + k at
    // result + k * rows(). Valid until the next call.
    const float* columnBlock(int first, int count);

    // Going column after column, the blocks are prepared a group at a time:
    // every column of them as exported, side by side in lanes, the filtered ones
    // filtered with the others carried through, the data set's rows read once
    // for them all. Two blocks' sixteen lanes keep one thread's arithmetic busy
    // (the lanes of one block alone would mostly wait on the recursion), or four
    // threads with four each. They and one block laid out column after column
    // are all the memory the export takes going column after column, about a
    // sixth of the data set.
    static constexpr int GroupBlocks = 2;

private:
    struct Lane {
        float* base = nullptr;  // the column's value 0; value i at base + i * width
        int width = 0;
    };
    struct Take;
    ThreadPool* workers();
    // Does the copies of `takes`, split by rows over the workers.
    void copy(const Take* takes, int count);
    // Value i of column c as exported before any filtering, to out[i * outStep].
    Take fromData(int c, float* out, std::size_t outStep) const;
    // Filters, side by side in the workspace's lanes, every filtered column;
    // laneOfColumn_ then tells where each is.
    void filterRows();
    // The group of blocks from column `first` on into the workspace's lanes as
    // exported.
    void prepareBlocks(int first);
    // Where prepareBlocks holds lane j (column preparedFirst_ + j) value 0.
    float* preparedLane(int j) const;

    const DataSet& data_;
    Workspace& workspace_;
    int rows_;
    int columns_;
    int filterClass_;
    bool diadem_;
    ThreadPool* pool_;
    std::unique_ptr<ThreadPool> ownPool_;
    std::vector<char> zeroed_;    // per column: zeroed by this export
    std::vector<char> filtered_;  // per column: filtered by this export
    std::vector<int> zeroedOnly_;  // zeroed but not filtered, in order
    std::vector<int> filteredColumns_;
    std::vector<Lane> laneOfColumn_;  // per column, where the lanes hold it filtered
    float* preparedLanes_ = nullptr;  // prepareBlocks' lanes, in shares of preparedWidth_ lanes
    int preparedCount_ = 0;  // lanes
    int preparedWidth_ = 0;
    int preparedFirst_ = 0;  // the columns they hold: [preparedFirst_, preparedEnd_)
    int preparedEnd_ = 0;
    bool rowsPrepared_ = false;
    bool direct_ = true;  // nothing changes: the data set's own rows
};

}  // namespace torvan
