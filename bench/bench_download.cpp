// SPDX-License-Identifier: GPL-3.0-or-later
// Download of the largest raw recording (250,000 records of 120 words, 60 MB)
// from the simulator over loopback, against a bare socket loop that sends the
// same command and reads the same bytes in large chunks without looking at
// them. The ratio download / bare read says how much of the time is the
// program's own: record framing, checksums, copying and progress.
#include <benchmark/benchmark.h>

#include <QtCore/QByteArray>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "QuietOperator.h"
#include "device/Device.h"
#include "sim/Simulator.h"

namespace {

// Times two ways of fetching one stream from the simulator that main starts. Each timed function
// connects before its loop, so connecting is not measured, and then repeats its request over that
// connection. RatioReporter picks the medians out of the results as they are reported, and main
// divides them at the end. The simulator has to be running before the benchmarks start, and the
// registered names have to match those main looks up.
constexpr int Records = 250'000;
constexpr int Words = 120;
constexpr int WindowStartMs = 0;
// Ten records a millisecond: 250,000 records end at 25,000 ms.
constexpr int WindowStopMs = Records / 10;  // 10 kHz
constexpr char Address[] = "127.0.0.140";

void downloadWithTheProgram(benchmark::State& state)
{
    torvan::AppState app;
    QuietOperator op;
    torvan::DataSet record;
    if (torvan::ConnectEthernet(app, Address) != 0 || torvan::EthernetSync(app, op) != 3) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    const torvan::DownloadRequest request{torvan::RawDownload, WindowStartMs, WindowStopMs,
                                          std::to_string(WindowStartMs), std::to_string(WindowStopMs)};
    for (auto _ : state) {
        // A short download would look fast, so the record count is checked as well as the return
        // code.
        if (torvan::Download(app, op, record, request) != 0 || record.sampleCount != Records) {
            state.SkipWithError("download failed");
            return;
        }
        benchmark::DoNotOptimize(record.rawWords.data());
    }
    // A record is 241 bytes, 120 words and one byte more, so a download is 60,250,000. From 36
    // downloads on, the product passes the range of a 32-bit int, hence the 64-bit start.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Records * (2 * Words + 1));
    torvan::Disconnect(app);
}

void bareSocketRead(benchmark::State& state)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QString::fromLatin1(Address)), 3000);
    if (!socket.waitForConnected(2000)) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    const std::size_t total = static_cast<std::size_t>(Records) * (2 * Words + 1);
    std::vector<char> bytes(total);
    const std::string command = torvan::formatCommand("RAWDUMP", {WindowStartMs, WindowStopMs});
    for (auto _ : state) {
        socket.write(command.data(), static_cast<qint64>(command.size()));
        socket.waitForBytesWritten(2000);
        // The reply line comes before the binary records. readLine takes that line and leaves in
        // the buffer any records that arrived with it.
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(2000)) {
                state.SkipWithError("no reply line");
                return;
            }
        socket.readLine();
        std::size_t got = 0;
        while (got < total) {
            // Buffered bytes are looked at first because waitForReadyRead waits for new data: had
            // the rest of the stream already arrived, it would time out after 2 s and the run
            // would fail.
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(2000)) {
                state.SkipWithError("stream stopped");
                return;
            }
            got += static_cast<std::size_t>(socket.read(bytes.data() + got, static_cast<qint64>(total - got)));
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
}

// Keeps each benchmark's median real time (ms) for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medianMs;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Keyed by the function name without the suffixes for repetitions and the like, so that
        // main finds it by the registered name. The time is in the benchmark's own unit,
        // milliseconds for both.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
                medianMs[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    torvan::sim::SimulatorOptions options;
    options.address = Address;
    options.log = false;
    options.typeText = "WorldSID";
    options.serialNumber = "120";
    options.status = 3;
    options.erased = false;
    options.recordStartMs = -50;
    options.recordStopMs = WindowStopMs;
    options.patternRawFrames = true;
    torvan::sim::Simulator simulator(options);
    if (!simulator.start()) {
        std::fprintf(stderr, "bench_download: the simulator did not start on %s: %s\n", Address,
                     simulator.lastError().c_str());
        return 1;
    }

    benchmark::RegisterBenchmark("BM_BareSocketReadBaseline", bareSocketRead)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinWarmUpTime(0.3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_DownloadRaw250000x120", downloadWithTheProgram)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinWarmUpTime(0.3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto bare = reporter.medianMs.find("BM_BareSocketReadBaseline");
    const auto download = reporter.medianMs.find("BM_DownloadRaw250000x120");
    // A filter on the command line can leave one benchmark out, and then no ratio is printed.
    // Medians of 60 ms and 50 ms print 1.200.
    if (bare != reporter.medianMs.end() && download != reporter.medianMs.end() && bare->second > 0)
        std::printf("download / bare read = %.3f (target at most 1.25): median %.1f ms against %.1f ms\n",
                    download->second / bare->second, download->second, bare->second);
    simulator.stop();
    return 0;
}
