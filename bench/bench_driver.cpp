// SPDX-License-Identifier: GPL-3.0-or-later
// The processing of the largest WorldSID raw recording (25,000 ms, 250,000
// samples): the triangulation of the raw words (the baseline, as a download runs
// it: rows laid out at their final 91 columns, the time column and ambient levels
// written beside the positions) against what the driver adds after it, the
// derived channels (IR-TRACC style deflections, offsets, filtered length
// changes) written into those rows, in turn on the same pool, for several thread
// counts. The additions should cost at most 10 % of the conversion at every
// count; the shares are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LargestRawDownload.h"
#include "QuietOperator.h"
#include "device/Device.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/DerivedChannels.h"
#include "processing/DerivedColumns.h"
#include "processing/Workspace.h"
#include "session/Download.h"
#include "processing/ThreadPool.h"
#include "sim/cal/CalibrationGenerator.h"
#include "sim/Simulator.h"
#include "sim/cal/ForwardModel.h"

namespace {

using namespace torvan;

constexpr int Samples = 250'000;
constexpr float StartMs = -10.0f;
using largest::CalDate;
using largest::Label;
using largest::Serial;
// Worker threads of the conversion (0: one per hardware thread); --threads=N.
unsigned conversionThreads = 0;

// A raw download as the instrument sends it: a crash pulse after the trigger,
// at rest for the rest of the recording, with sensor noise.
struct Fixture {
    std::filesystem::path calDir;
    DataSet raw;        // rawWords filled, 60 columns announced
    DataSet converted;  // as the conversion leaves it for the driver: 91 columns, the derived ones zero
    bool ok = false;

