// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/TestSummary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "processing/ButfiltLanes.h"
#include "processing/DerivedColumns.h"
#include "processing/ThreadPool.h"
#include "processing/DataSet.h"
#include "processing/Zeroing.h"

namespace torvan {

namespace {

// Turns raw deflection columns into peaks, rates, VC and data quality figures. summarize validates
// the input, then runs in stages: each channel is bridged, offset and sign-turned, the channels
// are filtered together, and their results are taken from the filtered curves. The LEDs come last
// because their watched windows end at channel peaks. Within a stage each task writes only its own
// channels or LED, so tasks share no lock, and a stage must end before the next starts. A channel
// without a good sample keeps an empty compression, which the later stages skip.
double sampleTime(const SummaryInput& in, std::size_t i)
{
    return in.startTimeMs + static_cast<double>(i) * in.samplePeriodMs;
}

// A sample past the end of the flags counts as good, which is how an empty vector means no bad
// samples.
bool isBad(const std::vector<std::uint8_t>& bad, std::size_t i) { return i < bad.size() && bad[i] != 0; }

// Bad samples hold error codes, not positions: the filter and the difference
// must not see them, so each run is bridged by a straight line between the good
// samples around it (held level at either end). False when no sample is good.
bool bridgeBadRuns(std::vector<float>& v, const std::vector<std::uint8_t>& bad)
{
    const std::size_t n = v.size();
    bool anyGood = false;
    std::size_t i = 0;
    while (i < n) {
        if (!isBad(bad, i)) {
            anyGood = true;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && isBad(bad, j))
            ++j;
        // The run covers the whole series, so there is no good value to bridge from. This also
        // keeps v[j] below within bounds.
        if (i == 0 && j == n)
            return false;
        if (i == 0) {
            std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(j), v[j]);
        } else if (j == n) {
            std::fill(v.begin() + static_cast<std::ptrdiff_t>(i), v.end(), v[i - 1]);
        } else {
            const double a = v[i - 1], b = v[j];
            // The gap has one more step than bad samples. Two bad samples between 2 and 8 give 3
            // steps and become 4 and 6.
            const double steps = static_cast<double>(j - i + 1);
            for (std::size_t k = i; k < j; ++k)
                v[k] = static_cast<float>(a + (b - a) * static_cast<double>(k - i + 1) / steps);
        }
        i = j;
    }
    return anyGood;
}

// The pre-trigger average the zeroing uses: the mean of the first rows.
double preTriggerAverage(const std::vector<float>& v)
{
    // A series shorter than PreTriggerRows is averaged over what it has.
    const std::size_t rows = std::min<std::size_t>(v.size(), PreTriggerRows);
    double sum = 0.0;
    for (std::size_t i = 0; i < rows; ++i)
        sum += v[i];
    return rows > 0 ? sum / static_cast<double>(rows) : 0.0;
}

// Gives the first position when several values tie for the maximum. On an empty vector it returns
// 0, which is no valid index, so callers pass at least one value.
std::size_t argMax(const std::vector<float>& v)
{
    return static_cast<std::size_t>(std::max_element(v.begin(), v.end()) - v.begin());
}

// A channel made ready for the filter: its bad runs bridged, relative to its
// pre-trigger average (when there is one) and turned so that compression is positive.
ChannelSummary prepareChannel(const SummaryInput& in, const SummaryChannelInput& ch, bool relative)
{
    const std::size_t n = static_cast<std::size_t>(in.sampleCount);
    ChannelSummary c;
    c.name = ch.name;
    c.region = ch.region;

    std::size_t badCount = 0;
    for (std::size_t i = 0; i < n; ++i)
        badCount += isBad(ch.bad, i) ? 1 : 0;
    c.badPercent = 100.0 * static_cast<double>(badCount) / static_cast<double>(n);

    // Copies just the first n values; summarize has already refused channels that hold fewer.
    // Working on a copy leaves the input unchanged.
    std::vector<float> v(ch.values.begin(), ch.values.begin() + static_cast<std::ptrdiff_t>(n));
    if (!bridgeBadRuns(v, ch.bad)) {
        c.noGoodSample = true;
        return c;
    }
    // Taken after bridging, so error codes in the first rows cannot shift the average. Values that
    // are relative already get no second offset.
    const double offset = relative && !in.alreadyRelative ? preTriggerAverage(v) : 0.0;
    // With sign -1 and an average of 50 mm, a sample of 30 mm becomes -1 * (30 - 50) = 20 mm of
    // compression. The sign is applied even when no offset is.
    for (float& x : v)
        x = static_cast<float>(ch.compressionSign * (x - offset));
    c.compression = std::move(v);
    return c;
}

// Filters the channels' compressions together, several lanes at a time (a block
// of lanes per worker): the same numbers as one Butfilt per channel, in a
// fraction of the time.
void filterChannels(std::vector<ChannelSummary>& channels, int cfc, int n, double periodMs, ThreadPool* pool)
{
    // Pointers into the channels, so the filtered values land in place. The channels vector must
    // not be resized while they are in use.
    std::vector<std::vector<float>*> series;
    for (ChannelSummary& c : channels)
        if (!c.compression.empty())
            series.push_back(&c.compression);
    const int count = static_cast<int>(series.size());
    const int width = filterLaneWidth(count, pool ? static_cast<int>(pool->size()) : 1);
    // Rounds up: 10 series at width 4 make 3 blocks, the last using 2 lanes while its other two
    // stay zero.
    const int blocks = (count + width - 1) / width;
    const std::size_t w = static_cast<std::size_t>(width);
    forTasks(pool, blocks, [&](int b) {
        const int first = b * width;
        const int lanesUsed = std::min(width, count - first);
        // Samples are interleaved: one row per time step, one column per channel, with the data
        // starting FilterPadding rows down. Each block has its own buffer.
        std::vector<float> lanes(laneRows(n) * w, 0.0f);
        for (int c = 0; c < lanesUsed; ++c) {
            const std::vector<float>& v = *series[static_cast<std::size_t>(first + c)];
            for (int i = 0; i < n; ++i)
                lanes[static_cast<std::size_t>(FilterPadding + i) * w + static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(i)];
        }
        ButfiltLanes(lanes.data(), width, cfc, n, static_cast<float>(periodMs));
        for (int c = 0; c < lanesUsed; ++c) {
            std::vector<float>& v = *series[static_cast<std::size_t>(first + c)];
            for (int i = 0; i < n; ++i)
                v[static_cast<std::size_t>(i)] = lanes[static_cast<std::size_t>(FilterPadding + i) * w + static_cast<std::size_t>(c)];
        }
    });
}

// Peak, rate and VC of a filtered channel.
void finishChannel(const SummaryInput& in, const SummaryChannelInput& ch, bool relative, ChannelSummary& c)
{
    // The compression is empty here, and v[peak] below would read outside it.
    if (c.noGoodSample)
        return;
    const std::vector<float>& v = c.compression;
    const std::size_t n = v.size();
    // Millimetres per millisecond equal metres per second, so no conversion is needed. A constant
    // offset cancels in the differences, so the rate is valid without a pre-trigger average.
    const std::vector<double> rate = fivePointRate(v, in.samplePeriodMs);
    for (double r : rate)
        c.rateMax = std::max(c.rateMax, std::fabs(r));
    if (!relative)
        return;
    c.relative = true;
    const std::size_t peak = argMax(v);
    c.peakSample = static_cast<int>(peak);
    c.peakMm = v[peak];
    c.peakMs = sampleTime(in, peak);
    c.peakInBadRun = isBad(ch.bad, peak);
    // A d0M of zero or less would make the division meaningless, so such a channel gets no VC.
    if (ch.viscous && ch.viscous->d0M > 0.0) {
        c.hasVc = true;
        c.vc.resize(n);
        // Dividing by 1000 turns mm into m. With scale 1, 5 m/s at 34 mm and d0M 0.17 give 5 *
        // 0.034 / 0.17 = 1.0 m/s. The rate keeps its sign, so positive compression that is
        // receding gives a negative VC.
        for (std::size_t i = 0; i < n; ++i)
            c.vc[i] = static_cast<float>(ch.viscous->scale * rate[i] * (v[i] / 1000.0) / ch.viscous->d0M);
        const std::size_t top = argMax(c.vc);
        c.vcMax = c.vc[top];
        c.vcMs = sampleTime(in, top);
    }
}

LedQuality summarizeLed(const SummaryInput& in, const LedQualityInput& led, const TestSummary& s)
{
    const std::size_t n = static_cast<std::size_t>(in.sampleCount);
    LedQuality q;
    q.name = led.name;
    q.channel = led.channel;
    // Default window end, the last sample; needs n of at least 1, which summarize ensures.
    double windowEnd = sampleTime(in, n - 1);
    if (led.channel >= 0 && static_cast<std::size_t>(led.channel) < s.channels.size() &&
        s.channels[static_cast<std::size_t>(led.channel)].relative)
        windowEnd = s.channels[static_cast<std::size_t>(led.channel)].peakMs;
    std::size_t badCount = 0, run = 0, longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!isBad(led.bad, i)) {
            run = 0;
            continue;
        }
        ++badCount;
        // The run is incremented before the comparison, so the current sample counts. Three bad
        // samples in a row at 0.1 ms give 0.3 ms.
        longest = std::max(longest, ++run);
        const double t = sampleTime(in, i);
        if (t >= WatchedFromMs && t <= windowEnd)
            q.touchesWindow = true;
    }
    q.badPercent = 100.0 * static_cast<double>(badCount) / static_cast<double>(n);
    q.longestRunMs = static_cast<double>(longest) * in.samplePeriodMs;
    return q;
}

}  // namespace

