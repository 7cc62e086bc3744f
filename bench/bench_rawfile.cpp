// SPDX-License-Identifier: GPL-3.0-or-later
// The raw data file (".RDF") of the largest WorldSID raw download (250,000 samples
// of 120 words, about 176 MB). Each repetition writes it with the project's writer,
// with a per-value fprintf writer of the same bytes and with one fwrite of those
// bytes (the rate of the disk and the page cache, the floor of any writer), and
// writes the largest CSV export (250,000 x 91) to compare the cost per byte; then
// reads it back with the project's parser and with fscanf. Everything is measured
// side by side in the same run, and the outputs are checked identical.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuietOperator.h"
#include "config/Config.h"
#include "files/CsvWriter.h"
#include "processing/Workspace.h"
#include "files/RawFile.h"
#include "files/ReaderInternals.h"
#include "processing/DataSet.h"
#include "sim/cal/ForwardModel.h"

namespace fs = std::filesystem;
using namespace torvan;

namespace {

constexpr int Samples = 250'000;
constexpr int Words = limits::RawWordsPerSample;
constexpr int CsvColumns = 91;
constexpr const char* TimeOfDay = "07:08:09";
constexpr const char* CalDate = "01-15-2026";
// What the issue asks of the writer against fprintf.
constexpr double MinimumWriteSpeedup = 10.0;

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

fs::path workFolder()
{
    static const fs::path p = [] {
        fs::path f = fs::temp_directory_path() /
                     ("torvan_bench_rawfile_" + std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(f);
        return f;
    }();
    return p;
}

// The words as the instrument sends them: a crash pulse every 500 ms, at rest in
// between, with sensor noise of a few counts.
DataSet& rawRecord()
{
    static DataSet r = [] {
        constexpr int PulsePeriod = 5000, PulseLength = 600;
        const sim::ForwardModel model(WorldSid, 0);
        const sim::AmbientCounts ambient{1000, 1100, 1200, 900, 800, 700};
        std::vector<std::uint16_t> frames(static_cast<std::size_t>(PulseLength + 1) * Words);
        model.frame(sim::ForwardModel::crashPulse(WorldSid, 0.0), ambient, frames.data());
        for (int q = 0; q < PulseLength; ++q)
            model.frame(sim::ForwardModel::crashPulse(WorldSid, 5.0 + q * 0.1), ambient,
                        frames.data() + static_cast<std::size_t>(q + 1) * Words);
        DataSet t;
        t.applyTypeGeometry(WorldSid);
        t.reserveRawWords(static_cast<std::size_t>(Samples) * Words);
        t.sampleCount = Samples;
        std::uint32_t noise = 12345;
        for (int i = 0; i < Samples; ++i) {
            const int q = i % PulsePeriod - 50;
            const std::uint16_t* from = frames.data() + static_cast<std::size_t>(q >= 0 && q < PulseLength ? q + 1 : 0) * Words;
            std::uint16_t* w = t.rawWords.data() + static_cast<std::size_t>(i) * Words;
            for (int k = 0; k < Words; ++k) {
                noise = noise * 1664525u + 1013904223u;
                w[k] = static_cast<std::uint16_t>(from[k] + (from[k] > 8 ? static_cast<int>((noise >> 16) % 7) - 3 : 0));
            }
        }
        t.serialNumber = "123";
        t.testComment = "ATD-5";
        t.triggerMode = 1;
        t.testDate = "12-31-2026";
        t.startTimeMs = -50.0f;
        t.calDate = CalDate;
        return t;
    }();
    return r;
}

// The largest CSV export, to compare the cost per byte of the two writers.
DataSet& csvRecord()
{
    static DataSet r = [] {
        DataSet t;
        t.applyTypeGeometry(WorldSid);
        t.setShape(Samples, CsvColumns);
        for (int i = 0; i < Samples; ++i) {
            float* row = &t.samples[static_cast<std::size_t>(i) * CsvColumns];
            row[0] = static_cast<float>(-50.0 + i * t.samplePeriodMs);
            for (int c = 1; c < CsvColumns; ++c)
                row[c] = c >= 55 && c <= 60 ? static_cast<float>(2 * ((i * 7 + c * 131) % 4000))
                                            : static_cast<float>(40.0 * std::sin(i * 0.0007 + c) + c - 45);
        }
        for (int k = 0; k < CsvColumns - 1; ++k)
            t.isoCodes[static_cast<std::size_t>(k)] = "D0RIBS01LEWSDSX0";
        t.serialNumber = "123";
        return t;
    }();
    return r;
}

// --- the plain writer and reader ----------------------------------------------------

int fprintfRdf(const DataSet& r, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    std::fprintf(f, "Torvan Type: WorldSID\r");
    std::fprintf(f, "%s\r", r.serialNumber.c_str());
    std::fprintf(f, "%s  Trigger:%d\r", r.testComment.c_str(), r.triggerMode);
    std::fprintf(f, "%s\r", r.testDate.c_str());
    std::fprintf(f, "%s\r", TimeOfDay);
    std::fprintf(f, "%f\r", static_cast<double>(r.startTimeMs));
    std::fprintf(f, "%s\r", CalDate);
    const std::uint16_t* w = r.rawWords.data();
    for (int s = 0; s < r.sampleCount; ++s) {
        for (int k = 0; k < Words - 1; ++k)
            std::fprintf(f, "%d,", *w++);
        std::fprintf(f, "%d\r", *w++);
    }
    return std::fclose(f) == 0 ? 0 : -1;
}

// The same bytes by fwrite in blocks of 1 MiB: what the disk and the page cache allow.
void fwriteBytes(const std::string& bytes, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    constexpr std::size_t Block = 1 << 20;
    for (std::size_t at = 0; at < bytes.size(); at += Block)
        std::fwrite(bytes.data() + at, 1, std::min(Block, bytes.size() - at), f);
    std::fclose(f);
}

// Every writer starts from no file, so that none of them pays for truncating the last.
std::string fresh(const fs::path& p)
{
    std::error_code ec;
    fs::remove(p, ec);
    return p.string();
}

// Seven header lines up to each CR, then fscanf("%d,") to the end.
int fscanfRdf(const std::string& path, std::vector<std::uint16_t>& words)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    for (int line = 0; line < 7; ++line) {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\r') {
        }
    }
    std::size_t n = 0;
    int v;
    while (n < words.size() && std::fscanf(f, "%d,", &v) == 1)
        words[n++] = static_cast<std::uint16_t>(v);
    std::fclose(f);
    return static_cast<int>(n / Words);
}

