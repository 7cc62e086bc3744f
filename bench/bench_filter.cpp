// SPDX-License-Identifier: GPL-3.0-or-later
// Butfilt on the largest channel (600,000 samples). A second-order IIR is bound by
// its loop-carried dependency; the baseline is the bare recurrence in double with
// no padding or float rounding, the floor the filter is held against.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "processing/Butfilt.h"

namespace {

std::vector<float> makeChannel(int n)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<float>(20.0 * std::sin(i * 0.001) + (i % 7) * 0.01);
    return v;
}

void BM_Butfilt(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> source = makeChannel(n);
    std::vector<float> data = source;
    std::vector<double> work;
    for (auto _ : state) {
        data = source;
        torvan::Butfilt(data.data(), 600, n, 0.1f, work);
        benchmark::DoNotOptimize(data.data());
    }
    // Two passes over n + 400 values.
    state.counters["ns_per_sample_per_pass"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 2.0 * (n + 400),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareRecurrenceBaseline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> source = makeChannel(n);
    std::vector<double> w(source.begin(), source.end());
    const torvan::FilterCoefficients c = torvan::designFilter(600, 0.1f);
    for (auto _ : state) {
        for (int i = 2; i < n; ++i)
            w[i] = c.a2 * w[i - 2] + c.a1 * w[i - 1] + c.b0 * source[i - 2] + c.b1 * source[i - 1] + c.b2 * source[i];
        for (int i = n - 3; i >= 0; --i)
            w[i] = c.a2 * w[i + 2] + c.a1 * w[i + 1] + c.b0 * w[i + 2] + c.b1 * w[i + 1] + c.b2 * w[i];
        benchmark::DoNotOptimize(w.data());
    }
    state.counters["ns_per_sample_per_pass"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 2.0 * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_Butfilt)->Arg(600000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRecurrenceBaseline)->Arg(600000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
