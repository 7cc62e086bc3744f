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
    // Plain copies of neighbouring columns to neighbouring places are one run of
    // values in each row.
    struct Run {
        Take take;
        int length;
    };
    std::vector<Run> runs;
    for (int t = 0; t < count;) {
        const Take& take = takes[t];
        int length = 1;
        while (take.in != nullptr && take.zeroedColumn < 0 && t + length < count) {
            const Take& next = takes[t + length];
            if (next.in != take.in + length || next.inStep != take.inStep || next.out != take.out + length ||
                next.outStep != take.outStep || next.zeroedColumn >= 0)
                break;
            ++length;
        }
        runs.push_back({take, length});
        t += length;
    }
    // Row after row (into lanes), every copy of a row while the row is at hand.
    forRanges(workers(), rows_, [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            const float* row = samples + at * stride;
            for (const Run& run : runs) {
                const Take& take = run.take;
                float* const out = take.out + at * take.outStep;
                if (take.in == nullptr) {
                    *out = 0.0f;
                    continue;
                }
                if (take.zeroedColumn >= 0) {
                    *out = exportZeroedValue(data_, row, take.zeroedColumn, row[take.zeroedColumn], diadem_);
                    continue;
                }
                const float* const in = take.in + at * take.inStep;
                // The widths of lane shares as copies of known size, without a call.
                if (run.length == 4)
                    std::copy_n(in, 4, out);
                else if (run.length == 8)
                    std::copy_n(in, 8, out);
                else if (run.length == 16)
                    std::copy_n(in, 16, out);
                else
                    std::copy_n(in, run.length, out);
            }
        }
    });
}

ExportValues::Take ExportValues::fromData(int c, float* out, std::size_t outStep) const
{
    const bool zeroed = zeroed_[static_cast<std::size_t>(c)] != 0;
    return {data_.samples.data() + c, static_cast<std::size_t>(columns_), out, outStep, zeroed ? c : -1};
}

void ExportValues::filterRows()
{
    const int channels = static_cast<int>(filteredColumns_.size());
    ThreadPool* pool = workers();
    const int width = filterLaneWidth(channels, pool ? static_cast<int>(pool->size()) : 1);
    const int lanes = (channels + width - 1) / width * width;
    float* const scratch = workspace_.laneValues(laneRows(rows_) * static_cast<std::size_t>(lanes));
    std::vector<Take> takes;
    for (int k = 0; k < lanes; ++k) {
        float* lane = laneOf(scratch, rows_, width, k);
        // Lanes past the channels filter zeros; no result comes from them.
        if (k < channels) {
            const int c = filteredColumns_[static_cast<std::size_t>(k)];
            takes.push_back(fromData(c, lane, static_cast<std::size_t>(width)));
            laneOfColumn_[static_cast<std::size_t>(c)] = {lane, width};
        } else {
            takes.push_back(Take{nullptr, 0, lane, static_cast<std::size_t>(width), -1});
        }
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
    filterRows();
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

float* ExportValues::preparedLane(int j) const
{
    const std::size_t width = static_cast<std::size_t>(preparedWidth_);
    return preparedLanes_ + laneRows(rows_) * width * (static_cast<std::size_t>(j) / width) +
           static_cast<std::size_t>(FilterPadding) * width + static_cast<std::size_t>(j) % width;
}

void ExportValues::prepareBlocks(int first)
{
    ThreadPool* pool = workers();
    const int threads = pool ? static_cast<int>(pool->size()) : 1;
    constexpr int lanes = GroupBlocks * BlockColumns;
    const int end = std::min(columns_, first + lanes);
    // On one thread all the lanes side by side in one loop; on more, a half or a
    // quarter of them to each of as many threads, each share in memory of its own
    // (shares in the same rows' cache lines would take them from one another at
    // every step).
    const int shares = threads >= 4 ? 4 : threads >= 2 ? 2 : 1;
    preparedLanes_ = workspace_.laneValues(laneRows(rows_) * static_cast<std::size_t>(lanes));
    preparedCount_ = lanes;
    preparedWidth_ = lanes / shares;
    preparedFirst_ = first;
    preparedEnd_ = end;

    // Column first + j is lane j; lanes past the last column hold zeros.
    const std::size_t step = static_cast<std::size_t>(preparedWidth_);
    std::vector<Take> takes;
    bool keep[lanes];
    bool filtering = false;
    for (int j = 0; j < lanes; ++j) {
        const int c = first + j;
        const bool filtered = c < end && filtered_[static_cast<std::size_t>(c)];
        keep[j] = !filtered;
        filtering = filtering || filtered;
        takes.push_back(c < end ? fromData(c, preparedLane(j), step) : Take{nullptr, 0, preparedLane(j), step, -1});
    }
    copy(takes.data(), static_cast<int>(takes.size()));
    if (!filtering)
        return;
    const float period = static_cast<float>(data_.samplePeriodMs);
    forTasks(pool, shares, [&](int t) {
        const int j = t * preparedWidth_;
        const LaneBlock share{preparedLane(j) - FilterPadding * step, step, 0, keep + j};
        ButfiltLaneBlock(share, preparedWidth_, filterClass_, rows_, period);
    });
}

namespace {

// `count` values of eight lanes, lane k's value i at in[k][i * step], into
// eight columns `n` values apart.
void laneColumns(const float* const* in, std::size_t step, std::size_t count, std::size_t n, float* out)
{
    static_assert(ExportValues::BlockColumns == 8);
    const float* const i0 = in[0];
    const float* const i1 = in[1];
    const float* const i2 = in[2];
    const float* const i3 = in[3];
    const float* const i4 = in[4];
    const float* const i5 = in[5];
    const float* const i6 = in[6];
    const float* const i7 = in[7];
    float* __restrict o0 = out;
    float* __restrict o1 = out + n;
    float* __restrict o2 = out + 2 * n;
    float* __restrict o3 = out + 3 * n;
    float* __restrict o4 = out + 4 * n;
    float* __restrict o5 = out + 5 * n;
    float* __restrict o6 = out + 6 * n;
    float* __restrict o7 = out + 7 * n;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i * step;
        o0[i] = i0[at];
        o1[i] = i1[at];
        o2[i] = i2[at];
        o3[i] = i3[at];
        o4[i] = i4[at];
        o5[i] = i5[at];
        o6[i] = i6[at];
        o7[i] = i7[at];
    }
}

}  // namespace

const float* ExportValues::columnBlock(int first, int count)
{
    count = std::clamp(std::min(count, columns_ - first), 0, BlockColumns);
    // A block the lanes hold whole, eight lanes from its first.
    if (preparedLanes_ == nullptr || first < preparedFirst_ || first + count > preparedEnd_ ||
        first - preparedFirst_ + BlockColumns > preparedCount_)
        prepareBlocks(first);
    const std::size_t n = static_cast<std::size_t>(rows_);
    // The lanes past the last column hold zeros: a short block takes all eight.
    float* const block = workspace_.exportBlock(n * BlockColumns);
    const float* lanes[BlockColumns];
    for (int k = 0; k < BlockColumns; ++k)
        lanes[k] = preparedLane(first - preparedFirst_ + k);
    const std::size_t step = static_cast<std::size_t>(preparedWidth_);
    forRanges(workers(), rows_, [&](int from, int to) {
        const std::size_t at = static_cast<std::size_t>(from);
        const float* in[BlockColumns];
        for (int k = 0; k < BlockColumns; ++k)
            in[k] = lanes[k] + at * step;
        laneColumns(in, step, static_cast<std::size_t>(to - from), n, block + at);
    });
    return block;
}

}  // namespace torvan
