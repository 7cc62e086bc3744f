// SPDX-License-Identifier: GPL-3.0-or-later
// Peak resident memory of the largest raw WorldSID download (25,000 ms, 250,000
// samples, 60 MB stream) from the simulated instrument on loopback, converted,
// with its derived channels, then exported to CSV, DIAdem and ISO MME (the first
// export writing the raw data file), against the data set's own bytes (the rows
// of 91 columns and the raw words). Each figure comes from a fresh process (this
// program started again with --scenario) so that nothing of one run stays in the
// other's figure: one download, and two downloads in the same process, as the
// window does when the operator downloads again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LargestRawDownload.h"
#include "PeakMemory.h"
#include "QuietOperator.h"
#include "config/Config.h"
#include "files/ExportTime.h"
#include "files/FileSave.h"
#include "processing/Workspace.h"
#include "sim/cal/CalibrationGenerator.h"

namespace fs = std::filesystem;
using namespace torvan;

namespace {

constexpr char SimAddress[] = "127.0.20.1";

// What the issue asks (minimum) and hopes for (goal), as peak ÷ data set.
struct Bounds {
    double minimum, goal;
};
constexpr Bounds OneDownload{1.5, 1.25};
constexpr Bounds SecondDownload{2.2, 2.0};

std::string self;  // this program, to start it again
fs::path workFolder;

// --- the measured process ------------------------------------------------------

// Downloads and exports `downloads` times; writes "peak <bytes> dataset <bytes>".
int runScenario(int downloads, const std::string& calDir, const fs::path& exports, const std::string& out)
{
    QuietOperator op;
    AppState app;
    DeviceInfo info;
    DataSet record;
    // Kept from one download to the next, as the program keeps it.
    Workspace workspace;
    if (ConnectEthernet(app, SimAddress) != 0 || EthernetSync(app, op) != 3 || GetTNinfo(app, op, info) != 0) {
        std::fprintf(stderr, "cannot reach the simulator\n");
        return 1;
    }
    ConversionState conversion;
    const session::DownloadInputs in = largest::downloadInputs(info, calDir);
    std::uint64_t dataSetBytes = 0;
    for (int d = 0; d < downloads; ++d) {
        if (session::GetTorvanData(app, op, record, conversion, in, workspace) != 0 || record.columnCount != 91) {
            std::fprintf(stderr, "download %d failed\n", d + 1);
            return 1;
        }
        const std::uint64_t rows = static_cast<std::uint64_t>(record.sampleCount);
        dataSetBytes = rows * static_cast<std::uint64_t>(record.columnCount) * sizeof(float) +
                       rows * limits::RawWordsPerSample * sizeof(std::uint16_t);
        // Absolute and unfiltered, relative and class 600, absolute and class 180.
        const std::pair<const char*, ExportChoice> exportsOf[] = {
            {"CSV", {0, 0, 0}}, {"DAT", {1, 600, 1}}, {"MME", {2, 180, 0}}};
        for (const auto& [extension, choice] : exportsOf) {
            const std::string path = (exports / ("D" + std::to_string(d + 1) + "." + extension)).string();
            ExportWritten written;
            if (FileSaveTo(op, Config{}, record, choice, path, localTimeNow(), workspace, &written) != 0) {
                std::fprintf(stderr, "export to %s failed\n", path.c_str());
                return 1;
            }
            if (written.rawFile)
                record.rawFileSaved = 1;
        }
    }
    Disconnect(app);
    std::ofstream(out) << "peak " << peakResidentBytes() << " dataset " << dataSetBytes << "\n";
    return 0;
}

// --- the benchmark ---------------------------------------------------------------

struct Figure {
    int downloads;
    double peakMiB, dataSetMiB;
};
std::vector<Figure> figures;

void BM_PeakResidentMemory(benchmark::State& state)
{
    const int downloads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const fs::path exports = workFolder / ("exports" + std::to_string(downloads));
        fs::remove_all(exports);
        fs::create_directories(exports);
        const fs::path out = workFolder / "figure.txt";
        fs::remove(out);
        const std::string command = "\"" + self + "\" --scenario=" + std::to_string(downloads) + " \"--cal=" +
                                    (workFolder / "cal").string() + "\" \"--exports=" + exports.string() +
                                    "\" \"--out=" + out.string() + "\"";
        std::uint64_t peak = 0, dataSet = 0;
        std::string word;
        if (std::system(command.c_str()) != 0 || !(std::ifstream(out) >> word >> peak >> word >> dataSet) ||
            dataSet == 0) {
            state.SkipWithError("the measured process failed");
            return;
        }
        fs::remove_all(exports);
        figures.push_back({downloads, peak / 1048576.0, dataSet / 1048576.0});
        state.counters["peak_MiB"] = peak / 1048576.0;
        state.counters["data_set_MiB"] = dataSet / 1048576.0;
        state.counters["peak_per_data_set"] = static_cast<double>(peak) / static_cast<double>(dataSet);
    }
}

}  // namespace

BENCHMARK(BM_PeakResidentMemory)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    self = argv[0];
    std::string scenario, cal, exports, out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        for (auto [prefix, value] : {std::pair{"--scenario=", &scenario}, std::pair{"--cal=", &cal},
                                     std::pair{"--exports=", &exports}, std::pair{"--out=", &out}})
            if (arg.rfind(prefix, 0) == 0)
                *value = arg.substr(std::string(prefix).size());
    }
    if (!scenario.empty())
        return runScenario(std::stoi(scenario), cal, exports, out);

    workFolder = fs::temp_directory_path() /
                 ("torvan_bench_memory_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(workFolder / "cal");
    std::string error;
    if (sim::writeCalibrationFile((workFolder / "cal").string(), WorldSid, largest::Serial, largest::CalDate,
                                  largest::Label, &error)
            .empty()) {
        std::fprintf(stderr, "calibration file: %s\n", error.c_str());
        return 1;
    }
    sim::Simulator simulator(largest::instrument(SimAddress));
    if (!simulator.start()) {
        std::fprintf(stderr, "cannot start the simulator on %s\n", SimAddress);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    simulator.stop();
    for (const Figure& f : figures) {
        const Bounds b = f.downloads == 1 ? OneDownload : SecondDownload;
        const double ratio = f.peakMiB / f.dataSetMiB;
        std::printf("%s: peak resident %.0f MiB for a %.0f MiB data set = %.3fx (minimum <= %.2fx, goal <= %.2fx; "
                    "%s)\n",
                    f.downloads == 1 ? "one download + exports, fresh process"
                                     : "a second download + exports in the same process",
                    f.peakMiB, f.dataSetMiB, ratio, b.minimum, b.goal,
                    ratio <= b.goal ? "goal met" : ratio <= b.minimum ? "minimum met, goal not" : "minimum NOT met");
    }
    std::error_code ec;
    fs::remove_all(workFolder, ec);
    return 0;
}
