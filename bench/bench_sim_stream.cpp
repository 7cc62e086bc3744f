// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the simulator streams the largest WorldSID raw download (250,000
// records of 120 words from the calibrated forward model) over loopback, beside
// its converted download of the same records (60 words each, no model) as the
// baseline. The client reads in large chunks and does not look at the bytes.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtNetwork/QTcpSocket>

#include <string>

#include "sim/Simulator.h"

namespace {

constexpr char Address[] = "127.0.3.240";
constexpr int StopMs = 25'000;  // 250,000 records at 10 kHz

std::string frame(const std::string& name, int a, int b)
{
    std::string s = name + '#' + std::to_string(a) + '#' + std::to_string(b) + '#';
    unsigned sum = 0;
    for (unsigned char c : s) sum += c;
    return s + std::to_string(sum % 256) + "\r\n";
}

void stream(benchmark::State& state, const char* command, int words)
{
    QTcpSocket socket;
    socket.connectToHost(QString::fromLatin1(Address), 3000);
    if (!socket.waitForConnected(3000)) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    const std::string cmd = frame(command, 0, StopMs);
    const qint64 expected = static_cast<qint64>(StopMs) * 10 * (2 * words + 1);
    for (auto _ : state) {
        socket.write(cmd.data(), static_cast<qint64>(cmd.size()));
        while (!socket.canReadLine()) socket.waitForReadyRead(5000);
        socket.readLine();
        qint64 got = 0;
        while (got < expected && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(5000)))
            got += socket.read(1 << 20).size();
        if (got != expected) state.SkipWithError("short stream");
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(StopMs) * 10, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ConvertedStream_Baseline(benchmark::State& state) { stream(state, "DUMPBINA", 60); }
void BM_RawStream(benchmark::State& state) { stream(state, "RAWDUMP", 120); }

}  // namespace

BENCHMARK(BM_ConvertedStream_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawStream)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    int qargc = 1;
    QCoreApplication app(qargc, argv);
    torvan::sim::SimulatorOptions o;
    o.address = Address;
    o.serialNumber = "123";
    o.status = 3;
    o.recordStartMs = -50;
    o.recordStopMs = StopMs;
    o.log = false;
    torvan::sim::Simulator sim(o);
    if (!sim.start()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
