// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of a 250,000-sample WorldSID raw recording (25 s at 10 kHz, a crash
// pulse every 500 ms, sensor noise of a few counts). The baseline is the plain
// sample-by-sample path, measured in the same run, in turn with the fast path on
// several thread counts; the fast path's output is checked bit-identical to it.
// Beside it, what the machine's cores give for work that shares nothing: the
// plain path on independent pieces of the recording, one thread against all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

#include "QuietOperator.h"
#include "RawCrashRecording.h"
#include "common/Operator.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/ThreadPool.h"
#include "processing/Triangulation.h"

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

// One conversion of the fixture; its rows are left in `out`.
double convertOnce(ConversionPath path, ThreadPool* pool, std::vector<float>& out)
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
    out.assign(f.record.samples.begin(), f.record.samples.begin() + static_cast<std::ptrdiff_t>(Samples) * 61);
    return std::chrono::duration<double>(stop - start).count();
}

unsigned hardwareCount() { return std::min(hardwareThreads(), 18u); }

std::vector<unsigned> threadCounts()
{
    // 1, 2 and 4 threads and one per hardware thread (up to one per LED chain).
    const unsigned hw = hardwareCount();
    std::vector<unsigned> counts;
    for (unsigned t : {1u, 2u, 4u, hw})
        if (t <= hw && std::find(counts.begin(), counts.end(), t) == counts.end())
            counts.push_back(t);
    return counts;
}

// The plain path on `pieces` stretches of the recording, each from its own
// zeroed starting points (so nothing passes from one to the next), on the
// caller's thread or dealt to the workers of `pool` as they ask (a core slowed
// by the machine's other load takes fewer); the 54 positions of each sample are
// left in `out`.
double plainPieces(int pieces, ThreadPool* pool, std::vector<float>& out)
{
    Fixture& f = fixture();
    out.assign(static_cast<std::size_t>(Samples) * 54, 0.0f);
    auto piece = [&](int p) {
        ConversionState state;
        double result[54];
        std::uint16_t ambient[6];
        for (int i = Samples / pieces * p; i < (p + 1 == pieces ? Samples : Samples / pieces * (p + 1)); ++i) {
            process_data(f.cal, state, 1, f.record.rawWords.data() + static_cast<std::size_t>(i) * 120, result,
                         ambient);
            std::copy(result, result + 54, out.begin() + static_cast<std::ptrdiff_t>(i) * 54);
        }
    };
    const auto start = std::chrono::steady_clock::now();
    if (pool == nullptr) {
        for (int p = 0; p < pieces; ++p)
            piece(p);
    } else {
        pool->start(pieces, piece);
        pool->wait();
    }
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(stop - start).count();
}

struct Totals {
    double plain = 0.0;
    std::vector<double> fast;  // per thread count
    double piecesAlone = 0.0;  // the plain pieces on one thread
    double piecesSpread = 0.0; // one piece per hardware thread
    bool identical = true;
    bool piecesIdentical = true;
    int repetitions = 0;
};
Totals totals;

// Each repetition converts on the plain path and then on the fast path with each
// thread count, so that the load of the machine falls on all of them alike; every
// fast result is compared with the plain one bit for bit.
void BM_PlainThenFast(benchmark::State& state)
{
    fixture();
    const std::vector<unsigned> counts = threadCounts();
    std::vector<std::unique_ptr<ThreadPool>> pools;
    for (unsigned t : counts)
        pools.push_back(std::make_unique<ThreadPool>(t));
    totals.fast.assign(counts.size(), 0.0);
    const int pieces = 8 * static_cast<int>(hardwareCount());
    std::vector<float> plain, fast, alone, spread;
    for (auto _ : state) {
        totals.plain += convertOnce(ConversionPath::Plain, nullptr, plain);
        for (std::size_t k = 0; k < counts.size(); ++k) {
            totals.fast[k] += convertOnce(ConversionPath::Fast, pools[k].get(), fast);
            totals.identical = totals.identical && fast == plain &&
                               std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)) == 0;
        }
        totals.piecesAlone += plainPieces(pieces, nullptr, alone);
        totals.piecesSpread += plainPieces(pieces, pools.back().get(), spread);
        totals.piecesIdentical = totals.piecesIdentical &&
                                 std::memcmp(alone.data(), spread.data(), alone.size() * sizeof(float)) == 0;
        ++totals.repetitions;
    }
    if (!totals.identical)
        state.SkipWithError("the fast path differs from the plain path");
    if (!totals.piecesIdentical)
        state.SkipWithError("the plain pieces differ between one thread and many");
    state.counters["plain_samples_per_s"] = Samples * static_cast<double>(totals.repetitions) / totals.plain;
}

}  // namespace

BENCHMARK(BM_PlainThenFast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (totals.repetitions == 0 || totals.plain <= 0)
        return 0;
    const double n = totals.repetitions;
    std::printf("Conversion of %d samples, %d repetitions of plain then fast; fast output %s to plain\n", Samples,
                totals.repetitions, totals.identical ? "bit-identical" : "DIFFERENT");
    std::printf("  plain path %.3f s\n", totals.plain / n);
    const std::vector<unsigned> counts = threadCounts();
    for (std::size_t k = 0; k < counts.size() && k < totals.fast.size(); ++k)
        std::printf("  fast path on %2u threads %.3f s: %5.1fx the plain path (minimum %.1fx = 2 x threads, goal %.1fx "
                    "= 2.5 x threads, where the threads have a core each)\n",
                    counts[k], totals.fast[k] / n, totals.plain / totals.fast[k], 2.0 * counts[k], 2.5 * counts[k]);
    std::printf("  machine reference: the plain path in %u independent pieces, one thread %.3f s, %u threads %.3f s: "
                "%.1fx (what %u threads give here for work that shares nothing); pieces %s\n",
                8 * hardwareCount(), totals.piecesAlone / n, hardwareCount(), totals.piecesSpread / n,
                totals.piecesAlone / totals.piecesSpread, hardwareCount(),
                totals.piecesIdentical ? "bit-identical" : "DIFFERENT");
    return 0;
}
