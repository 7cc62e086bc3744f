// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ExportValues.h"

#include <algorithm>
#include <cstring>

#include "processing/ButfiltLanes.h"
#include "processing/DerivedColumns.h"
#include "processing/ThreadPool.h"
#include "processing/Zeroing.h"

namespace torvan {

namespace {

// Below this many values, worker threads would cost more than they save.
constexpr std::size_t ThreadedValues = 1 << 20;

// Where lane k of width-wide lane blocks (laneRows(n) rows each, one after
// another) holds its value 0.
float* laneOf(float* scratch, int n, int width, int k)
{
    const std::size_t blockValues = laneRows(n) * static_cast<std::size_t>(width);
    return scratch + blockValues * static_cast<std::size_t>(k / width) +
           static_cast<std::size_t>(FilterPadding) * width + k % width;
}

}  // namespace

ExportValues::ExportValues(const DataSet& data, Workspace& workspace, int filterClass, int relative, bool diadem,
                           ThreadPool* pool)
    : data_(data), workspace_(workspace), rows_(std::max(data.sampleCount, 0)),
      columns_(std::max(data.columnCount, 0)), filterClass_(filterClass), diadem_(diadem), pool_(pool)
{
    const int cpl = data.coordsPerLed > 0 ? data.coordsPerLed : 1;
    const bool zeroing = exportIsZeroing(data, relative);
    zeroed_.assign(static_cast<std::size_t>(columns_), 0);
    filtered_.assign(static_cast<std::size_t>(columns_), 0);
    for (int c = 1; c < columns_; ++c) {
        const int g = zeroingGroupOf(c, cpl);
        const ChannelCode& code = data.codeAt(g);
        const bool zeroed = zeroing && exportZeroesGroup(data, g) && g + cpl <= columns_;
        const bool filtered = filterClass > 0 && rows_ > 0 && !code.isAmbient() && !code.isLengthChange();
        zeroed_[static_cast<std::size_t>(c)] = zeroed;
        filtered_[static_cast<std::size_t>(c)] = filtered;
        if (filtered)
            filteredColumns_.push_back(c);
        else if (zeroed)
            zeroedOnly_.push_back(c);
        direct_ = direct_ && !zeroed && !filtered;
    }
}

ExportValues::~ExportValues() = default;

ThreadPool* ExportValues::workers()
{
    if (pool_ != nullptr)
        return pool_;
    if (!ownPool_ && static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_) >= ThreadedValues)
        ownPool_ = std::make_unique<ThreadPool>();
    return ownPool_.get();
}

float ExportValues::exported(const float* row, int c) const
{
    return zeroed_[static_cast<std::size_t>(c)] ? exportZeroedValue(data_, row, c, row[c], diadem_) : row[c];
}

void ExportValues::filterLanes(float* scratch, int channels, int width)
{
    const int blocks = (channels + width - 1) / width;
    const std::size_t blockValues = laneRows(rows_) * static_cast<std::size_t>(width);
    const float period = static_cast<float>(data_.samplePeriodMs);
    forTasks(workers(), blocks, [&](int b) {
        ButfiltLanes(scratch + blockValues * static_cast<std::size_t>(b), width, filterClass_, rows_, period);
    });
}

void ExportValues::prepareRows()
{
    const int channels = static_cast<int>(filteredColumns_.size());
    if (channels == 0 || !rowLanes_.empty())
        return;
    ThreadPool* pool = workers();
    // Every filtered column at once: the rows are read back in order.
    const int width = filterLaneWidth(channels, pool ? static_cast<int>(pool->size()) : 1);
    const int lanes = (channels + width - 1) / width * width;
    float* const scratch = workspace_.laneValues(laneRows(rows_) * static_cast<std::size_t>(lanes));
    for (int k = 0; k < lanes; ++k)
        rowLanes_.push_back({laneOf(scratch, rows_, width, k), width});
    forRanges(pool, rows_, [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const float* row = data_.samples.data() + static_cast<std::size_t>(i) * columns_;
            const std::size_t at = static_cast<std::size_t>(i) * width;
            for (int k = 0; k < lanes; ++k)
                rowLanes_[static_cast<std::size_t>(k)].base[at] =
                    k < channels ? exported(row, filteredColumns_[static_cast<std::size_t>(k)]) : 0.0f;
        }
    });
    filterLanes(scratch, channels, width);
    rowLanes_.resize(static_cast<std::size_t>(channels));
}

const float* ExportValues::row(std::size_t i, float* scratch) const
{
    const float* own = data_.samples.data() + i * static_cast<std::size_t>(columns_);
    if (direct_)
        return own;
    std::memcpy(scratch, own, sizeof(float) * static_cast<std::size_t>(columns_));
    for (int c : zeroedOnly_)
        scratch[c] = exportZeroedValue(data_, own, c, own[c], diadem_);
    for (std::size_t k = 0; k < rowLanes_.size(); ++k)
        scratch[filteredColumns_[k]] = rowLanes_[k].base[i * static_cast<std::size_t>(rowLanes_[k].width)];
    return scratch;
}

const float* ExportValues::columnBlock(int first, int count)
{
    count = std::clamp(std::min(count, columns_ - first), 0, BlockColumns);
    const std::size_t n = static_cast<std::size_t>(rows_);
    float* const block = workspace_.exportBlock(n * BlockColumns);
    int filteredHere[BlockColumns];  // offsets in the block of the filtered columns
    int channels = 0;
    for (int k = 0; k < count; ++k)
        if (filtered_[static_cast<std::size_t>(first + k)])
            filteredHere[channels++] = k;
    ThreadPool* pool = workers();
    const int width = channels > 0 ? filterLaneWidth(channels, pool ? static_cast<int>(pool->size()) : 1) : 0;
    const int lanes = channels > 0 ? (channels + width - 1) / width * width : 0;
    float* const scratch = lanes > 0 ? workspace_.laneValues(laneRows(rows_) * static_cast<std::size_t>(lanes)) : nullptr;
    float* laneStart[BlockColumns] = {};
    for (int k = 0; k < lanes; ++k)
        laneStart[k] = laneOf(scratch, rows_, width, k);

    // One pass over the rows: the columns that are not filtered go to the block,
    // the others to their lanes, filtered there and then put in the block.
    forRanges(pool, rows_, [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const float* row = data_.samples.data() + static_cast<std::size_t>(i) * columns_;
            for (int k = 0; k < count; ++k)
                if (!filtered_[static_cast<std::size_t>(first + k)])
                    block[static_cast<std::size_t>(k) * n + i] = exported(row, first + k);
            const std::size_t at = static_cast<std::size_t>(i) * width;
            for (int k = 0; k < lanes; ++k)
                laneStart[k][at] = k < channels ? exported(row, first + filteredHere[k]) : 0.0f;
        }
    });
    if (channels == 0)
        return block;
    filterLanes(scratch, channels, width);
    forRanges(pool, rows_, [&](int from, int to) {
        for (int k = 0; k < channels; ++k) {
            float* out = block + static_cast<std::size_t>(filteredHere[k]) * n;
            const float* lane = laneStart[k];
            for (int i = from; i < to; ++i)
                out[i] = lane[static_cast<std::size_t>(i) * width];
        }
    });
    return block;
}

}  // namespace torvan
