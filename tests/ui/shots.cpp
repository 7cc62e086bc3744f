// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-shots: drives the real window through a test against the simulator and
// saves a picture of each state and page (for the documentation).
//   torvan-shots <output folder> [type text] [serial number] [trigger mode]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "config/ReadINIfile.h"
#include "sim/Simulator.h"
#include "ShotSupport.h"
#include "ui/CablePanel.h"
#include "ui/ExportPage.h"
#include "ui/PlotPage.h"
#include "ui/MainWindow.h"
#include "ui/Screens.h"
#include "ui/Style.h"
#include "ui/Widgets.h"

using namespace torvan;
using torvan::shots::pump;
using torvan::shots::saveScreen;

using torvan::shots::AutoOperator;

// Takes one simulated instrument through connect, arm, trigger, record and download by calling the
// button handlers directly, with a picture after each step. The steps must keep this order,
// because each works on the link and record state the previous one left. Between them `pump` runs
// the event loop, without which neither the window's timer nor its painting would advance. The
// plot and the other pages follow the download, and the link is closed before the simulator stops.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: torvan-shots <output folder> [type text] [serial]\n");
        return 2;
    }
    QApplication application(argc, argv);
    ui::applyStyle(application);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const std::string type = argc > 2 ? argv[2] : "WorldSID";
    const std::string serial = argc > 3 ? argv[3] : "57";
    // Keeps the pictures of different types apart in one folder and spaces out of their names:
    // "WorldSID" gives "WorldSID-2-idle.png".
    const QString prefix = QString::fromStdString(type).replace(' ', '_') + "-";

    AppState state;
    Config config;
    DataSet record;
    DeviceInfo info;
    ui::MainWindow window;
    window.resize(1366, 740);
    window.show();
    AutoOperator op(window);
    if (ReadINIfile(config, op, TORVAN_SOURCE_DIR "/templates") != 0)
        return 1;
    app::restoreTestObjects(window, TORVAN_SOURCE_DIR "/templates");
    app::applyConfigDefaults(window, config);

    sim::SimulatorOptions o;
    o.address = "127.0.0.250";
    o.log = false;
    o.timeScale = 2.0;
    o.typeText = type;
    o.serialNumber = serial;
    if (argc > 4)
        o.triggerMode = std::atoi(argv[4]);
    // Four sectors of 50 ms come to a nominal 200 ms, against the 100 ms poll set on `tn` below.
    o.eraseSectors = 4;
    o.eraseSectorMs = 50;
    sim::Simulator simulator(o);
    if (!simulator.start()) {
        std::cerr << "simulator: " << simulator.lastError() << "\n";
        return 1;
    }

    ui::GuiContext gui{window, state, config, record, info, op, {}};
    app::wireServiceHooks(gui);
    app::TnMain tn(gui, QDir::tempPath().toStdString());
    tn.quitOnClose = false;
    tn.stayWaitMs = 0;
    tn.erasePollMs = 100;
    tn.wire();
    ui::PlotPage plotPage(gui);
    plotPage.wire();
    ui::ExportPage exportPage(gui);
    exportPage.wire();
    window.timer()->setInterval(200);
    // Grabs one widget, the main window unless another is given, after 150 ms of event processing.
    // Other top-level windows standing over it are not in such a picture.
    auto save = [&](const QString& name, QWidget* w = nullptr) {
        pump(150);
        (w ? w : static_cast<QWidget*>(&window))->grab().save(out + "/" + prefix + name + ".png");
    };

    save("1-disconnected");
    window.string(ui::Ctl::IPADDRESS)->setText("127.0.0.250");
    tn.CONNECT_BUT();
    save("2-idle");
    tn.ARM_BUT();
    // Long enough for about three ticks of the 200 ms window timer.
    pump(600);
    // The panel pointer may be null after arming; the run then goes straight on to the armed
    // picture.
    if (tn.cablePanel()) {
        // The panel is a window of its own: take the whole screen.
        tn.cablePanel()->move(window.geometry().center() - tn.cablePanel()->rect().center());
        pump(300);
        saveScreen(window, out + "/" + prefix + "3-cable-panel.png");
        tn.STAY_CONN_BUTT();
    }
    save("3-armed");
    tn.TRIGGER_BUT();
    pump(400);
    save("4-triggered");
    // Waits for link status 3 for up to 100 x 100 ms, about 10 s. When the time runs out the
    // program carries on and takes the next picture anyway.
    for (int i = 0; i < 100 && state.linkStatus != 3; ++i)
        pump(100);
    save("5-recorded");
    tn.DOWNLOAD_BUT();
    save("6-downloaded");
    window.setActivePage(ui::tabs::Plot);
    save("7-plot");
    // Done before the loop, which opens pages 1 to 4 by number.
    window.setPageShown(ui::tabs::Diagnostics, true);
    for (int p = 1; p <= 4; ++p) {
        window.setActivePage(p);
        save(QString("page%1").arg(p));
    }
    window.setActivePage(0);
    // The same handler as at the start, now called on an open link, while the simulator is still
    // there to answer.
    tn.CONNECT_BUT();
    simulator.stop();
    return 0;
}
