// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-service-shots: pictures of the Diagnostics page while the I/O check runs
// against the simulator, for the older and the newer hardware generation, and of
// the wait panel of the calibration upload (for the documentation).
//   torvan-service-shots <output folder>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <iostream>

#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "device/Service.h"
#include "config/ReadINIfile.h"
#include "sim/Simulator.h"
#include "ShotSupport.h"
#include "ui/MainWindow.h"
#include "ui/ServicePanel.h"
#include "ui/Style.h"
#include "ui/WaitPanel.h"
#include "ui/Widgets.h"

using namespace torvan;
using torvan::shots::pump;
using torvan::shots::saveScreen;
using ui::Ctl;

namespace {

// Answers every question with its default, prints what it was asked, and lets a
// caller act inside the I/O check's event processing.
class ShotOperator : public Operator {
public:
    void message(std::string_view title, std::string_view text) override { std::cerr << "[" << title << "] " << text << "\n"; }
    bool confirm(std::string_view, std::string_view) override { return true; }
    int twoButtons(std::string_view, std::string_view, std::string_view, std::string_view, int d) override { return d; }
    std::optional<std::string> prompt(std::string_view, std::string_view, std::size_t) override { return std::nullopt; }
    std::optional<std::string> selectFile(const FileDialogRequest&) override { return std::nullopt; }
    void progressOpen(std::string_view, std::string_view) override {}
    void progressUpdate(int) override {}
    void progressClose() override {}
    void statusText(std::string_view, Rgb) override {}
    void processEvents() override
    {
        QApplication::processEvents();
        if (onEvents)
            onEvents();
    }
    void wait(int milliseconds) override { torvan::shots::pump(milliseconds); }
    std::function<void()> onEvents;
};

// Connects the window to a simulated instrument, opens the Diagnostics page and
// runs the I/O check until its numerics have been refreshed, then saves the page.
int shoot(const QString& out, const std::string& serial, const QString& name, int address, bool waitPanel)
{
    AppState state;
    Config config;
    DataSet record;
    DeviceInfo info;
    ui::MainWindow window;
    window.resize(1366, 740);
    window.show();
    ShotOperator op;
    if (ReadINIfile(config, op, TORVAN_SOURCE_DIR "/templates") != 0)
        return 1;
    app::restoreTestObjects(window, TORVAN_SOURCE_DIR "/templates");
    app::applyConfigDefaults(window, config);

    sim::SimulatorOptions o;
    o.address = "127.0.0." + std::to_string(address);
    o.log = false;
    o.typeText = "WorldSID";
    o.serialNumber = serial;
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
    window.string(Ctl::IPADDRESS)->setText(QString::fromStdString(o.address));
    tn.CONNECT_BUT();
    if (state.linkStatus < 0)
        return 1;
    window.button(Ctl::COPYWRITEBUT)->click();
    window.setActivePage(ui::tabs::Diagnostics);

    // Something to see: an LED lit, one sensor switched off, the trigger input active.
    window.slide(Ctl::LEDSEL)->setValue(4);
    window.slide(Ctl::LEDDRIVE)->setValue(60);
    window.switchCtl(Ctl::S3KILL)->setValue(1);
    window.switchCtl(Ctl::TRIGGEROUT_SW)->setValue(1);
    simulator.setInput(sim::IoInput::Trigger, true);
    // The newer generation starts from the instrument's outputs: sensor 3 off there.
    if (waitPanel)
        SetOutputs(state, op, iobits::revd::SensorOff[2]);

    QElapsedTimer running;
    running.start();
    bool saved = false;
    op.onEvents = [&] {
        QThread::msleep(10);
        if (!saved && running.elapsed() > 1300) {
            window.grab().save(out + "/" + name + ".png");
            saved = true;
            state.ioCheckRunning = 0;
        }
    };
    panel.CHECKIOBUT();
    window.setActivePage(ui::tabs::Connect);
    if (waitPanel) {
        // The wait panel of the calibration upload over the connected window.
        ui::WaitPanel wait(&window);
        wait.showNow();
        pump(300);
        saveScreen(window, out + "/calibration-wait-panel.png");
    }
    tn.CONNECT_BUT();
    simulator.stop();
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: torvan-service-shots <output folder>\n");
        return 2;
    }
    QApplication application(argc, argv);
    ui::applyStyle(application);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    int failed = 0;
    failed += shoot(out, "57", "diagnostics-io-older", 251, false);
    failed += shoot(out, "150", "diagnostics-io-newer", 252, true);
    return failed == 0 ? 0 : 1;
}
