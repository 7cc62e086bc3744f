// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-window-shots: pictures of the window as a test engineer checks it (for
// the documentation): the Connect page after fifty connects, the whole window on
// a 1280x720 screen and on a 1920x1080 one, a download whose conversion fails
// for want of its calibration file, and a plot saved as a picture.
//   torvan-window-shots <output folder>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>
#include <iostream>

#include "ShotSupport.h"
#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "config/ReadINIfile.h"
#include "sim/Simulator.h"
#include "sim/cal/CalibrationGenerator.h"
#include "ui/ExportPage.h"
#include "ui/MainWindow.h"
#include "ui/PlotPage.h"
#include "ui/PlotPageView.h"
#include "ui/Style.h"
#include "ui/Widgets.h"

using namespace torvan;
using torvan::shots::AutoOperator;
using torvan::shots::pump;
using torvan::shots::saveScreen;
using ui::Ctl;

namespace {

// A 1280x720 screen less the title bar of a usual window manager.
constexpr int TitleBar = 32;

sim::SimulatorOptions instrument(const char* address, const char* serial)
{
    sim::SimulatorOptions o;
    o.address = address;
    o.log = false;
    o.timeScale = 100.0;
    o.typeText = "WorldSID";
    o.serialNumber = serial;
    o.status = 3;
    o.erased = false;
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: torvan-window-shots <output folder>\n");
        return 2;
    }
    QApplication application(argc, argv);
    ui::applyStyle(application);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    AppState state;
    Config config;
    DataSet record;
    DeviceInfo info;
    ui::MainWindow window;
    window.resize(1280, 720 - TitleBar);
    window.show();
    AutoOperator op(window);
    // The calibration file's popup is shown for real, pictured over the window, and closed.
    QString picture;
    op.onMessage = [&](std::string_view title, std::string_view text) {
        if (picture.isEmpty() || title != "Calibration File Error")
            return;
        QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok, &window);
        box.show();
        box.move(window.geometry().center() - box.rect().center());
        pump(300);
        saveScreen(window, picture);
        picture.clear();
    };
    if (ReadINIfile(config, op, TORVAN_SOURCE_DIR "/templates") != 0)
        return 1;
    // No calibration file lies here yet: the raw download of serial 123 cannot be converted.
    const std::string cal = QDir::temp().filePath("torvan-calibration").toStdString();
    QDir(QString::fromStdString(cal)).removeRecursively();
    QDir().mkpath(QString::fromStdString(cal));
    config.calibrationFolder = cal;
    app::restoreTestObjects(window, TORVAN_SOURCE_DIR "/templates");
    app::applyConfigDefaults(window, config);
    ui::GuiContext gui{window, state, config, record, info, op, {}};
    app::wireServiceHooks(gui);
    app::TnMain tn(gui, QDir::tempPath().toStdString());
    tn.quitOnClose = false;
    tn.stayWaitMs = 0;
    tn.wire();
    ui::PlotPage plotPage(gui);
    plotPage.wire();
    ui::ExportPage exportPage(gui);
    exportPage.wire();
    auto save = [&](const QString& name) {
        pump(200);
        window.grab().save(out + "/" + name + ".png");
    };

    // Fifty connects in a row to a WorldSID holding a recording.
    sim::Simulator s57(instrument("127.0.0.251", "57"));
    if (!s57.start()) {
        std::cerr << "simulator: " << s57.lastError() << "\n";
        return 1;
    }
    window.string(Ctl::IPADDRESS)->setText("127.0.0.251");
    for (int i = 0; i < 50; ++i) {
        tn.CONNECT_BUT();
        if (i < 49)
            tn.CONNECT_BUT();
        pump(20);
    }
    if (state.linkStatus != 3)
        return 1;
    save("connect-after-50-connects");


    // Its recording downloaded; the Connect page on a large screen and at 1280x720.
    tn.DOWNLOAD_BUT();
    window.setActivePage(ui::tabs::Connect);
    window.resize(1920, 1080 - TitleBar);
    save("connect-1920x1080");
    window.resize(1280, 720 - TitleBar);
    save("connect-1280x720");

    // A WorldSID above serial 100 sends raw words; without its calibration file the
    // conversion fails and the pages go on showing the download of serial 57.
    tn.CONNECT_BUT();
    s57.stop();
    sim::Simulator s123(instrument("127.0.0.252", "123"));
    if (!s123.start())
        return 1;
    window.string(Ctl::IPADDRESS)->setText("127.0.0.252");
    tn.CONNECT_BUT();
    picture = out + "/download-failed-conversion-popup.png";
    tn.DOWNLOAD_BUT();
    save("download-failed-conversion");

    // With the calibration file in the configured folder the download converts;
    // its plot, and the plot saved as a picture ("Save Picture as PNG...").
    if (sim::writeCalibrationFile(cal, WorldSid, "123", "01-15-2026", "Left Side").empty())
        return 1;
    tn.DOWNLOAD_BUT();
    window.setActivePage(ui::tabs::Plot);
    // The ribs' Y, where the crash pulse shows.
    window.ring(Ctl::PLOTDATA)->selectValue(6);
    ui::PlotData(gui);
    save("plot-1280x720");
    if (auto* view = plotPage.view(); !view || !view->savePicture(out + "/plot-saved-picture.png"))
        return 1;
    window.setActivePage(ui::tabs::Connect);
    tn.CONNECT_BUT();
    s123.stop();
    QDir(QString::fromStdString(cal)).removeRecursively();
    return 0;
}
