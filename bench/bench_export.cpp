// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the largest WorldSID record (250,000 rows x 91 columns) as CSV and as
// ISO MME: the project's writers against plain fprintf writers of the same
// files, measured in the same run, with the bytes checked identical. Then the
// export's filtering: channels side by side against Butfilt column by column,
// checked bit-identical.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "QuietOperator.h"
#include "config/Config.h"
#include "files/CsvWriter.h"
#include "files/ExportTime.h"
#include "files/FileSave.h"
#include "files/IsoWriter.h"
#include "processing/Butfilt.h"
#include "processing/DataSet.h"

namespace fs = std::filesystem;
using namespace torvan;

namespace {

// Puts one synthetic record through each writer and filter and compares what they produce. The
// benchmarks all read the same record from bigRecord, leave their files in one temporary folder
// and put their mean seconds in secondsPerRun. After the last of them main reads both, prints
// speed and equality, and deletes the folder. The fprintf writers are the reference for the bytes,
// so a change of file format has to be made in them too.
constexpr int Rows = 250'000;
constexpr int Columns = 91;
// Fixed, so that the two MME files, written at different moments, hold the same timestamp.
const LocalTime Stamp{2026, 12, 31, 12, 0, 0};

std::string twoDigit(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Built on the first call and kept for the later ones. Column 0 is the time, 1 to 54 the X, Y and
// Z of 18 LEDs, 55 to 60 the ambient counts, 61 to 72 two derived values for each of six ribs, and
// 73 to 90 one length per LED. The time has no entry in isoCodes, so the code of column c is at c
// - 1.
DataSet& bigRecord()
{
    static DataSet r = [] {
        DataSet t;
        t.applyTypeGeometry(WorldSid);
        t.setShape(Rows, Columns);
        t.startTimeMs = -10.0f;
        for (int i = 0; i < Rows; ++i) {
            float* row = &t.samples[static_cast<std::size_t>(i) * Columns];
            row[0] = static_cast<float>(t.startTimeMs + i * t.samplePeriodMs);
            for (int c = 1; c < Columns; ++c) {
                if (c >= 55 && c <= 60)
                    row[c] = static_cast<float>(2 * ((i * 7 + c * 131) % 4000));  // ambient counts
                else
                    row[c] = static_cast<float>(40.0 * std::sin(i * 0.0007 + c) + c - 45 + (i % 13) * 0.001);
            }
            // Rows 17, 5,017 and so on, 50 in all, give the second LED three equal coordinates,
            // which makes fprintfIso mark channels 4 to 6 with an error.
            if (i % 5000 == 17)
                row[4] = row[5] = row[6] = 3.0f;  // an LED that lost sight
        }
        const char* axes = "XYZ";
        int slot = 0;
        // Codes have 16 characters, as in D0RIBS01LEWSDSX0: the axis is at index 14 and the filter
        // letter at index 15. The loops below overwrite these positions to derive further codes,
        // and fprintfCsv reads the letter.
        for (int k = 0; k < 18; ++k)
            for (int a = 0; a < 3; ++a)
                t.isoCodes[slot++] = "D0RIBS" + twoDigit(k + 1) + "LEWSDS" + axes[a] + "0";
        for (const char* s : {"SENSTORE99PO00", "SENSBORE99PO00", "SENSMIRE99PO00", "SENSTOBL99PO00",
                              "SENSBOBL99PO00", "SENSMIBL99PO00"})
            t.isoCodes[slot++] = std::string("D0") + s;
        for (char d : {'U', 'C'})
            for (int rib = 0; rib < 6; ++rib) {
                // Takes the Y code of the middle one of a rib's three LEDs. Rib 0 uses slot 4,
                // D0RIBS02LEWSDSY0, which becomes D0RIBS02LEWSDSU0 and, on the second pass,
                // D0RIBS02LEWSDSC0. The six U codes come before the six C codes.
                std::string code = t.isoCodes[static_cast<std::size_t>(9 * rib + 4)].text();
                code[14] = d;
                t.isoCodes[slot++] = code;
            }
        for (int led = 0; led < 18; ++led) {
            // Starts from the LED's X code; the first becomes D0RIBS01LEWSDSLB. butfiltOneByOne
            // recognises these channels by the DSL in it.
            std::string code = t.isoCodes[static_cast<std::size_t>(3 * led)].text();
            code[14] = 'L';
            code[15] = 'B';
            t.isoCodes[slot++] = code;
        }
        t.appendTypeNameSuffix(" w/IRT");
        t.appendTypeNameSuffix(" w/Length Change");
        t.serialNumber = "123";
        t.directionLabel = "Left Side";
        t.testComment = "ATD-5";
        t.testDate = "12-31-2026";
        t.triggerMode = 1;
        return t;
    }();
    return r;
}

// The clock count in the name keeps separate runs apart. It is read once, on the first call, so
// later callers get the same path.
fs::path workFolder()
{
    static const fs::path p = [] {
        fs::path f = fs::temp_directory_path() / ("torvan_bench_export_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(f);
        return f;
    }();
    return p;
}

std::map<std::string, double> secondsPerRun;

// Stores the mean of the hand-taken seconds, so that two iterations of a project writer compare
// with one of its baseline. The rate counter uses the library's own time instead, which also
// covers work outside the hand-taken span, such as removing an old folder.
void record(benchmark::State& state, const std::string& name, double seconds)
{
    secondsPerRun[name] = seconds / static_cast<double>(state.iterations());
    state.counters["values_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * Rows * Columns,
                                                        benchmark::Counter::kIsRate);
}

// --- plain fprintf writers of the same files -------------------------------------

int fprintfCsv(const DataSet& r, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    const char letter = r.isoCodes[1].text()[15];
    std::fprintf(f, "Torvan Type: %s,,,,,,", r.typeName().c_str());
    std::fprintf(f, "Data is Absolute,,,,,,");
    std::fprintf(f, "ISO Filter code=%c", letter);
    std::fprintf(f, "%s", csvClassText(letter).c_str());
    std::fprintf(f, "ISO CSV Format\r");
    std::fprintf(f, "Torvan Facing Toward Dummy %s,,,,,,", r.directionLabel.c_str());
    std::fprintf(f, "Serial Number:%s,,,,,,", r.serialNumber.c_str());
    std::fprintf(f, "ISO Test Object code=%c,,,,", r.isoCodes[1].text()[0]);
    std::fprintf(f, "Trigger:%d\r", r.triggerMode);
    std::fprintf(f, "ATD: %s,,,,,,", r.testComment.c_str());
    std::fprintf(f, "Test Date:%s,,,,,,", r.testDate.c_str());
    std::fprintf(f, "ISO Position code=%c\r", r.isoCodes[1].text()[1]);
    std::fprintf(f, "Time(ms),");
    // Column j is named by isoCodes[j - 1]. The last name ends the line without a comma, while
    // each data row below keeps a comma after its last value; the byte comparison covers both.
    for (int j = 1; j < r.columnCount; ++j)
        std::fprintf(f, j + 1 < r.columnCount ? "%s," : "%s\r", r.isoCodes[j - 1].text().c_str());
    for (int i = 0; i < r.sampleCount; ++i) {
        for (int c = 0; c < r.columnCount; ++c)
            std::fprintf(f, "%4.2f,", r.samples[static_cast<std::size_t>(i) * r.columnCount + c]);
        std::fprintf(f, "\r");
    }
    return std::fclose(f) == 0 ? 0 : -1;
}

int fprintfIso(const DataSet& r, const std::string& folder, const std::string& name)
{
    // Builds folder/name/name.MME, then CHANNEL/name.CHN and CHANNEL/name.001 to name.090 beside
    // it. Folders are made outermost first, since create_directory does not create missing
    // parents.
    const std::string test = folder + "/" + name;
    fs::create_directory(test);
    // Labels are padded to 28 characters, the length of the longest, such as "Customer project
    // ref. number", so the colons line up. The files are opened in binary mode, or Windows would
    // turn CR LF into CR CR LF.
    auto line = [](std::FILE* f, const char* label, const std::string& value) {
        std::fprintf(f, "%-28s:%s\r\n", label, value.c_str());
    };
    std::FILE* f = std::fopen((test + "/" + name + ".MME").c_str(), "wb");
    const char* nv = "NOVALUE";
    const std::pair<const char*, std::string> mme[] = {
        {"Data format edition number", "1.4"}, {"Laboratory name", nv}, {"Laboratory contact name", nv},
        {"Laboratory contact phone", nv}, {"Laboratory contact fax", nv}, {"Laboratory contact email", nv},
        {"Laboratory test ref. number", name}, {"Test Series", name}, {"Customer name", nv},
        {"Customer test ref. number", nv}, {"Customer project ref. number", nv}, {"Customer order number", nv},
        {"Customer cost unit", nv}, {"Customer test engineer name", nv}, {"Customer test engineer phone", nv},
        {"Customer test engineer fax", nv}, {"Customer test engineer email", nv}, {"Title", nv},
        {"Medium No./number of media", "1/1"}, {"Timestamp", timestampText(Stamp)}, {"Type of the test", nv},
        {"Subtype of the test", nv}, {"Regulation", nv}, {"Reference temperature", nv},
        {"Relative air humidity", nv}, {"Date of the test", r.testDate}, {"Number of test objects", "2"},
        {"Name of test object 1", nv}, {"Velocity test object 1", nv}, {"Mass test object 1", nv},
        {"Driver position object 1", "0"}, {"Impact side test object 1", "00"},
        {"Type of test object 1", std::string(1, r.isoCodes[0].text()[0])}, {"Class of test object 1", nv},
        {"Code of test object 1", nv}, {"Ref. number of test object 1", nv}, {"Name of test object 2", nv},
        {"Velocity test object 2", nv}, {"Mass test object 2", nv}, {"Driver position object 2", "0"},
        {"Impact side test object 2", "00"}, {"Type of test object 2", "0"}, {"Class of test object 2", nv},
        {"Code of test object 2", nv}, {"Ref. number of test object 2", nv},
    };
    for (const auto& [label, value] : mme)
        line(f, label, value);
    std::fclose(f);
    const std::string channel = test + "/CHANNEL";
    fs::create_directory(channel);
    f = std::fopen((channel + "/" + name + ".CHN").c_str(), "wb");
    line(f, "Instrumentation standard", "ISO 6487 (1987) / SAE J211 (MAR95)");
    line(f, "Number of channels", std::to_string(r.columnCount - 1));
    for (int j = 1; j < r.columnCount; ++j) {
        char label[32];
        std::snprintf(label, sizeof label, "Name of channel %3.3d", j);
        line(f, label, r.isoCodes[j - 1].text());
    }
    std::fclose(f);
    // Indexed by column. One sample is enough to flag an LED: its three coordinates are equal and
    // between 1 and 7, with 0.001 to spare for rounding. In row 17 columns 4 to 6 hold 3.0, so k =
    // 1 sets errors[4] to errors[6]. The scan comes before the channel files because each states
    // the answer above its values.
    std::vector<char> errors(static_cast<std::size_t>(r.columnCount), 0);
    for (int i = 0; i < r.sampleCount; ++i)
        for (int k = 0; k < r.ledCount; ++k) {
            const float* v = &r.samples[static_cast<std::size_t>(i) * r.columnCount + 1 + 3 * k];
            if (!errors[1 + 3 * k] && v[0] >= 0.999f && v[0] <= 7.001f && v[1] == v[0] && v[2] == v[0])
                errors[1 + 3 * k] = errors[2 + 3 * k] = errors[3 + 3 * k] = 1;
        }
    // The time column gets no file; the sampling interval and the time of the first sample stand
    // in for it.
    for (int j = 1; j < r.columnCount; ++j) {
        char path[512];
        std::snprintf(path, sizeof path, "%s/%s.%3.3d", channel.c_str(), name.c_str(), j);
        f = std::fopen(path, "wb");
        const std::string& code = r.isoCodes[j - 1].text();
        char text[256];
        line(f, "Test object number", code.substr(0, 1));
        line(f, "Errors occurred", errors[j] ? "YES" : "NO");
        line(f, "Name of the channel", ChannelDescription(r.isoCodes[j - 1], 0));
        line(f, "Laboratory channel code", nv);
        line(f, "Customer channel code", nv);
        line(f, "Channel code", code);
        line(f, "Unit", code.find("SENS") != std::string::npos ? "1" : "mm");
        line(f, "Reference system", "Local");
        std::snprintf(text, sizeof text, "Torvan Type %s s/n:%s  Direction: %s  Trigger:%d", r.typeName().c_str(),
                      r.serialNumber.c_str(), r.directionLabel.c_str(), r.triggerMode);
        line(f, "Transducer type", text);
        line(f, "Pre-filter type", "none");
        line(f, "Cut off frequency", "None");
        line(f, "Channel amplitude class", std::to_string(GetCAC(r.isoCodes[j - 1])));
        line(f, "Bit resolution", "16");
        line(f, "Reference channel", "Implicit");
        line(f, "Reference channel name", nv);
        line(f, "Data source", r.testComment);
        line(f, "Data status", "ok");
        std::snprintf(text, sizeof text, "%f", r.samplePeriodMs / 1000);
        line(f, "Sampling interval", text);
        // Milliseconds become seconds: a start of -10 ms is written -0.0100.
        std::snprintf(text, sizeof text, "%.4f", r.startTimeMs / 1000);
        line(f, "Time of first sample", text);
        line(f, "Number of samples", std::to_string(r.sampleCount));
        for (const char* label : {"First global maximum value", "Time of maximum value", "First global minimum value",
                                  "Time of minimum value", "Start offset interval", "End offset interval"})
            line(f, label, nv);
        for (int i = 0; i < r.sampleCount; ++i)
            std::fprintf(f, "%E\r\n", r.samples[static_cast<std::size_t>(i) * r.columnCount + j]);
        std::fclose(f);
    }
    return 0;
}

// --- benchmarks ---------------------------------------------------------------------

void BM_CsvProjectWriter(benchmark::State& state)
{
    const DataSet& r = bigRecord();
    const std::string path = (workFolder() / "project.CSV").string();
    // The values are written as they stand, as an absolute unfiltered export has them.
    const ExportRows rows{r.samples.data(), nullptr, 0};
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (FileSave_NATIVE(r, rows, Config{}, path) != 0)
            state.SkipWithError("CSV writer failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    record(state, "csv_project", seconds);
}

void BM_CsvFprintfBaseline(benchmark::State& state)
{
    const DataSet& r = bigRecord();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        fprintfCsv(r, (workFolder() / "fprintf.CSV").string());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    record(state, "csv_fprintf", seconds);
}

void BM_IsoProjectWriter(benchmark::State& state)
{
    const DataSet& r = bigRecord();
    const ExportRows rows{r.samples.data(), nullptr, 0};
    double seconds = 0;
    for (auto _ : state) {
        // The folder of the previous iteration is removed ahead of t0, so each write starts from
        // nothing and the removal is not counted. The last one stays for main to compare.
        fs::remove_all(workFolder() / "P");
        std::string path = (workFolder() / "P.MME").string();
        QuietOperator op;
        const auto t0 = std::chrono::steady_clock::now();
        if (FileSave_ISO(op, r, rows, path, r.startTimeMs, Stamp) != 0)
            state.SkipWithError("ISO writer failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    record(state, "iso_project", seconds);
}

void BM_IsoFprintfBaseline(benchmark::State& state)
{
    const DataSet& r = bigRecord();
    double seconds = 0;
    for (auto _ : state) {
        fs::remove_all(workFolder() / "F" / "P");
        // fprintfIso creates only the levels below F, so F has to exist. The test is named P as in
        // the project's export, because the name goes into the file names and the MME text.
        fs::create_directories(workFolder() / "F");
        const auto t0 = std::chrono::steady_clock::now();
        fprintfIso(r, (workFolder() / "F").string(), "P");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    record(state, "iso_fprintf", seconds);
}

void BM_ExportFilterSideBySide(benchmark::State& state)
{
    const DataSet& r = bigRecord();
    Workspace workspace;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        prepareExportSamples(r, workspace, 600, 0, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    record(state, "filter_side_by_side", seconds);
}

std::vector<float> butfiltOneByOne(const DataSet& r, double* seconds)
{
    // Starts as a copy, so that the columns left unfiltered keep their values and the whole array
    // can be compared. The copy is made before t0 and not counted.
    std::vector<float> out = r.samples;
    std::vector<float> trace(Rows);
    std::vector<double> work;
    const auto t0 = std::chrono::steady_clock::now();
    for (int c = 1; c < Columns; ++c) {
        // The middle code of each group of three decides for the group: columns 1 to 3 look at
        // index 1, columns 55 to 57 at index 55. That works because each kind of channel fills
        // whole groups: 54, 6, 12 and 18 columns. Passing over SENS and DSL leaves 66 to filter.
        const std::string& code = r.isoCodes[1 + ((c - 1) / 3) * 3].text();
        if (code.find("SENS") != std::string::npos || code.find("DSL") != std::string::npos)
            continue;
        // Butfilt takes one contiguous trace, so the column is gathered out of the rows and put
        // back afterwards.
        for (int i = 0; i < Rows; ++i)
            trace[i] = r.samples[static_cast<std::size_t>(i) * Columns + c];
        Butfilt(trace.data(), 600, Rows, 0.1f, work);
        for (int i = 0; i < Rows; ++i)
            out[static_cast<std::size_t>(i) * Columns + c] = trace[i];
    }
    *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return out;
}

void BM_ExportFilterButfiltBaseline(benchmark::State& state)
{
    const DataSet& r = bigRecord();
    double seconds = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(butfiltOneByOne(r, &seconds).data());
    record(state, "filter_butfilt", seconds);
}

std::string readAll(const fs::path& p)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty
    // and so differs from a filled one.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only what a holds is looked up in b, so a file that b alone has goes unnoticed; main therefore
// calls this both ways round.
bool sameTree(const fs::path& a, const fs::path& b)
{
    for (const auto& e : fs::recursive_directory_iterator(a)) {
        const fs::path other = b / fs::relative(e.path(), a);
        if (e.is_regular_file() && readAll(e.path()) != readAll(other))
            return false;
    }
    return true;
}

}  // namespace

BENCHMARK(BM_CsvProjectWriter)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvFprintfBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsoProjectWriter)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsoFprintfBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFilterSideBySide)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFilterButfiltBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const fs::path w = workFolder();
    // Tells how many times faster ours is: 12 s against 3 s gives 4.0. The result is 0 when either
    // figure is missing.
    auto ratio = [](const char* base, const char* ours) {
        const auto b = secondsPerRun.find(base), o = secondsPerRun.find(ours);
        return (b != secondsPerRun.end() && o != secondsPerRun.end() && o->second > 0) ? b->second / o->second : 0.0;
    };
    if (fs::exists(w / "project.CSV") && fs::exists(w / "fprintf.CSV"))
        std::printf("CSV  %d x %d: project writer %.3f s, fprintf writer %.3f s, %.1fx faster, bytes %s\n", Rows,
                    Columns, secondsPerRun["csv_project"], secondsPerRun["csv_fprintf"], ratio("csv_fprintf", "csv_project"),
                    readAll(w / "project.CSV") == readAll(w / "fprintf.CSV") ? "identical" : "DIFFERENT");
    if (fs::exists(w / "P") && fs::exists(w / "F" / "P"))
        std::printf("ISO  %d x %d: project writer %.3f s, fprintf writer %.3f s, %.1fx faster, bytes %s\n", Rows,
                    Columns, secondsPerRun["iso_project"], secondsPerRun["iso_fprintf"], ratio("iso_fprintf", "iso_project"),
                    sameTree(w / "P", w / "F" / "P") && sameTree(w / "F" / "P", w / "P") ? "identical" : "DIFFERENT");
    if (secondsPerRun.count("filter_side_by_side") && secondsPerRun.count("filter_butfilt")) {
        // The filters run again here because the benchmarks keep no results. This time goes into
        // ignored, so the printed figures stay those measured.
        double ignored = 0;
        const DataSet& r = bigRecord();
        Workspace workspace;
        const float* exported = prepareExportSamples(r, workspace, 600, 0, false);
        const std::vector<float> alone = butfiltOneByOne(r, &ignored);
        // Compares bits, not values, over all 91 columns: 0.0 and -0.0 would count as different.
        const bool same = std::memcmp(alone.data(), exported, alone.size() * sizeof(float)) == 0;
        // The 66 is written by hand, 54 positions and 12 derived channels, and has to follow any
        // change to the record's codes.
        std::printf("Filter class 600, %d of 90 columns: side by side %.3f s, Butfilt one by one %.3f s, %.1fx faster, "
                    "results %s\n",
                    66, secondsPerRun["filter_side_by_side"], secondsPerRun["filter_butfilt"],
                    ratio("filter_butfilt", "filter_side_by_side"), same ? "bit-identical" : "DIFFERENT");
    }
    std::error_code ec;
    fs::remove_all(w, ec);
    return 0;
}
