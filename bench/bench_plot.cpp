// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the largest plots offscreen: 12 time histories of 600,000 samples and a
// rib trajectory of 2 x 600,000 points, with the Plot page's settings (min/max
// envelope per pixel column for time plots; curves of more segments than the
// view's edges have pixels drawn from a pixel mask, shorter ones simplified to
// half a pixel) against every point drawn, in the same run; then the two
// pictures are compared pixel by pixel. Both use the page's line drawing (a
// thick line as one-pixel passes).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <qcustomplot.h>

#include "QuietOperator.h"
#include "ui/Graph.h"
#include "ui/MainWindow.h"
#include "ui/PlotData.h"
#include "ui/PlotPage.h"
#include "ui/PlotPageView.h"
#include "ui/Widgets.h"

using namespace torvan;

namespace {

// Renders the same plot with decimation on and off, times both, and measures how far the two
// pictures differ. Scene fills a synthetic data set and drives the real Plot page code; renderRun
// selects a plot, sets the decimation, times the renders and leaves its mean time and last picture
// in two maps under a text key. After the benchmarks have run, main joins the results in pairs by
// those keys. The scenes are shared between benchmarks, so each run sets its plot and decimation
// again before timing.
constexpr int Rows = 600000;
constexpr int Width = 1200;
constexpr int Height = 700;

// One window with the largest Hybrid III 50th data set in memory.
struct Scene {
    AppState app;
    Config config;
    DataSet record;
    DeviceInfo info;
    QuietOperator op;
    ui::MainWindow window;
    // gui holds references to the members above it and page takes gui, so this order of
    // declaration matters: members are built from top to bottom and destroyed in reverse.
    ui::GuiContext gui{window, app, config, record, info, op, {}};
    ui::PlotPage page{gui};

