// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ButfiltLanes.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "processing/Butfilt.h"
#include "processing/DataSet.h"
#include "processing/LaneRecurrence.h"

namespace torvan {

// What a StretchFilter of one width does.
class StretchPasses {
public:
    virtual ~StretchPasses() = default;
    virtual void forward(int s, const LaneGather& gather) = 0;
    virtual void backward(int s, const LaneGather& gather, const LaneTake& take) = 0;
};

namespace {

// The passes of Butfilt with every step done for W lanes side by side (the lane
// count fixed at compile time so that the lane loop is vectorised), in rows that
// may be wider than the lanes, the lanes marked in `keep` carried through.
template <int W>
void filterLaneBlock(const LaneBlock& block, const FilterCoefficients& c, int n)
{
    float* const w = block.rows + block.first;
    auto row = [&](std::size_t i) { return w + i * block.stride; };
    std::uint32_t keep[W];
    bool keeping = false;
    for (int j = 0; j < W; ++j) {
        keep[j] = block.keep && block.keep[block.first + j] ? ~0u : 0u;
        keeping = keeping || keep[j] != 0;
    }
    auto step = [&](LaneRecurrence<W>& r, std::size_t i) {
        if (keeping)
            r.stepKeeping(c, row(i), keep);
        else
            r.step(c, row(i));
    };
    const float* first = row(FilterPadding);
    const float* lastValue = row(static_cast<std::size_t>(FilterPadding) + n - 1);
    for (int i = 0; i < FilterPadding; ++i) {
        std::copy(first, first + W, row(static_cast<std::size_t>(i)));
        std::copy(lastValue, lastValue + W, row(static_cast<std::size_t>(FilterPadding) + n + i));
    }
    const std::size_t last = laneRows(n) - 1;
    LaneRecurrence<W> r;
    // Forward pass: rows 0 and 1 stay; each row from 2 on is replaced.
    r.start(row(0), row(1));
    for (std::size_t i = 2; i <= last; ++i)
        step(r, i);
    // Backward pass: the last two rows stay; it ends at the first value, for the
    // padding before it changes nothing after it.
    r.start(row(last), row(last - 1));
    for (std::size_t i = last - 2; i >= static_cast<std::size_t>(FilterPadding); --i)
        step(r, i);
}

// StretchFilter for W lanes. The forward pass runs once to keep its state at
// the start of every stretch, and again stretch by stretch, from the last one
// back, before the backward pass goes through it; the padding rows are the
// first and last value as in ButfiltLanes, those before the first value never
// stored (the backward pass has no use for them). Each recurrence waits on its
// own last output, so the forward pass again through the stretch before runs in
// the same loop as the backward pass through this one, the two side by side,
// wherever that stretch's rows can be had by then.
template <int W>
class StretchPassesOf final : public StretchPasses {
public:
    StretchPassesOf(const FilterCoefficients& c, int n)
        : c_(c), n_(n), stretches_((n + StretchRows - 1) / StretchRows),
          rows_(static_cast<std::size_t>(StretchRows) * W), before_(static_cast<std::size_t>(StretchRows) * W),
          tail_(static_cast<std::size_t>(FilterPadding) * W), kept_(static_cast<std::size_t>(stretches_))
    {
    }

    void forward(int s, const LaneGather& gather) override
    {
        const int count = rowsOf(s);
        gather(s * StretchRows, s * StretchRows + count, rows_.data());
        if (s == 0) {
            float edge[W];
            std::copy(rows_.data(), rows_.data() + W, edge);
            forward_.start(edge, edge);
            for (int i = 2; i < FilterPadding; ++i) {
                float padding[W];
                std::copy(edge, edge + W, padding);
                forward_.step(c_, padding);
            }
        }
        kept_[static_cast<std::size_t>(s)] = forward_;
        float last[W] = {};
        std::copy(row(rows_, count - 1), row(rows_, count - 1) + W, last);
        for (int i = 0; i < count; ++i)
            forward_.step(c_, row(rows_, i));
        // The last stretch's rows stay as the forward pass left them, for the
        // backward pass to start from.
        ready_ = s;
        if (s + 1 < stretches_)
            return;
        for (int i = 0; i < FilterPadding; ++i) {
            float* padding = tail_.data() + static_cast<std::size_t>(i) * W;
            std::copy(last, last + W, padding);
            forward_.step(c_, padding);
        }
        backward_.start(tail_.data() + static_cast<std::size_t>(FilterPadding - 1) * W,
                        tail_.data() + static_cast<std::size_t>(FilterPadding - 2) * W);
        for (int i = FilterPadding - 3; i >= 0; --i)
            backward_.step(c_, tail_.data() + static_cast<std::size_t>(i) * W);
    }