std::vector<double> fivePointRate(const std::vector<float>& d, double periodMs)
{
    const std::size_t n = d.size();
    std::vector<double> v(n, 0.0);
    // The negated test also catches a NaN period. Callers still get one rate per sample, all zero.
    if (n < 5 || !(periodMs > 0.0))
        return v;
    const double denominator = 12.0 * periodMs;
    // Written as i + 2 < n because n - 2 would wrap around for small unsigned n. A steady rise of
    // 0.5 mm per 0.1 ms sample gives near 1 and far 2, hence (8 - 2) / 1.2 = 5 m/s.
    for (std::size_t i = 2; i + 2 < n; ++i) {
        const double near = static_cast<double>(d[i + 1]) - static_cast<double>(d[i - 1]);
        const double far = static_cast<double>(d[i + 2]) - static_cast<double>(d[i - 2]);
        v[i] = (8.0 * near - far) / denominator;
    }
    return v;
}

TestSummary summarize(const SummaryInput& in, ThreadPool* pool)
{
    TestSummary s;
    s.sampleCount = in.sampleCount;
    s.samplePeriodMs = in.samplePeriodMs;
    s.startTimeMs = in.startTimeMs;
    s.filterClass = in.filterClass;
    const std::size_t n = in.sampleCount > 0 ? static_cast<std::size_t>(in.sampleCount) : 0;
    if (n == 0) {
        s.unavailable = "the data set holds no samples";
        return s;
    }
    // The limit belongs to the filter, so longer data sets still pass when filterClass is 0.
    if (in.filterClass > 0 && n > limits::FilterValues) {
        s.unavailable = "the data set holds " + std::to_string(n) + " samples per channel; the class " +
                        std::to_string(in.filterClass) + " filter takes at most " +
                        std::to_string(limits::FilterValues);
        return s;
    }
    // Checked before any task starts, because prepareChannel copies n values without testing the
    // length.
    for (const SummaryChannelInput& ch : in.channels) {
        if (ch.values.size() < n) {
            s.unavailable = "channel " + ch.name + " holds fewer values than the data set has samples";
            return s;
        }
    }
    s.preTriggerAverage = in.alreadyRelative || enoughPreTriggerData(static_cast<float>(in.startTimeMs), in.sampleCount);

    // The channels are independent of each other until the LEDs' windows need their peaks.
    const int channels = static_cast<int>(in.channels.size());
    // Sized up front so that tasks can assign their own elements without the vector reallocating
    // under them.
    s.channels.resize(in.channels.size());
    forTasks(pool, channels, [&](int k) {
        s.channels[static_cast<std::size_t>(k)] = prepareChannel(in, in.channels[static_cast<std::size_t>(k)], s.preTriggerAverage);
    });
    if (in.filterClass > 0)
        filterChannels(s.channels, in.filterClass, in.sampleCount, in.samplePeriodMs, pool);
    forTasks(pool, channels, [&](int k) {
        finishChannel(in, in.channels[static_cast<std::size_t>(k)], s.preTriggerAverage, s.channels[static_cast<std::size_t>(k)]);
    });
    // Combined on the calling thread after the tasks, since they would otherwise all write this
    // one flag.
    for (const ChannelSummary& c : s.channels)
        s.peakInBadRun = s.peakInBadRun || c.peakInBadRun;
    s.leds.resize(in.leds.size());
    forTasks(pool, static_cast<int>(in.leds.size()), [&](int k) {
        s.leds[static_cast<std::size_t>(k)] = summarizeLed(in, in.leds[static_cast<std::size_t>(k)], s);
    });
    return s;
}

}  // namespace torvan