    // crashLike: the LEDs rest (noise of 0.05 mm) but for one 40 ms impact;
    // otherwise every sample moves (the worst case for any decimation).
    explicit Scene(bool crashLike = false)
    {
        record.applyTypeGeometry(Hybrid50th);
        // Column 0 is time and 26 data columns follow, for which 26 codes are filled in below. At
        // four bytes a value the rows take about 65 MB for each scene.
        record.setShape(Rows, 27);
        record.startTimeMs = -20.0f;
        // The digit runs from 1 to 6 and repeats, X and Y alternate, and the side changes at k =
        // 12. For k = 15, 15 / 2 = 7 and 7 % 6 = 1, which gives "D0RIBS02RIH3DSY0".
        for (int k = 0; k < 24; ++k)
            record.isoCodes[static_cast<std::size_t>(k)] =
                std::string("D0RIBS0") + char('1' + (k / 2) % 6) + (k < 12 ? "LE" : "RI") + "H3DS" + "XY"[k % 2] + "0";
        record.isoCodes[24] = "D0SENSLE9999PO00";
        record.isoCodes[25] = "D0SENSRI9999PO00";
        for (int i = 0; i < Rows; ++i) {
            // Ten samples to the millisecond: row 0 is at -20 ms, matching startTimeMs, and the
            // last row is at 59,979.9 ms.
            record.at(i, 0) = static_cast<float>(-20.0 + i * 0.1);
            for (int c = 1; c < 27; ++c) {
                if (crashLike) {
                    // u goes from 0 to 1 over rows 300,000 to 300,400, which is 40 ms. The squared
                    // sine starts and ends at 0 and peaks at 1 in row 300,200, so the pulse joins
                    // the resting level without a step. At the peak odd columns move by 12 and
                    // even ones by 40, and the 3 * c term keeps the resting levels apart.
                    const double u = (i - 300000) / 400.0;
                    const double pulse = u > 0 && u < 1 ? std::pow(std::sin(3.14159265 * u), 2) : 0.0;
                    record.at(i, c) = static_cast<float>(-60.0 + 3 * c + 40.0 * pulse * (c % 2 ? 0.3 : 1.0) +
                                                         0.05 * std::sin(2.1 * i * c));
                } else {
                    // A slow wave, a ripple that repeats about every 483 rows, and a small term
                    // that changes from one row to the next. The column number enters the phases,
                    // so the curves do not coincide.
                    record.at(i, c) = static_cast<float>(30.0 * std::sin(0.00002 * i * (c + 3) + c) +
                                                         6.0 * std::sin(0.013 * i + c) + 0.1 * std::sin(2.1 * i * c));
                }
            }
        }
        record.directionLabel = "CENTER in X Dir";
        window.string(ui::Ctl::StrStatus)->setText("Downloaded Torvan Data in Memory");
        ui::SetupPlotScreen(gui);
        window.resize(Width + 400, Height + 120);
    }
    QCustomPlot* plot() { return window.graph(ui::Ctl::DATAPLOT)->plot(); }
    void choose(int value)
    {
        // PlotData is given only the context, not the choice, so the ring must hold the value
        // before the call.
        window.ring(ui::Ctl::PLOTDATA)->selectValue(value);
        ui::PlotData(gui);
    }
    // Our settings (decimated) or every point drawn.
    void decimate(bool on)
    {
        // Acts on the plottables present at the time of the call, hence after choose. Graphs and
        // trajectory curves have separate switches, and a plottable of another type is left as it
        // is. Nothing is redrawn here; the next render picks up the setting.
        for (int i = 0; i < plot()->plottableCount(); ++i) {
            if (auto* g = qobject_cast<QCPGraph*>(plot()->plottable(i)))
                g->setAdaptiveSampling(on);
            if (auto* c = qobject_cast<ui::TrajectoryCurve*>(plot()->plottable(i)))
                c->setDecimated(on);
        }
    }
    // The size comes from the arguments and not from the window, so both pictures of a pair have
    // the equal dimensions that differingShare needs.
    QImage render() { return plot()->toPixmap(Width, Height, 1.0).toImage(); }
};

Scene& scene()
{
    // Built on first use and not at program start, because its widgets need the QApplication that
    // main creates. Later benchmarks reuse the filled data.
    static Scene s;
    return s;
}

Scene& crashScene()
{
    static Scene s(true);
    return s;
}

std::map<std::string, double> secondsPerRun;
std::map<std::string, QImage> pictures;

void renderRun(benchmark::State& state, int choice, bool decimated, const char* key, bool zoomed,
               bool crashLike = false)
{
    Scene& s = crashLike ? crashScene() : scene();
    s.choose(choice);
    s.decimate(decimated);
    if (zoomed) {
        // A tenth of the record, as after a zoom box: what a pan redraws.
        const QCPRange r = s.plot()->xAxis->range();
        // For an axis from -20 to 59,980 this shows 26,980 to 32,980, the middle tenth.
        s.plot()->xAxis->setRange(r.lower + 0.45 * r.size(), r.lower + 0.55 * r.size());
    }
    double seconds = 0;
    QImage last;
    for (auto _ : state) {
        // Timed by hand beside the library's own measurement, because main needs the mean after
        // the library has finished reporting. Building the scene and the plot stays outside the
        // loop and is not counted.
        const auto t0 = std::chrono::steady_clock::now();
        last = s.render();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(last.constBits());
    }
    secondsPerRun[key] = seconds / static_cast<double>(state.iterations());
    pictures[key] = last;
    // Samples held by the plot, not points drawn: 12 curves give 7,200,000 with either setting,
    // zoomed or not.
    state.counters["points"] = static_cast<double>(Rows) * s.plot()->plottableCount();
}

// The keys must match those in main's table; a pair with an unknown key is passed over without a
// message.
void BM_TimePlot12x600k_Project(benchmark::State& st) { renderRun(st, 0, true, "time_project", false); }
void BM_TimePlot12x600k_EveryPoint(benchmark::State& st) { renderRun(st, 0, false, "time_every", false); }
void BM_TimePlotZoomed_Project(benchmark::State& st) { renderRun(st, 0, true, "zoom_project", true); }
void BM_TimePlotZoomed_EveryPoint(benchmark::State& st) { renderRun(st, 0, false, "zoom_every", true); }
void BM_RibTrajectory2x600k_Project(benchmark::State& st) { renderRun(st, 16, true, "traj_project", false); }
void BM_RibTrajectory2x600k_EveryPoint(benchmark::State& st) { renderRun(st, 16, false, "traj_every", false); }
void BM_CrashTrajectory2x600k_Project(benchmark::State& st) { renderRun(st, 16, true, "crash_project", false, true); }
void BM_CrashTrajectory2x600k_EveryPoint(benchmark::State& st) { renderRun(st, 16, false, "crash_every", false, true); }

// Building the plot (copying 12 x 600,000 samples into the graph) once per choice.
void BM_PlotDataAllX(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state)
        s.choose(0);
}

