// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/DerivedKernels.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "processing/Butfilt.h"
#include "processing/DerivedColumns.h"
#include "processing/IRTraccCalcs.h"
#include "processing/LengthCalcs.h"
#include "processing/SegmentWalk.h"
#include "processing/ThreadPool.h"

namespace torvan::derived {

void ribGeometries(const DataSet& record, RibGeometry (&ribs)[Ribs])
{
    const RibConstants& k = ribConstants(record.deviceType);
    for (int p = 0; p < Ribs; ++p) {
        RibGeometry& g = ribs[p];
        g.xColumn = 9 * p + 4;  // the middle LED, 3p + 1
        g.uColumn = columns::FirstIrTraccUncorrected + p;
        g.cColumn = columns::FirstIrTraccCorrected + p;
        g.x0 = record.channelOffsets[g.xColumn];
        g.y0 = record.channelOffsets[g.xColumn + 1];
        g.z0 = record.channelOffsets[g.xColumn + 2];
        g.d = k.irTraccB[p] - g.y0 - k.irTraccA[p];
        g.absD = std::fabs(g.d);
        // The WorldSID 5th shoulder has no X-corrected value.
        g.corrected = record.profile().shoulderCorrected || p != 0;
    }
}

void redoRib(DataSet& record, const RibGeometry& g)
{
    const std::size_t rows = static_cast<std::size_t>(record.sampleCount);
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    for (std::size_t i = 0; i < rows; ++i) {
        samples[i * stride + g.uColumn] = 0.0f;
        samples[i * stride + g.cColumn] = 0.0f;
    }
    ErrorRunTable table;
    BuildErrorCodeTable(record, table, g.xColumn);
    walkSegments(
        table, record.sampleCount,
        [&](int from, int to) {
            for (int i = from; i < to; ++i)
                deflectionRow(samples + static_cast<std::size_t>(i) * stride, g);
        },
        [&](int from, int to, int code) {
            for (int i = from; i < to; ++i) {
                float* row = samples + static_cast<std::size_t>(i) * stride;
                row[g.uColumn] = static_cast<float>(code);
                row[g.cColumn] = static_cast<float>(code);
            }
        });
}

void ledGeometries(const DataSet& record, LedGeometry (&leds)[Leds])
{
    const double s = lengthChangeSide(record.directionLabel);
    const RibConstants& constants = ribConstants(record.deviceType);
    for (int r = 0; r < Leds; ++r) {
        LedGeometry& g = leds[r];
        g.xColumn = 3 * r + 1;
        g.outColumn = columns::FirstLengthChange + r;
        g.shift = constants.lengthShiftK[r / 3] * s;
        const double x0 = record.channelOffsets[g.xColumn] - g.shift;
        const double y0 = record.channelOffsets[g.xColumn + 1];
        g.l0 = std::sqrt(x0 * x0 + y0 * y0);
    }
}

void lengthChangeOfLed(DataSet& record, const LedGeometry& g, const ErrorRunTable& table, Workspace& workspace)
{
    const int n = record.sampleCount;
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    float* const a = workspace.traceA.data();
    float* const b = workspace.traceB.data();
    std::vector<double>& filterWork = workspace.filterWork;
    for (int i = 0; i < n; ++i) {
        const float* row = samples + static_cast<std::size_t>(i) * stride;
        a[i] = static_cast<float>(row[g.xColumn] - g.shift);
        b[i] = row[g.xColumn + 1];
    }
    const SegmentWalkResult walked = walkSegments(
        table, n,
        [&](int from, int to) {
            Butfilt(a + from, LengthCfc, to - from, LengthPeriodMs, filterWork);
            Butfilt(b + from, LengthCfc, to - from, LengthPeriodMs, filterWork);
            for (int i = from; i < to; ++i)
                a[i] = lengthChange(g, a[i], b[i]);
        },
        [&](int from, int to, int code) {
            std::fill(a + from, a + to, static_cast<float>(code));
            std::fill(b + from, b + to, static_cast<float>(code));
        });
    // Rows past the tenth bad run were never classified; they hold shifted
    // coordinates, not a length change, so they stay 0 as the IR-TRACC columns do.
    std::fill(a + walked.reachedRow, a + n, 0.0f);
    for (int i = 0; i < n; ++i)
        samples[static_cast<std::size_t>(i) * stride + g.outColumn] = a[i];
}

void redoLeds(DataSet& record, const LedGeometry (&leds)[Leds], std::uint32_t marked, Workspace& workspace)
{
    // The traces are sized only when an LED needs them (the callers keep n
    // within what they hold).
    if (marked == 0 || !workspace.sizeTraces(static_cast<std::size_t>(std::max(record.sampleCount, 0))))
        return;
    for (int r = 0; r < Leds; ++r) {
        if (!(marked & (1u << r)))
            continue;
        ErrorRunTable table;
        BuildErrorCodeTable(record, table, leds[r].xColumn);
        if (!badThroughout(table))
            lengthChangeOfLed(record, leds[r], table, workspace);
    }
}

std::uint32_t writeDerivedColumns(DataSet& record, const LedGeometry (&leds)[Leds], const RibGeometry* ribs,
                                  unsigned* markedRibs, ThreadPool* pool)
{
    const int n = record.sampleCount;
    if (markedRibs)
        *markedRibs = 0;
    if (n < 1)
        return 0;
    const int width = filterLaneWidth(2 * Leds, pool ? static_cast<int>(pool->size()) : 1);
    const int ledsPerBlock = width / 2;
    const int blocks = (Leds + ledsPerBlock - 1) / ledsPerBlock;
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    std::vector<StretchFilter> filters;
    for (int b = 0; b < blocks; ++b)
        filters.emplace_back(width, LengthCfc, n, LengthPeriodMs);
    const int stretches = filters.front().stretches();

    // The rows are read and written a group at a time, in order, for every LED
    // at once (memory far apart costs most when it is read a little here and a
    // little there), and the blocks of LEDs filter a group's traces in buffers of
    // their own: lane 2k of block b is LED b * ledsPerBlock + k's shifted X, lane
    // 2k + 1 its Y. Reading the rows of the next groups, filtering one and
    // writing the rows of the one before go side by side, in a ring of buffers
    // (small groups in four buffers keep the filters fed from the start, in two
    // thirds of the memory of three buffers of groups twice the size).
    constexpr int GroupStretches = 8;
    constexpr int Buffers = 4;
    constexpr int GroupRows = GroupStretches * StretchRows;
    constexpr int ChunkRows = 1024;  // rows of one task reading or writing a group
    const int groups = (stretches + GroupStretches - 1) / GroupStretches;
    const std::size_t blockValues = static_cast<std::size_t>(GroupRows) * width;
    // Not zeroed: every lane of every row a filter reads is gathered first, and
    // the pages are first touched by the tasks that gather, side by side,
    // rather than by one thread before them.
    std::unique_ptr<float[]> buffers[Buffers];
    for (std::unique_ptr<float[]>& b : buffers)
        b = std::make_unique_for_overwrite<float[]>(blockValues * blocks);
    // The last block's lanes past the last LED (when 18 LEDs do not fill it).
    const int lastBlockFirstUnused = 2 * (Leds - (blocks - 1) * ledsPerBlock);
    std::size_t traceOf[Leds];  // LED r's X in a buffer's first row
    for (int r = 0; r < Leds; ++r)
        traceOf[r] = blockValues * static_cast<std::size_t>(r / ledsPerBlock) + 2 * static_cast<std::size_t>(r % ledsPerBlock);
    auto groupRows = [&](int g, int& first, int& end) {
        first = g * GroupRows;
        end = std::min(n, first + GroupRows);
    };

    std::atomic<std::uint32_t> markedLeds{0};
    std::atomic<unsigned> ribsMarked{0};
    // Rows [from, to) of a group starting at row `first` into a buffer's lanes.
    // The markers are looked for on the way forward; the way back has them. The
    // IR-TRACC columns (for the caller that asks) need no filter: they are
    // written on the way forward too, while the row is at hand.
    auto gather = [&](float* buffer, int first, int from, int to, bool lookForMarkers) {
        std::uint32_t found = 0;
        unsigned foundRibs = 0;
        for (int i = from; i < to; ++i) {
            float* const row = samples + static_cast<std::size_t>(i) * stride;
            float* const at = buffer + static_cast<std::size_t>(i - first) * width;
            for (int r = 0; r < Leds; ++r) {
                at[traceOf[r]] = static_cast<float>(row[leds[r].xColumn] - leds[r].shift);
                at[traceOf[r] + 1] = row[leds[r].xColumn + 1];
            }
            float* const unused = at + blockValues * static_cast<std::size_t>(blocks - 1);
            std::fill(unused + lastBlockFirstUnused, unused + width, 0.0f);
            if (lookForMarkers) {
                found |= markedLedsOfRow(row, leds);
                if (ribs)
                    foundRibs |= irTraccRow(row, *reinterpret_cast<const RibGeometry(*)[Ribs]>(ribs));
            }
        }
        markedLeds.fetch_or(found, std::memory_order_relaxed);
        ribsMarked.fetch_or(foundRibs, std::memory_order_relaxed);
    };
    // The filtered traces into the length change columns. Only after every row
    // has been gathered once, so that the marked LEDs are all known.
    auto take = [&](const float* buffer, int first, int from, int to) {
        const std::uint32_t marked = markedLeds.load(std::memory_order_relaxed);
        for (int i = from; i < to; ++i) {
            float* row = samples + static_cast<std::size_t>(i) * stride;
            const float* const at = buffer + static_cast<std::size_t>(i - first) * width;
            for (int r = 0; r < Leds; ++r)
                row[leds[r].outColumn] =
                    marked & (1u << r) ? 0.0f : lengthChange(leds[r], at[traceOf[r]], at[traceOf[r] + 1]);
        }
    };
    // The work as a sequence of steps: step u < groups goes forwards through
    // group u, the steps after it backwards from the last group to group 0. A
    // step's rows are gathered into the buffer of its group (the group's number
    // modulo the buffers) in chunks, then each block's filter goes through them,
    // and on the way back the chunks are taken into the rows. The forward pass
    // leaves the buffers as gathered, so the last groups, which turn back before
    // their buffers are wanted again, are not read again on the way back. A
    // block's filter takes the steps in order, and a buffer is gathered into
    // again only once the step before that used it is through. Rather than all
    // threads finishing one round before the next begins (one thread held up by
    // the machine holding up all), each thread takes whatever is ready: a filter
    // first (their steps are the longest path), then the earliest chunk to take
    // or to gather. The numbers are those of any order that keeps these rules.
    const int steps = 2 * groups;
    auto groupOf = [&](int u) { return u < groups ? u : steps - 1 - u; };
    auto chunksOf = [&](int u) {
        int first = 0, end = 0;
        groupRows(groupOf(u), first, end);
        return (end - first + ChunkRows - 1) / ChunkRows;
    };
    struct StepState {
        int gatherHanded = 0, gathered = 0;
        int filtered = 0;  // blocks through the step
        int takeHanded = 0, taken = 0;
    };
    std::vector<StepState> state(static_cast<std::size_t>(steps));
    for (int u = groups; u < std::min(steps, groups + Buffers); ++u)
        state[static_cast<std::size_t>(u)].gatherHanded = state[static_cast<std::size_t>(u)].gathered = chunksOf(u);
    auto bufferOf = [&](int u) { return buffers[groupOf(u) % Buffers].get(); };
    std::vector<int> nextStep(static_cast<std::size_t>(blocks), 0);
    std::vector<char> held(static_cast<std::size_t>(blocks), 0);
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<unsigned> completions{0};  // changed under the lock, read without it while looking
    int stepsThrough = 0;  // the steps wholly done, from step 0
    auto through = [&](int u) {
        const StepState& st = state[static_cast<std::size_t>(u)];
        return u < groups ? st.filtered == blocks : st.taken == chunksOf(u);
    };
    enum class Kind { None, Filter, Take, Gather, Finished };
    struct Job {
        Kind kind = Kind::None;
        int step = 0, item = 0;
    };
    // Under the lock: the next thing to do.
    auto pick = [&]() {
        Job job;
        while (stepsThrough < steps && through(stepsThrough))
            ++stepsThrough;
        if (stepsThrough == steps) {
            job.kind = Kind::Finished;
            return job;
        }
        int behind = -1;
        for (int b = 0; b < blocks; ++b) {
            const int u = nextStep[static_cast<std::size_t>(b)];
            if (held[static_cast<std::size_t>(b)] || u >= steps ||
                state[static_cast<std::size_t>(u)].gathered < chunksOf(u))
                continue;
            if (behind < 0 || u < nextStep[static_cast<std::size_t>(behind)])
                behind = b;
        }
        if (behind >= 0) {
            job = {Kind::Filter, nextStep[static_cast<std::size_t>(behind)], behind};
            held[static_cast<std::size_t>(behind)] = 1;
            return job;
        }
        // Steps from stepsThrough on, as many as there are buffers, are the ones
        // whose buffers are in use. Gathering comes before taking: the filters
        // wait for the one, only a later gathering for the other.
        for (int u = stepsThrough; u < std::min(steps, stepsThrough + Buffers); ++u) {
            StepState& st = state[static_cast<std::size_t>(u)];
            if (st.gatherHanded < chunksOf(u)) {
                job = {Kind::Gather, u, st.gatherHanded++};
                return job;
            }
        }
        for (int u = stepsThrough; u < std::min(steps, stepsThrough + Buffers); ++u) {
            StepState& st = state[static_cast<std::size_t>(u)];
            if (u >= groups && st.filtered == blocks && st.takeHanded < chunksOf(u)) {
                job = {Kind::Take, u, st.takeHanded++};
                return job;
            }
        }
        return job;
    };
    // Block b's filter through the stretches of step u's group, forwards or
    // backwards. On the way back the filter asks for the last stretch of the
    // group after in the steps too (the one before in the rows), which it can
    // have if that step is gathered already.
    auto filterGroup = [&](int u, int b) {
        const int g = groupOf(u);
        const int groupFirst = g * GroupRows;
        const int firstStretch = g * GroupStretches;
        const int endStretch = std::min(stretches, firstStretch + GroupStretches);
        auto lanesOf = [&](int step) { return bufferOf(step) + blockValues * static_cast<std::size_t>(b); };
        float* const lanes = lanesOf(u);
        auto rowsOf = [&](int from, int to, float* out) {
            const float* in = nullptr;
            if (from < groupFirst) {
                std::lock_guard<std::mutex> guard(lock);
                if (state[static_cast<std::size_t>(u + 1)].gathered < chunksOf(u + 1))
                    return false;
                in = lanesOf(u + 1) + static_cast<std::size_t>(from - (groupFirst - GroupRows)) * width;
            } else {
                in = lanes + static_cast<std::size_t>(from - groupFirst) * width;
            }
            std::copy(in, in + static_cast<std::size_t>(to - from) * width, out);
            return true;
        };
        StretchFilter& filter = filters[static_cast<std::size_t>(b)];
        if (u < groups) {
            for (int s = firstStretch; s < endStretch; ++s)
                filter.forward(s, rowsOf);
            return;
        }
        auto keep = [&](int from, int to, const float* values) {
            std::copy(values, values + static_cast<std::size_t>(to - from) * width,
                      lanes + static_cast<std::size_t>(from - groupFirst) * width);
        };
        for (int s = endStretch - 1; s >= firstStretch; --s)
            filter.backward(s, rowsOf, keep);
    };

    auto work = [&](int) {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            const Job job = pick();
            if (job.kind == Kind::Finished)
                break;
            if (job.kind == Kind::None) {
                // Something is done every few microseconds: look for a moment
                // before sleeping, for waking a thread costs more than that.
                const unsigned seen = completions.load(std::memory_order_relaxed);
                guard.unlock();
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
                while (completions.load(std::memory_order_relaxed) == seen && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                guard.lock();
                changed.wait(guard, [&] { return completions.load(std::memory_order_relaxed) != seen; });
                continue;
            }
            guard.unlock();
            float* const buffer = bufferOf(job.step);
            const int g = groupOf(job.step);
            int first = 0, end = 0;
            groupRows(g, first, end);
            const int from = first + job.item * ChunkRows;
            const int to = std::min(end, from + ChunkRows);
            if (job.kind == Kind::Filter)
                filterGroup(job.step, job.item);
            else if (job.kind == Kind::Take)
                take(buffer, first, from, to);
            else
                gather(buffer, first, from, to, job.step < groups);
            guard.lock();
            StepState& st = state[static_cast<std::size_t>(job.step)];
            if (job.kind == Kind::Filter) {
                ++st.filtered;
                ++nextStep[static_cast<std::size_t>(job.item)];
                held[static_cast<std::size_t>(job.item)] = 0;
            } else if (job.kind == Kind::Take) {
                ++st.taken;
            } else {
                ++st.gathered;
            }
            completions.fetch_add(1, std::memory_order_relaxed);
            changed.notify_all();
        }
        completions.fetch_add(1, std::memory_order_relaxed);
        changed.notify_all();
    };
    forTasks(pool, pool ? static_cast<int>(pool->size()) : 1, work);
    if (markedRibs)
        *markedRibs = ribsMarked.load();
    return markedLeds.load();
}

}  // namespace torvan::derived
