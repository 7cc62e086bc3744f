// SPDX-License-Identifier: GPL-3.0-or-later
// Reading exported files back. The CSV of the largest WorldSID record (250,000 rows
// of 91 columns) and ISO MME channel files are written with the program's own
// writers, then read with the program's readers and, in the same benchmark, with a
// plain fscanf reader; both must give the same values bit for bit. The cost per
// value is printed for two file sizes to show that it stays flat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "QuietOperator.h"
#include "common/Operator.h"
#include "config/Config.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"

namespace {

using namespace torvan;

std::filesystem::path benchFolder()
{
    static const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::filesystem::temp_directory_path() / ("torvan_bench_read_" + std::to_string(stamp));
}

DataSet makeRecord(DeviceType type, int columns, int rows)
{
    DataSet r;
    r.applyTypeGeometry(type);
    r.setShape(rows, columns);
    r.resetTypeName();
    if (columns >= 73)
        r.appendTypeNameSuffix(" w/IRT");
    if (columns >= 91)
        r.appendTypeNameSuffix(" w/Length Change");
    for (int k = 0; k < columns - 1; ++k)
        r.isoCodes[k] = "D0RIBS01LEWSDSX0";
    for (int i = 0; i < rows; ++i) {
        r.at(i, 0) = static_cast<float>(-10.0 + i * r.samplePeriodMs);
        for (int c = 1; c < columns; ++c)
            r.at(i, c) = static_cast<float>(120.0 * std::sin(0.0007 * i + 0.3 * c) - 35.0 + 0.01 * (c % 9));
    }
    r.startTimeMs = -10.0f;
    r.serialNumber = "123";
    r.directionLabel = "Left Side";
    r.testComment = "bench";
    r.testDate = "12-25-2018";
    r.rawFileSaved = 1;
    return r;
}

// Writes a record with the program's writer once per (format, rows) and returns the
// path the reader takes.
std::string exportedFile(const std::string& ext, int rows)
{
    static std::map<std::string, std::string> made;
    const std::string key = ext + std::to_string(rows);
    if (made.count(key))
        return made[key];
    const std::filesystem::path folder = benchFolder() / key;
    std::filesystem::create_directories(folder);
    DataSet r = ext == "CSV" ? makeRecord(WorldSid, 91, rows) : makeRecord(WorldSid, 61, rows);
    QuietOperator op;
    const std::string path = (folder / ("B." + ext)).string();
    if (FileSaveTo(op, Config{}, r, {0, 0, 0}, path, LocalTime{}) != 0)
        std::fprintf(stderr, "export of %s failed\n", path.c_str());
    made[key] = ext == "MME" ? (folder / "B" / "B.MME").string() : path;
    return made[key];
}

// The plain reader: four header lines with fgets, then fscanf("%f,") to the end.
int fscanfCsv(const std::string& path, std::vector<float>& values, int columns)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    for (int i = 0; i < 4; ++i) {
        // The file's lines end in CR alone; read up to each CR.
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\r') {
        }
    }
    std::size_t n = 0;
    float v;
    while (n < values.size() && std::fscanf(f, "%f,", &v) == 1)
        values[n++] = v;
    std::fclose(f);
    return static_cast<int>(n / static_cast<std::size_t>(columns));
}

// The plain ISO reader: header lines with fgets up to "End offset interval", then
// fscanf("%f") per value, one channel file per column.
void fscanfIso(const std::string& prefix, std::vector<float>& values, int columns, int rows)
{
    char line[1024];
    for (int j = 1; j < columns; ++j) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", j);
        std::FILE* f = std::fopen((prefix + name).c_str(), "rb");
        while (std::fgets(line, sizeof line, f) && !std::strstr(line, "End offset interval")) {
        }
        for (int i = 0; i < rows; ++i)
            if (std::fscanf(f, "%f", &values[static_cast<std::size_t>(i) * columns + j]) != 1)
                break;
        std::fclose(f);
    }
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void report(benchmark::State& state, double project, double baseline, std::size_t values, bool same)
{
    const double n = static_cast<double>(values);
    state.counters["ns_per_value"] = project * 1e9 / n;
    state.counters["fscanf_ns_per_value"] = baseline * 1e9 / n;
    state.counters["speedup"] = baseline / project;
    state.counters["same_values"] = same ? 1 : 0;
    if (!same)
        state.SkipWithError("the readers disagree");
}

bool sameBits(const float* a, const float* b, std::size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }

void BM_ReadCsvFile(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const int columns = 91;
    const std::string path = exportedFile("CSV", rows);
    const std::size_t values = static_cast<std::size_t>(rows) * columns;
    std::vector<float> plain(values);
    double project = 0, baseline = 0;
    bool same = true;
    for (auto _ : state) {
        DataSet r;
        r.filePath = path;
        QuietOperator op;
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = ReadCSVFile(r, Config{}, op);
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        const int plainRows = fscanfCsv(path, plain, columns);
        const auto t2 = std::chrono::steady_clock::now();
        project += seconds(t0, t1);
        baseline += seconds(t1, t2);
        same = same && rc == 0 && r.sampleCount == rows && plainRows == rows &&
               sameBits(r.samples.data(), plain.data(), values);
        state.ResumeTiming();
    }
    report(state, project, baseline, values * state.iterations(), same);
}

void BM_ReadISOFile(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const int columns = 61;
    const std::string path = exportedFile("MME", rows);
    const std::string prefix = (std::filesystem::path(path).parent_path() / "CHANNEL" / "B.").string();
    const std::size_t values = static_cast<std::size_t>(rows) * columns;
    std::vector<float> plain(values);
    double project = 0, baseline = 0;
    bool same = true;
    for (auto _ : state) {
        DataSet r;
        r.filePath = path;
        QuietOperator op;
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = ReadISOFile(r, op);
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        fscanfIso(prefix, plain, columns, rows);
        const auto t2 = std::chrono::steady_clock::now();
        project += seconds(t0, t1);
        baseline += seconds(t1, t2);
        same = same && rc == 0 && r.sampleCount == rows;
        for (int i = 0; same && i < rows; ++i)
            same = sameBits(&r.samples[static_cast<std::size_t>(i) * columns + 1], &plain[static_cast<std::size_t>(i) * columns + 1],
                            static_cast<std::size_t>(columns - 1));
        state.ResumeTiming();
    }
    // The data columns are what both read from text.
    report(state, project, baseline, static_cast<std::size_t>(rows) * (columns - 1) * state.iterations(), same);
}

}  // namespace

BENCHMARK(BM_ReadCsvFile)->Arg(25000)->Arg(250000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadISOFile)->Arg(25000)->Arg(250000)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(benchFolder());
    return 0;
}
