// SPDX-License-Identifier: GPL-3.0-or-later
// How many passes a second the live display makes for a WorldSID (18 LEDs, 54
// values) against the simulator over loopback, beside the bare position queries
// on the same link as the baseline: the gap is what drawing the ovals and
// processing the window's events cost. The window is the real one, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>

#include "QuietOperator.h"
#include "device/Device.h"
#include "device/Service.h"
#include "sim/Simulator.h"
#include "ui/Demo.h"
#include "ui/MainWindow.h"
#include "ui/Style.h"

namespace {

// Times batches of 200 position passes at three depths: bare getPoints calls, the same calls with
// the window's events after each, and the whole Demo loop. main starts the simulator first; each
// benchmark then opens its own link through Connected and drops it on return. BM_LiveDisplay sets
// demoRunning to 1 in the shared AppState, and LiveOperator clears it after 200 event calls, which
// bounds one Demo run.
constexpr char Address[] = "127.0.3.241";
constexpr int PassesPerIteration = 200;

// The live display's event processing: the window's own, then the pass count.
class LiveOperator : public QuietOperator {
public:
    void processEvents() override
    {
        QApplication::processEvents();
        // With app null the test stops before the increment, so event calls made while connecting
        // are not counted. passes has to return to 0 before each Demo run: left at 200, the next
        // call would make it 201 and clear demoRunning at once.
        if (app && ++passes >= PassesPerIteration)
            app->demoRunning = 0;
    }
    torvan::AppState* app = nullptr;
    int passes = 0;
};

struct Connected {
    torvan::AppState app;
    LiveOperator op;
    bool ok = false;
    Connected()
    {
        // The sync is tried only once ConnectEthernet has returned 0. A failure leaves ok false,
        // which callers must check before querying.
        ok = torvan::ConnectEthernet(app, Address) == 0 && torvan::EthernetSync(app, op) >= 0;
        app.linkStatus = ok ? 0 : -1;
    }
    // Runs after a failed connection too. The benchmarks declare their Connected first, so it
    // outlives the window and context that refer to it.
    ~Connected() { torvan::Disconnect(app); }
};

void BM_PositionQueries_Baseline(benchmark::State& state)
{
    Connected c;
    if (!c.ok) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    std::array<double, torvan::MaxLivePositions> values{};
    for (auto _ : state) {
        for (int i = 0; i < PassesPerIteration; ++i) {
            int count = 0;
            // 54 is three values for each of the 18 LEDs.
            if (torvan::getPoints(c.app, c.op, count, values) != 0 || count != 54)
                state.SkipWithError("bad positions");
        }
    }
    // The library multiplies 200 by the iterations and divides by the elapsed time: 10 iterations
    // in 4 s give 500 passes/s. UseRealTime makes that wall time, so waiting for replies counts.
    state.counters["passes/s"] =
        benchmark::Counter(PassesPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

// The queries with the window's event processing after each, nothing drawn.
void BM_PositionQueriesAndEvents(benchmark::State& state)
{
    Connected c;
    if (!c.ok) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    torvan::ui::MainWindow window;
    window.resize(1366, 740);
    window.show();
    window.setPageShown(torvan::ui::tabs::Live, true);
    window.setActivePage(torvan::ui::tabs::Live);
    std::array<double, torvan::MaxLivePositions> values{};
    for (auto _ : state) {
        for (int i = 0; i < PassesPerIteration; ++i) {
            int count = 0;
            if (torvan::getPoints(c.app, c.op, count, values) != 0 || count != 54)
                state.SkipWithError("bad positions");
            QApplication::processEvents();
        }
    }
    state.counters["passes/s"] =
        benchmark::Counter(PassesPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LiveDisplay(benchmark::State& state)
{
    Connected c;
    if (!c.ok) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    torvan::Config config;
    torvan::DataSet record;
    record.deviceType = torvan::WorldSid;
    torvan::DeviceInfo info;
    torvan::ui::MainWindow window;
    window.resize(1366, 740);
    window.show();
    window.setPageShown(torvan::ui::tabs::Live, true);
    window.setActivePage(torvan::ui::tabs::Live);
    torvan::ui::GuiContext gui{window, c.app, config, record, info, c.op, {}};
    torvan::ui::DemoHooks hooks;
    hooks.getPoints = [&c](int& count, std::array<double, torvan::ui::MaxDemoValues>& values) {
        return torvan::getPoints(c.app, c.op, count, values);
    };
    c.op.app = &c.app;
    for (auto _ : state) {
        c.op.passes = 0;
        c.app.demoRunning = 1;
        torvan::ui::Demo(gui, hooks);
    }
    state.counters["passes/s"] =
        benchmark::Counter(PassesPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_PositionQueries_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PositionQueriesAndEvents)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiveDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, leaving the benchmark options in argv for Initialize.
    // QApplication keeps a reference to qargc, so qargc must live as long as it does.
    int qargc = 1;
    QApplication application(qargc, argv);
    torvan::ui::applyStyle(application);
    torvan::sim::SimulatorOptions o;
    o.address = Address;
    o.log = false;
    torvan::sim::Simulator sim(o);
    if (!sim.start())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
