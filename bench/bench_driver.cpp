// SPDX-License-Identifier: GPL-3.0-or-later
// The processing of the largest WorldSID raw recording (25,000 ms, 250,000
// samples): the triangulation of the raw words (the baseline, as a download runs
// it) against what the driver adds after it, the time column and the derived
// channels (IR-TRACC style deflections, offsets, filtered length changes). The
// additions should cost at most 15 % of the conversion; the share is printed at
// the end of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "QuietOperator.h"
#include "device/Device.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/DerivedChannels.h"
#include "processing/DerivedColumns.h"
#include "session/Download.h"
#include "processing/ThreadPool.h"
#include "sim/cal/CalibrationGenerator.h"
#include "sim/Simulator.h"
#include "sim/cal/ForwardModel.h"

namespace {

using namespace torvan;

constexpr int Samples = 250'000;
constexpr float StartMs = -10.0f;
const char* const Serial = "101";
const char* const CalDate = "01-15-2026";
const char* const Label = "Left Side";
// Worker threads of the conversion (0: one per hardware thread); --threads=N.
unsigned conversionThreads = 0;

// A raw download as the instrument sends it: a crash pulse after the trigger,
// at rest for the rest of the recording, with sensor noise.
struct Fixture {
    std::filesystem::path calDir;
    DataSet raw;        // rawWords filled, 60 columns announced
    DataSet converted;  // 61 columns, as the conversion leaves it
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
        ok = ConvertWSIDdata(converted, op, Side::Left, state, options) == 0 && converted.columnCount == 61;
    }
    ~Fixture() { std::filesystem::remove_all(calDir); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ConversionBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no converted fixture");
        return;
    }
    DataSet r = f.raw;
    QuietOperator op;
    ThreadPool pool(conversionThreads);
    ConversionOptions options;
    options.calDirectory = f.calDir.string();
    options.pool = &pool;
    ConversionState conversion;
    for (auto _ : state) {
        r.columnCount = 60;
        if (ConvertWSIDdata(r, op, Side::Left, conversion, options) != 0)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(r.samples.data());
    }
    state.counters["threads"] = pool.size();
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Samples, benchmark::Counter::kIsRate);
}

void BM_TimeColumnAndDerivedChannels(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no converted fixture");
        return;
    }
    Workspace workspace;
    ThreadPool pool(conversionThreads);
    const std::size_t values = static_cast<std::size_t>(Samples) * 61;
    // The driver sizes the rows for all 91 columns before the conversion, and the
    // program keeps its scratch rows from one download to the next; like the
    // conversion above, this runs on memory already in use.
    DataSet r = f.raw;
    r.rawWords.clear();
    r.samples.resize(static_cast<std::size_t>(Samples) * 91);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(f.converted.samples.begin(), f.converted.samples.begin() + values, r.samples.begin());
        r.columnCount = 61;
        state.ResumeTiming();

        // The conversion writes the time column from its row workers; so does this.
        forRanges(&pool, Samples, [&](int from, int to) {
            float* row = r.samples.data() + static_cast<std::size_t>(from) * 61;
            for (int i = from; i < to; ++i, row += 61)
                row[0] = static_cast<float>(r.startTimeMs + i * r.samplePeriodMs);
        });
        // IRTraccCalcs, CalcChannelOffsets and LengthCalcs, as the driver runs them.
        if (!WorldSidDerivedChannels(r, false, workspace, &pool))
            state.SkipWithError("derived channels refused");
        benchmark::DoNotOptimize(r.samples.data());
    }
    state.counters["threads"] = pool.size();
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Samples, benchmark::Counter::kIsRate);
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
    sim::SimulatorOptions o;
    o.address = SimAddress;
    o.log = false;
    o.typeText = "WorldSID";
    o.serialNumber = Serial;
    o.calDate = CalDate;
    o.status = 3;
    o.erased = false;
    o.recordStartMs = -50;
    o.recordStopMs = 24950;
    sim::Simulator simulator(o);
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
    session::DownloadInputs in;
    in.deviceType = WorldSid;
    in.calDate = info.calDate;
    in.triggerMode = info.triggerMode;
    in.directionValue = "LE";
    in.directionLabel = Label;
    in.serialNumber = info.serialNumber;
    in.startTimeMs = -50;
    in.stopTimeMs = 24950;
    in.dataStartText = info.dataStartMs;
    in.dataStopText = info.dataStopMs;
    in.ledCodeCells.assign(18, "D 0 RIBS 04 LE OU DS XYZ ");
    in.connectSerialValue = info.serialValue;
    in.calibrationFolder = f.calDir.string();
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

// Keeps the mean real time of each run to print the share at the end.
class ShareReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0 && !run.error_occurred)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_ConversionBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TimeColumnAndDerivedChannels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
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
    benchmark::Initialize(&argc, argv);
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto conversion = reporter.seconds.find("BM_ConversionBaseline");
    const auto derived = reporter.seconds.find("BM_TimeColumnAndDerivedChannels");
    if (conversion != reporter.seconds.end() && derived != reporter.seconds.end() && conversion->second > 0)
        std::printf("time column + derived channels: %.1f ms = %.1f %% of the conversion (%.1f ms), target <= 15 %%\n",
                    derived->second, 100.0 * derived->second / conversion->second, conversion->second);
    benchmark::Shutdown();
    return 0;
}