// Pixels that differ by more than a small tolerance in any channel.
double differingShare(const QImage& a, const QImage& b, int* maxDiff)
{
    // Pictures that cannot be compared count as wholly different, and maxDiff is then not written,
    // so the caller has to initialise it.
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    // RGB32 stores each pixel as one 32-bit QRgb, which the casts of the scan lines below rely on.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long long differing = 0;
    int worst = 0;
    for (int r = 0; r < x.height(); ++r) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) {
            const int d = std::max({std::abs(qRed(p[c]) - qRed(q[c])), std::abs(qGreen(p[c]) - qGreen(q[c])),
                                    std::abs(qBlue(p[c]) - qBlue(q[c]))});
            // worst takes in differences within the tolerance too, while only those above 16 count
            // towards the share: 16 does not, 17 does. With 840 such pixels out of 1200 x 700 the
            // result is 0.001, printed as 0.100 %.
            worst = std::max(worst, d);
            differing += d > 16 ? 1 : 0;
        }
    }
    *maxDiff = worst;
    return static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
}

}  // namespace

BENCHMARK(BM_TimePlot12x600k_Project)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimePlot12x600k_EveryPoint)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimePlotZoomed_Project)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimePlotZoomed_EveryPoint)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RibTrajectory2x600k_Project)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RibTrajectory2x600k_EveryPoint)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrashTrajectory2x600k_Project)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrashTrajectory2x600k_EveryPoint)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotDataAllX)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A platform already set in the environment wins. This has to come before QApplication, which
    // picks its platform when constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argv first and Initialize then removes the benchmark ones,
    // so whatever is left is unrecognised and ends the program with 1.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Each row is a label, the decimated key and the every-point key. The order matters, since the
    // speed-up divides the third entry's time by the second's: 200 ms against 20 ms prints 10.0x.
    const char* rows[][3] = {{"Time plot, 12 x 600,000 samples", "time_project", "time_every"},
                             {"Time plot zoomed to a tenth", "zoom_project", "zoom_every"},
                             {"Rib 1 XY trajectory, 2 x 600,000 points, moving at every sample", "traj_project", "traj_every"},
                             {"Rib 1 XY trajectory, 2 x 600,000 points, one impact in a resting record", "crash_project", "crash_every"}};
    for (const auto& r : rows) {
        // A benchmark filter can leave out either half of a pair. Using count avoids the empty
        // entries that operator[] would insert.
        if (!secondsPerRun.count(r[1]) || !secondsPerRun.count(r[2]))
            continue;
        int worst = 0;
        const double share = differingShare(pictures[r[1]], pictures[r[2]], &worst);
        std::printf("%s at %dx%d: project settings %.1f ms, every point drawn %.1f ms, %.1fx faster; "
                    "pictures differ in %.3f %% of pixels (largest channel difference %d)\n",
                    r[0], Width, Height, 1000 * secondsPerRun[r[1]], 1000 * secondsPerRun[r[2]],
                    secondsPerRun[r[2]] / secondsPerRun[r[1]], 100 * share, worst);
    }
    // Saves each picture taken as its key plus .png in the named folder, including those whose
    // partner did not run.
    if (const char* out = std::getenv("TORVAN_BENCH_PICTURES")) {
        for (const auto& [key, image] : pictures)
            image.save(QString("%1/%2.png").arg(out, QString::fromStdString(key)));
    }
    return 0;
}