    Fixture()
    {
        calDir = std::filesystem::temp_directory_path() / "torvan-bench-driver";
        std::filesystem::create_directories(calDir);
        std::string error;
        if (sim::writeCalibrationFile(calDir.string(), WorldSid, Serial, CalDate, Label, &error).empty()) {
            std::fprintf(stderr, "calibration file: %s\n", error.c_str());
            return;
        }
        raw.applyTypeGeometry(WorldSid);
        raw.serialNumber = Serial;
        raw.calDate = CalDate;
        raw.directionLabel = Label;
        raw.startTimeMs = StartMs;
        raw.sampleCount = Samples;
        raw.columnCount = 60;
        raw.rawWords.resize(static_cast<std::size_t>(Samples) * 120);
        const sim::ForwardModel model(WorldSid, sim::variantForDirection(Label));
        const sim::AmbientCounts ambient{900, 950, 1000, 1050, 1100, 1150};
        // The pulse is over 70 ms after the trigger; the rest of the recording
        // repeats 500 noisy frames at rest (the forward model is slow).
        constexpr int Computed = 1300;
        std::uint16_t* words = raw.rawWords.data();
        for (int i = 0; i < Samples; ++i) {
            std::uint16_t* frame = words + static_cast<std::size_t>(i) * 120;
            if (i < Computed) {
                const double t = StartMs + i * 0.1;
                const sim::CalLeds leds = sim::ForwardModel::crashPulse(WorldSid, t);
                model.frame(leds, ambient, frame, 20, static_cast<std::uint32_t>(i));
            } else {
                const std::uint16_t* from = words + static_cast<std::size_t>(Computed - 500 + i % 500) * 120;
                std::copy(from, from + 120, frame);
            }
        }
        converted = raw;
        ConversionState state;
        QuietOperator op;
        ConversionOptions options;
        options.calDirectory = calDir.string();
        options.rowColumns = columns::WithLengthChange;
        ok = ConvertWSIDdata(converted, op, Side::Left, state, options) == 0 &&
             converted.columnCount == columns::WithLengthChange;
    }
    ~Fixture() { std::filesystem::remove_all(calDir); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Each repetition converts the raw words and then adds the derived channels, on
// the same pool, so that the load of the machine falls on both alike; for 1, 2
// and 4 threads and one per hardware thread (or --threads=N).
struct Share {
    unsigned threads = 0;
    double conversion = 0, derived = 0;
    int repetitions = 0;
};
std::vector<Share> shares;

void BM_ConversionThenDerived(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no converted fixture");
        return;
    }
    ThreadPool pool(static_cast<unsigned>(state.range(0)));
    Share share;
    share.threads = pool.size();
    QuietOperator op;
    ConversionOptions options;
    options.calDirectory = f.calDir.string();
    options.pool = &pool;
    options.rowColumns = columns::WithLengthChange;
    ConversionState conversion;
    Workspace workspace;  // one for both, as the program keeps it from one download to the next
    DataSet converting = f.raw;
    DataSet r = f.converted;
    r.rawWords.clear();
    for (auto _ : state) {
        converting.columnCount = 60;
        auto t0 = std::chrono::steady_clock::now();
        if (ConvertWSIDdata(converting, op, Side::Left, conversion, options) != 0)
            state.SkipWithError("conversion failed");
        share.conversion += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        std::copy(f.converted.samples.begin(), f.converted.samples.end(), r.samples.begin());
        r.columnCount = columns::WithLengthChange;
        t0 = std::chrono::steady_clock::now();
        // IRTraccCalcs, CalcChannelOffsets and LengthCalcs, as the driver runs them.
        if (!WorldSidDerivedChannels(r, false, workspace, &pool))
            state.SkipWithError("derived channels refused");
        share.derived += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(r.samples.data());
        ++share.repetitions;
    }
    state.counters["threads"] = pool.size();
    state.counters["share_percent"] = share.conversion > 0 ? 100.0 * share.derived / share.conversion : 0.0;
    shares.push_back(share);
}

void threadCounts(benchmark::internal::Benchmark* b)
{
    if (conversionThreads != 0) {
        b->Arg(conversionThreads);
        return;
    }
    // Those the process may run on: held to two cores, it measures one and two.
    const unsigned hw = hardwareThreads();
    std::vector<unsigned> counts;
    for (unsigned t : {1u, 2u, 4u, hw})
        if (t <= hw && std::find(counts.begin(), counts.end(), t) == counts.end())
            counts.push_back(t);
    for (unsigned t : counts)
        b->Arg(t);
}

// The whole driver as the operator's download runs it, against the simulated
// instrument on loopback: download of the 60 MB raw stream, triangulation,
// time column, derived channels and offsets. For scale only; the share above is
// the figure the derived channels are held to.
constexpr char SimAddress[] = "127.0.0.190";

void BM_WholeDriverOverLoopback(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no calibration fixture");
        return;
    }
    sim::Simulator simulator(largest::instrument(SimAddress));
    QuietOperator op;
    AppState app;
    DeviceInfo info;
    DataSet record;
    if (!simulator.start() || ConnectEthernet(app, SimAddress) != 0 || EthernetSync(app, op) != 3 ||
        GetTNinfo(app, op, info) != 0) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    ThreadPool pool(conversionThreads);
    ConversionState conversion;
    Workspace workspace;
    session::DownloadInputs in = largest::downloadInputs(info, f.calDir.string());
    in.pool = &pool;
    for (auto _ : state) {
        if (session::GetTorvanData(app, op, record, conversion, in, workspace) != 0 || record.columnCount != 91) {
            state.SkipWithError("driver failed");
            break;
        }
        benchmark::DoNotOptimize(record.samples.data());
    }
    state.counters["samples"] = record.sampleCount;
    state.counters["threads"] = pool.size();
    Disconnect(app);
}

}  // namespace

BENCHMARK(BM_WholeDriverOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--threads=", 0) == 0) {
            conversionThreads = static_cast<unsigned>(std::stoul(arg.substr(10)));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    // Registered here, after --threads is read.
    benchmark::RegisterBenchmark("BM_ConversionThenDerived", BM_ConversionThenDerived)
        ->Apply(threadCounts)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(8);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const Share& s : shares)
        if (s.repetitions > 0 && s.conversion > 0)
            std::printf("%2u threads: derived channels %.1f ms = %.1f %% of the conversion with its time column "
                        "(%.1f ms); minimum <= 10 %%, goal <= 5 %%\n",
                        s.threads, 1e3 * s.derived / s.repetitions, 100.0 * s.derived / s.conversion,
                        1e3 * s.conversion / s.repetitions);
    benchmark::Shutdown();
    return 0;
}
