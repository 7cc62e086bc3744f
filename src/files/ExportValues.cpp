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

// One copy of a column: value i from in[i * inStep] to out[i * outStep], zeroed
// on the way (zeroedColumn >= 0), or a zero (in null).
struct ExportValues::Take {
    const float* in;
    std::size_t inStep;
    float* out;
    std::size_t outStep;
    int zeroedColumn;
};

ExportValues::ExportValues(const DataSet& data, Workspace& workspace, int filterClass, int relative, bool diadem,
                           ThreadPool* pool)
    : data_(data), workspace_(workspace), rows_(std::max(data.sampleCount, 0)),
      columns_(std::max(data.columnCount, 0)), filterClass_(filterClass), diadem_(diadem), pool_(pool)
{
    const int cpl = data.coordsPerLed > 0 ? data.coordsPerLed : 1;
    const bool zeroing = exportIsZeroing(data, relative);
    zeroed_.assign(static_cast<std::size_t>(columns_), 0);
    filtered_.assign(static_cast<std::size_t>(columns_), 0);
    laneOfColumn_.assign(static_cast<std::size_t>(columns_), Lane{});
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

void ExportValues::copy(const Take* takes, int count)
{
    const float* const samples = data_.samples.data();
    const std::size_t stride = static_cast<std::size_t>(columns_);
    // Many columns (into lanes for every filtered column at once) row after row,
    // each row read once; a few (a block, or a block's lanes) a few dozen rows at
    // a time (they stay in the cache), each column in turn, a plain loop of loads
    // and stores.
    const bool byRows = count > 2 * BlockColumns;
    constexpr int ChunkRows = 64;
    forRanges(workers(), rows_, [&](int from, int to) {
        if (byRows) {
            for (int i = from; i < to; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const float* row = samples + at * stride;
                for (int t = 0; t < count; ++t) {
                    const Take& take = takes[t];
                    take.out[at * take.outStep] =
                        take.in == nullptr        ? 0.0f
                        : take.zeroedColumn >= 0 ? exportZeroedValue(data_, row, take.zeroedColumn, row[take.zeroedColumn], diadem_)
                                                  : take.in[at * take.inStep];
                }
            }
            return;
        }
        for (int start = from; start < to; start += ChunkRows) {
            const int end = std::min(to, start + ChunkRows);
            for (int t = 0; t < count; ++t) {
                const Take take = takes[t];
                if (take.in == nullptr) {
                    for (int i = start; i < end; ++i)
                        take.out[static_cast<std::size_t>(i) * take.outStep] = 0.0f;
                } else if (take.zeroedColumn >= 0) {
                    for (int i = start; i < end; ++i) {
                        const float* row = samples + static_cast<std::size_t>(i) * stride;
                        take.out[static_cast<std::size_t>(i) * take.outStep] =
                            exportZeroedValue(data_, row, take.zeroedColumn, row[take.zeroedColumn], diadem_);
                    }
                } else {
                    for (int i = start; i < end; ++i)
                        take.out[static_cast<std::size_t>(i) * take.outStep] =
                            take.in[static_cast<std::size_t>(i) * take.inStep];
                }
            }
        }
    });
}

ExportValues::Take ExportValues::fromData(int c, float* out, std::size_t outStep) const
{
    const bool zeroed = zeroed_[static_cast<std::size_t>(c)] != 0;
    return {data_.samples.data() + c, static_cast<std::size_t>(columns_), out, outStep, zeroed ? c : -1};
}

void ExportValues::filterGroup(int first, int maxChannels)
{
    // Whole blocks of columns from `first` on, as many as bring no more than
    // maxChannels filtered columns (one block at least).
    std::vector<int> group;
    int end = first;
    while (end < columns_) {
        const int blockEnd = std::min(columns_, end + BlockColumns);
        int adds = 0;
        for (int c = end; c < blockEnd; ++c)
            adds += filtered_[static_cast<std::size_t>(c)];
        if (!group.empty() && static_cast<int>(group.size()) + adds > maxChannels)
            break;
        for (int c = end; c < blockEnd; ++c)
            if (filtered_[static_cast<std::size_t>(c)])
                group.push_back(c);
        end = blockEnd;
    }
    std::fill(laneOfColumn_.begin(), laneOfColumn_.end(), Lane{});
    groupFirst_ = first;
    groupEnd_ = end;
    const int channels = static_cast<int>(group.size());
    if (channels == 0)
        return;
    ThreadPool* pool = workers();
    const int width = filterLaneWidth(channels, pool ? static_cast<int>(pool->size()) : 1);
    const int lanes = (channels + width - 1) / width * width;
    float* const scratch = workspace_.laneValues(laneRows(rows_) * static_cast<std::size_t>(lanes));
    std::vector<Take> takes;
    for (int k = 0; k < lanes; ++k) {
        float* lane = laneOf(scratch, rows_, width, k);
        // Lanes past the channels filter zeros; no result comes from them.
        takes.push_back(k < channels ? fromData(group[static_cast<std::size_t>(k)], lane, static_cast<std::size_t>(width))
                                     : Take{nullptr, 0, lane, static_cast<std::size_t>(width), -1});
        if (k < channels)
            laneOfColumn_[static_cast<std::size_t>(group[static_cast<std::size_t>(k)])] = {lane, width};
    }
    copy(takes.data(), static_cast<int>(takes.size()));
    const int blocks = lanes / width;
    const std::size_t blockValues = laneRows(rows_) * static_cast<std::size_t>(width);
    const float period = static_cast<float>(data_.samplePeriodMs);
    forTasks(pool, blocks, [&](int b) {
        ButfiltLanes(scratch + blockValues * static_cast<std::size_t>(b), width, filterClass_, rows_, period);
    });
}

void ExportValues::prepareRows()
{
    if (filteredColumns_.empty() || rowsPrepared_)
        return;
    // Every filtered column at once: the rows are read back in order.
    filterGroup(0, columns_);
    rowsPrepared_ = true;
}

const float* ExportValues::row(std::size_t i, float* scratch) const
{
    const float* own = data_.samples.data() + i * static_cast<std::size_t>(columns_);
    if (direct_)
        return own;
    std::memcpy(scratch, own, sizeof(float) * static_cast<std::size_t>(columns_));
    for (int c : zeroedOnly_)
        scratch[c] = exportZeroedValue(data_, own, c, own[c], diadem_);
    for (int c : filteredColumns_) {
        const Lane& lane = laneOfColumn_[static_cast<std::size_t>(c)];
        scratch[c] = lane.base[i * static_cast<std::size_t>(lane.width)];
    }
    return scratch;
}

const float* ExportValues::columnBlock(int first, int count)
{
    count = std::clamp(std::min(count, columns_ - first), 0, BlockColumns);
    const std::size_t n = static_cast<std::size_t>(rows_);
    float* const block = workspace_.exportBlock(n * BlockColumns);
    // The filtered columns come from the group of them filtered together, the
    // next group filtered when the block reaches past this one.
    for (int c = first; c < first + count; ++c)
        if (filtered_[static_cast<std::size_t>(c)] && (c < groupFirst_ || c >= groupEnd_)) {
            filterGroup(first, GroupChannels);
            break;
        }
    Take takes[BlockColumns];
    for (int k = 0; k < count; ++k) {
        const int c = first + k;
        float* out = block + static_cast<std::size_t>(k) * n;
        const Lane& lane = laneOfColumn_[static_cast<std::size_t>(c)];
        takes[k] = filtered_[static_cast<std::size_t>(c)] ? Take{lane.base, static_cast<std::size_t>(lane.width), out, 1, -1}
                                                         : fromData(c, out, 1);
    }
    copy(takes, count);
    return block;
}

}  // namespace torvan
