// SPDX-License-Identifier: GPL-3.0-or-later
// The test summary of the largest record, a 250,000-sample WorldSID raw
// recording (25 s at 10 kHz, a crash pulse every 500 ms) converted, given its
// derived channels and summarised as after a download. The baseline is the
// conversion of the same recording as the download runs it, measured in the
// same run; the summary must take well under it so that it does not slow the
// download. The issue asks for "well under" the conversion's time: the minimum
// counted here is under it (ratio 1), the goal under a quarter of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "QuietOperator.h"
#include "RawCrashRecording.h"
#include "config/Config.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/DerivedChannels.h"
#include "processing/Workspace.h"
#include "session/DataSetSummary.h"

namespace {

using namespace torvan;
using session::DataSetSummary;
using session::summarizeDataSet;

constexpr int Samples = RawCrashRecording::Samples;
constexpr int PulseStart = 500;  // 50 ms after the record starts: the pre-trigger average lies before it

struct Fixture {
    RawCrashRecording source{PulseStart};
    const Calibration& cal = source.cal;
    DataSet raw;
    DataSet converted;

    Fixture()
    {
        raw = source.record;
        raw.resetTypeName();
        raw.directionLabel = "Left Side";
        converted = raw;
        convert(converted);
        Workspace work;
        WorldSidDerivedChannels(converted, false, work);
    }

    // The conversion as the download runs it: the fast path on the default workers.
    void convert(DataSet& r) const
    {
        QuietOperator op{true};
        ConversionState state;
        convertRawRecording(cal, r, op, Side::Left, state, ConversionOptions{});
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

double conversionSeconds = 0.0;  // of the baseline, measured first

void BM_ConversionBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    DataSet r = f.raw;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.convert(r);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(r.samples.data());
    }
    conversionSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["conversion_ms"] = 1000.0 * conversionSeconds;
}

bool sameSummary(const DataSetSummary& a, const DataSetSummary& b)
{
    if (a.summary.channels.size() != b.summary.channels.size())
        return false;
    for (std::size_t k = 0; k < a.summary.channels.size(); ++k) {
        const ChannelSummary& x = a.summary.channels[k];
        const ChannelSummary& y = b.summary.channels[k];
        if (x.peakMm != y.peakMm || x.peakMs != y.peakMs || x.vcMax != y.vcMax || x.rateMax != y.rateMax ||
            x.compression != y.compression || x.vc != y.vc)
            return false;
    }
    return true;
}

void BM_Summary(benchmark::State& state)
{
    Fixture& f = fixture();
    const Config config;
    const DataSetSummary reference = summarizeDataSet(f.converted, config);
    double seconds = 0.0;
    bool same = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const DataSetSummary s = summarizeDataSet(f.converted, config);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        same = same && sameSummary(s, reference);
        benchmark::DoNotOptimize(s.summary.channels.data());
    }
    const double summarySeconds = seconds / static_cast<double>(state.iterations());
    // A summary of the six ribs with their peaks, the same on every run.
    const bool sound = reference.available() && reference.summary.channels.size() == 6 &&
                       reference.summary.channels[2].relative && reference.summary.channels[2].peakMm > 1.0;
    if (!same || !sound)
        state.SkipWithError("the summary is not the same on every run, or is not that of six ribs with their peaks");
    const double ratio = conversionSeconds > 0 ? summarySeconds / conversionSeconds : 0.0;
    state.counters["summary_ms"] = 1000.0 * summarySeconds;
    state.counters["conversion_ms"] = 1000.0 * conversionSeconds;
    state.counters["ratio"] = ratio;
    state.counters["minimum_ratio"] = 1.0;
    state.counters["goal_ratio"] = 0.25;
    std::printf("summary of %d samples: %.1f ms; conversion (baseline, same run): %.1f ms; ratio %.3f "
                "(minimum: below 1, goal: below 0.25)\n",
                Samples, 1000.0 * summarySeconds, 1000.0 * conversionSeconds, ratio);
}

}  // namespace

BENCHMARK(BM_ConversionBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_MAIN();
