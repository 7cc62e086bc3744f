// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of a 250,000-sample WorldSID raw recording (25 s at 10 kHz, a crash
// pulse every 500 ms, sensor noise of a few counts). The baseline is the plain
// sample-by-sample path, measured in the same run; the fast path reports its
// samples per second and its speed-up over that baseline, for several thread counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "QuietOperator.h"
#include "RawCrashRecording.h"
#include "common/Operator.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/ThreadPool.h"

namespace {

using namespace torvan;

constexpr int Samples = RawCrashRecording::Samples;
constexpr int PulseStart = 50;

struct Fixture : RawCrashRecording {
    Fixture() : RawCrashRecording(PulseStart) {}
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

double plainRate = 0.0;  // samples per second of the baseline, measured first

double convertOnce(ConversionPath path, ThreadPool* pool)
{
    Fixture& f = fixture();
    QuietOperator op{true};
    ConversionState conversion;
    ConversionOptions options;
    options.path = path;
    options.pool = pool;
    const auto start = std::chrono::steady_clock::now();
    convertRawRecording(f.cal, f.record, op, Side::Left, conversion, options);
    const auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f.record.samples.data());
    return std::chrono::duration<double>(stop - start).count();
}

void BM_PlainPathBaseline(benchmark::State& state)
{
    fixture();
    double seconds = 0.0;
    for (auto _ : state)
        seconds += convertOnce(ConversionPath::Plain, nullptr);
    plainRate = Samples * static_cast<double>(state.iterations()) / seconds;
    state.counters["samples_per_s"] = plainRate;
}

void BM_FastPath(benchmark::State& state)
{
    fixture();
    const unsigned threads = static_cast<unsigned>(state.range(0));
    ThreadPool pool(threads);
    double seconds = 0.0;
    for (auto _ : state)
        seconds += convertOnce(ConversionPath::Fast, &pool);
    const double rate = Samples * static_cast<double>(state.iterations()) / seconds;
    state.counters["threads"] = threads;
    state.counters["samples_per_s"] = rate;
    state.counters["plain_samples_per_s"] = plainRate;
    state.counters["speedup"] = plainRate > 0 ? rate / plainRate : 0.0;
    state.counters["target_speedup"] = 1.5 * std::min(threads, 18u);
}

void threadCounts(benchmark::internal::Benchmark* b)
{
    // 1, 2 and 4 threads, the conversion's default count and one per hardware thread.
    const unsigned hw = std::min(std::max(1u, std::thread::hardware_concurrency()), 18u);
    std::vector<unsigned> counts;
    for (unsigned t : {1u, 2u, 4u, defaultConversionThreads(), hw})
        if (t <= hw && std::find(counts.begin(), counts.end(), t) == counts.end())
            counts.push_back(t);
    for (unsigned t : counts)
        b->Arg(t);
}

}  // namespace

BENCHMARK(BM_PlainPathBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FastPath)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