    void backward(int s, const LaneGather& gather, const LaneTake& take) override
    {
        const int count = rowsOf(s);
        if (ready_ != s) {
            gather(s * StretchRows, s * StretchRows + count, rows_.data());
            LaneRecurrence<W> again = kept_[static_cast<std::size_t>(s)];
            for (int i = 0; i < count; ++i)
                again.step(c_, row(rows_, i));
        }
        LaneRecurrence<W> back = backward_;
        int i = count - 1;
        const bool beside = s > 0 && gather((s - 1) * StretchRows, s * StretchRows, before_.data());
        if (beside) {
            // Every stretch but the last is whole, so the one before is at least
            // as long as this one.
            LaneRecurrence<W> again = kept_[static_cast<std::size_t>(s - 1)];
            int j = 0;
            for (; i >= 0; --i, ++j) {
                back.step(c_, row(rows_, i));
                again.step(c_, row(before_, j));
            }
            for (; j < StretchRows; ++j)
                again.step(c_, row(before_, j));
        }
        for (; i >= 0; --i)
            back.step(c_, row(rows_, i));
        backward_ = back;
        take(s * StretchRows, s * StretchRows + count, rows_.data());
        ready_ = -1;
        if (beside) {
            rows_.swap(before_);
            ready_ = s - 1;
        }
    }

private:
    static float* row(std::vector<float>& rows, int i) { return rows.data() + static_cast<std::size_t>(i) * W; }
    int rowsOf(int s) const { return std::min(n_, (s + 1) * StretchRows) - s * StretchRows; }

    FilterCoefficients c_;
    int n_;
    int stretches_;
    std::vector<float> rows_;
    std::vector<float> before_;  // on the way back, the stretch before the one in rows_
    std::vector<float> tail_;    // the padding rows after the last value
    std::vector<LaneRecurrence<W>> kept_;
    LaneRecurrence<W> forward_{};
    LaneRecurrence<W> backward_{};
    int ready_ = -1;  // the stretch whose rows_ hold the forward pass's values
};

}  // namespace

int filterLaneWidth(int channels, int threads)
{
    // The narrowest width that needs no more blocks than there are threads: a
    // block's time is bound by the latency of its recurrence, which four lanes
    // already fill, so narrower blocks on more threads end sooner. With fewer than
    // 4 channels the one block is partly padding. When even the widest blocks
    // outnumber the threads, the widest: the cost per lane falls with the width
    // (to about a tenth of one channel alone from 12 lanes on), and fewer blocks
    // mean fewer rounds.
    for (int width : FilterLaneWidths)
        if ((channels + width - 1) / width <= std::max(threads, 1))
            return width;
    return FilterLaneWidths[std::size(FilterLaneWidths) - 1];
}

bool ButfiltLanes(float* lanes, int width, int cfc, int n, float periodMs)
{
    return ButfiltLaneBlock(LaneBlock{lanes, static_cast<std::size_t>(width > 0 ? width : 0), 0, nullptr}, width, cfc,
                            n, periodMs);
}

bool ButfiltLaneBlock(const LaneBlock& block, int width, int cfc, int n, float periodMs)
{
    if (n < 1 || static_cast<std::size_t>(n) > limits::FilterValues)
        return false;
    const FilterCoefficients c = designFilter(cfc, periodMs);
    switch (width) {
    case 4: filterLaneBlock<4>(block, c, n); return true;
    case 8: filterLaneBlock<8>(block, c, n); return true;
    case 12: filterLaneBlock<12>(block, c, n); return true;
    case 16: filterLaneBlock<16>(block, c, n); return true;
    case 20: filterLaneBlock<20>(block, c, n); return true;
    case 36: filterLaneBlock<36>(block, c, n); return true;
    default: return false;
    }
}

StretchFilter::StretchFilter(int width, int cfc, int n, float periodMs)
{
    if (n < 1 || static_cast<std::size_t>(n) > limits::FilterValues)
        return;
    const FilterCoefficients c = designFilter(cfc, periodMs);
    switch (width) {
    case 4: passes_ = std::make_unique<StretchPassesOf<4>>(c, n); break;
    case 8: passes_ = std::make_unique<StretchPassesOf<8>>(c, n); break;
    case 12: passes_ = std::make_unique<StretchPassesOf<12>>(c, n); break;
    case 16: passes_ = std::make_unique<StretchPassesOf<16>>(c, n); break;
    case 20: passes_ = std::make_unique<StretchPassesOf<20>>(c, n); break;
    case 36: passes_ = std::make_unique<StretchPassesOf<36>>(c, n); break;
    default: return;
    }
    stretches_ = (n + StretchRows - 1) / StretchRows;
}

StretchFilter::~StretchFilter() = default;
StretchFilter::StretchFilter(StretchFilter&&) noexcept = default;
StretchFilter& StretchFilter::operator=(StretchFilter&&) noexcept = default;

void StretchFilter::forward(int s, const LaneGather& gather) { passes_->forward(s, gather); }

void StretchFilter::backward(int s, const LaneGather& gather, const LaneTake& take)
{
    passes_->backward(s, gather, take);
}

}  // namespace torvan