std::string readAll(const fs::path& p)
{
    std::string bytes(fs::file_size(p), '\0');
    std::ifstream in(p, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

struct Figures {
    double project = 0, fprintf = 0, fwrite = 0, csv = 0, parse = 0, fscanf = 0;
    std::uintmax_t rdfBytes = 0, csvBytes = 0;
    bool sameBytes = true, sameWords = true;
    int repetitions = 0;
};
Figures figures;

void BM_RawFileWriteAndRead(benchmark::State& state)
{
    DataSet& r = rawRecord();
    DataSet& csv = csvRecord();
    const fs::path w = workFolder();
    std::vector<std::uint16_t> plainWords(static_cast<std::size_t>(Samples) * Words);
    for (auto _ : state) {
        // The four writers in turn, so that the load of the machine falls on all of them.
        state.PauseTiming();
        fresh(w / "project.RDF");
        std::string rdfPath = (w / "project.CSV").string();  // the writer puts RDF in its place
        state.ResumeTiming();
        auto t0 = Clock::now();
        if (FileSave_Raw(r, rdfPath, CalDate, TimeOfDay) != 0)
            state.SkipWithError("RDF writer failed");
        figures.project += since(t0);

        state.PauseTiming();
        const std::string fprintfPath = fresh(w / "fprintf.RDF");
        state.ResumeTiming();
        t0 = Clock::now();
        fprintfRdf(r, fprintfPath);
        figures.fprintf += since(t0);

        state.PauseTiming();
        const std::string bytes = readAll(w / "project.RDF");
        figures.sameBytes = figures.sameBytes && bytes == readAll(w / "fprintf.RDF");
        figures.rdfBytes = bytes.size();
        const std::string fwritePath = fresh(w / "fwrite.RDF");
        state.ResumeTiming();
        t0 = Clock::now();
        fwriteBytes(bytes, fwritePath);
        figures.fwrite += since(t0);

        state.PauseTiming();
        const std::string csvPath = fresh(w / "export.CSV");
        state.ResumeTiming();
        t0 = Clock::now();
        // The values as they stand, as an absolute unfiltered export writes them.
        Workspace workspace;
        ExportValues values(csv, workspace, 0, 0, false);
        if (FileSave_NATIVE(csv, ExportRows{&values, nullptr, 0}, Config{}, csvPath) != 0)
            state.SkipWithError("CSV writer failed");
        figures.csv += since(t0);
        figures.csvBytes = fs::file_size(w / "export.CSV");

        // Reading back: the project's parser, then fscanf.
        DataSet back;
        back.filePath = (w / "project.RDF").string();
        QuietOperator op;
        t0 = Clock::now();
        const int rc = files::parseRawFile(back, op);
        figures.parse += since(t0);
        t0 = Clock::now();
        const int plainSamples = fscanfRdf(back.filePath, plainWords);
        figures.fscanf += since(t0);
        figures.sameWords = figures.sameWords && rc == 0 && back.sampleCount == Samples && plainSamples == Samples &&
                            std::memcmp(back.rawWords.data(), r.rawWords.data(), plainWords.size() * 2) == 0 &&
                            std::memcmp(plainWords.data(), r.rawWords.data(), plainWords.size() * 2) == 0;
        ++figures.repetitions;
    }
    if (!figures.sameBytes || !figures.sameWords)
        state.SkipWithError("the writers or the readers disagree");
    state.counters["rdf_MB"] = static_cast<double>(figures.rdfBytes) / 1e6;
}

}  // namespace

BENCHMARK(BM_RawFileWriteAndRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Figures& f = figures;
    if (f.repetitions > 0 && f.project > 0 && f.parse > 0) {
        const double n = f.repetitions;
        const double rdfNsPerByte = f.project / n * 1e9 / static_cast<double>(f.rdfBytes);
        const double csvNsPerByte = f.csv / n * 1e9 / static_cast<double>(f.csvBytes);
        std::printf("RDF write, %d samples, %.1f MB, %d repetitions side by side:\n", Samples, f.rdfBytes / 1e6,
                    f.repetitions);
        std::printf("  project writer %.3f s, fprintf writer %.3f s: %.1fx faster (minimum %.0fx), bytes %s\n",
                    f.project / n, f.fprintf / n, f.fprintf / f.project, MinimumWriteSpeedup,
                    f.sameBytes ? "identical" : "DIFFERENT");
        std::printf("  one fwrite of the same bytes %.3f s: the writer takes %.2fx the disk's time "
                    "(goal: at the disk's write rate, 1.00x)\n",
                    f.fwrite / n, f.project / f.fwrite);
        std::printf("  per byte: RDF writer %.2f ns, CSV writer %.2f ns (%.1f MB): %.2fx the CSV writer's cost "
                    "(minimum: no slower, <= 1.00x)\n",
                    rdfNsPerByte, csvNsPerByte, f.csvBytes / 1e6, rdfNsPerByte / csvNsPerByte);
        std::printf("RDF read: project parser %.3f s, fscanf reader %.3f s: %.1fx faster, words %s\n", f.parse / n,
                    f.fscanf / n, f.fscanf / f.parse, f.sameWords ? "identical" : "DIFFERENT");
    }
    std::error_code ec;
    fs::remove_all(workFolder(), ec);
    return 0;
}
