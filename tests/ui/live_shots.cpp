// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-live-shots: pictures of the Live Display page while the display runs
// against the simulator (a WorldSID and a Polar), and of the firmware upload's
// progress on the Diagnostics page (for the documentation).
//   torvan-live-shots <output folder>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/RemainingCallbacks.h"
#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "config/ReadINIfile.h"
#include "sim/Simulator.h"
#include "ShotSupport.h"
#include "ui/MainWindow.h"
#include "ui/QtOperator.h"
#include "ui/ServicePanel.h"
#include "ui/Style.h"
#include "ui/Widgets.h"

using namespace torvan;
using torvan::shots::saveScreen;
using ui::Ctl;

namespace {

// The window's own popups, except that messages and the file dialog answer by
// themselves, and a caller can act inside the live display's event processing
// or at a step of the upload's progress.
class ShotOperator : public ui::QtOperator {
public:
    explicit ShotOperator(QWidget* parent) : QtOperator(parent, {}) {}
    void message(std::string_view title, std::string_view text) override
    {
        std::cerr << "[" << title << "] " << text << "\n";
    }
    std::optional<std::string> selectFile(const FileDialogRequest&) override { return file; }
    void progressUpdate(int percent) override
    {
        QtOperator::progressUpdate(percent);
        if (onProgress)
            onProgress(percent);
    }
    void processEvents() override
    {
        QtOperator::processEvents();
        if (onEvents)
            onEvents();
    }
    std::optional<std::string> file;
    std::function<void()> onEvents;
    std::function<void(int)> onProgress;
};

struct Shot {
    std::string type;
    int address;
    QString name;
    bool secondView;  // COORD_SYS_SW on (a WorldSID's ribs lie one behind the other in XY)
    bool polarRight;  // Polar only: "Right" on
    bool loader;      // also the firmware upload on the Diagnostics page
};

// Connects the window, wired as the program wires it, to a simulated instrument,
// opens the Live Display page and lets the display run for a second before the
// picture is taken and the page is left.
int shoot(const QString& out, const Shot& s)
{
    AppState state;
    Config config;
    DataSet record;
    DeviceInfo info;
    ui::MainWindow window;
    window.resize(1366, 740);
    window.show();
    ShotOperator op(&window);
    if (ReadINIfile(config, op, TORVAN_SOURCE_DIR "/templates") != 0)
        return 1;
    app::restoreTestObjects(window, TORVAN_SOURCE_DIR "/templates");
    app::applyConfigDefaults(window, config);

    sim::SimulatorOptions o;
    o.address = "127.0.0." + std::to_string(s.address);
    o.log = false;
    o.typeText = s.type;
    o.loaderIdleMs = 100;
    sim::Simulator simulator(o);
    if (!simulator.start()) {
        std::cerr << "simulator: " << simulator.lastError() << "\n";
        return 1;
    }
    ui::GuiContext gui{window, state, config, record, info, op, {}};
    app::wireServiceHooks(gui);
    app::TnMain tn(gui, QDir::tempPath().toStdString());
    tn.quitOnClose = false;
    tn.wire();
    ui::ServicePanel panel(gui);
    panel.wire();
    app::RemainingCallbacks remaining(gui);
    remaining.hooks.checkio = [](ui::GuiContext& g) { ui::Checkio(g); };
    remaining.wire();
    window.string(Ctl::IPADDRESS)->setText(QString::fromStdString(o.address));
    tn.CONNECT_BUT();
    if (state.linkStatus < 0)
        return 1;
    window.switchCtl(Ctl::COORD_SYS_SW)->setOn(s.secondView);
    if (s.polarRight)
        window.switchCtl(Ctl::DEMO_DIR_SW)->setOn(true);

    QElapsedTimer running;
    bool saved = false;
    op.onEvents = [&] {
        if (!saved && running.elapsed() > 1000) {
            window.grab().save(out + "/" + s.name + ".png");
            saved = true;
            window.setActivePage(ui::tabs::Connect);
        }
    };
    running.start();
    window.setActivePage(ui::tabs::Live);
    op.onEvents = {};

    if (s.loader) {
        const QString fw = QDir::temp().filePath("torvan-live-shots.ldr");
        {
            std::ofstream f(fw.toStdString(), std::ios::binary);
            for (int i = 0; i < 400; ++i)
                f << ":10" << i << "00A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5\n";
        }
        op.file = fw.toStdString();
        bool progressSaved = false;
        op.onProgress = [&](int percent) {
            if (!progressSaved && percent >= 40) {
                saveScreen(window, out + "/diagnostics-loader-progress.png");
                progressSaved = true;
            }
        };
        // Load Firmware pressed while the page's I/O check runs.
        window.button(Ctl::COPYWRITEBUT)->click();
        running.restart();
        op.onEvents = [&] {
            if (running.elapsed() > 500) {
                op.onEvents = {};
                remaining.LOADER();
            }
        };
        window.setActivePage(ui::tabs::Diagnostics);
        op.onEvents = {};
        window.setActivePage(ui::tabs::Connect);
        QFile::remove(fw);
        saved = saved && progressSaved;
    }
    tn.CONNECT_BUT();
    simulator.stop();
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: torvan-live-shots <output folder>\n");
        return 2;
    }
    QApplication application(argc, argv);
    ui::applyStyle(application);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    int failed = 0;
    failed += shoot(out, {"WorldSID", 253, "live-display", true, false, true});
    failed += shoot(out, {"Polar", 254, "live-display-polar", false, true, false});
    return failed == 0 ? 0 : 1;
}
