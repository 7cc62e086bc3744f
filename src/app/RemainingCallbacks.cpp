// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RemainingCallbacks.h"

#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <qcustomplot.h>

#include "device/Service.h"
#include "ui/Demo.h"
#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/LoaderUi.h"
#include "ui/MainWindow.h"
#include "ui/PlotPageView.h"
#include "ui/Screens.h"
#include "ui/Widgets.h"

namespace torvan::app {

using ui::Ctl;

RemainingCallbacks::RemainingCallbacks(ui::GuiContext& gui) : gui_(gui) {}

int RemainingCallbacks::manualArm(int enable)
{
    return hooks.manualArmCtrl ? hooks.manualArmCtrl(gui_, enable) : ManualArmCtrl(gui_.app, gui_.op, enable);
}

void RemainingCallbacks::wire()
{
    ui::MainWindow& w = gui_.window;
    connect(w.tab(), &QTabWidget::currentChanged, this, [this](int index) { TAB(index); });
    connect(w.button(Ctl::DEMO_BUT), &QPushButton::clicked, this, [this] { DEMO_BUT(); });
    connect(w.button(Ctl::DEMOHELP), &QPushButton::clicked, this, [this] { DEMOHELP(); });
    connect(w.button(Ctl::LOADER), &QPushButton::clicked, this, [this] { LOADER(); });
    // F1 on the Live Display page opens its help, as HELP does.
    auto* help = new QShortcut(QKeySequence::HelpContents, w.page(ui::tabs::Live));
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { DEMOHELP(); });

    // The live graph opens on the scales the START button gives it, and zooms and
    // pans as its help text says.
    QCustomPlot* plot = w.graph(Ctl::GRAPH1)->plot();
    plot->xAxis->setRange(ui::DemoHorizontalMin, ui::DemoHorizontalMax);
    plot->yAxis->setRange(ui::DemoVerticalMin, ui::DemoVerticalMax);
    liveView_ = new ui::PlotPageView(plot);
    plot->legend->setVisible(true);
}

// ---------------------------------------------------------------- tab control

int RemainingCallbacks::TAB(int newPage)
{
    ui::MainWindow& w = gui_.window;
    AppState& app = gui_.app;
    // 1. Opening Diagnostics ends a live display first: only the innermost loop runs.
    if (newPage == ui::tabs::Diagnostics) {
        w.setLabel(Ctl::DEMO_BUT, "START");
        app.demoRunning = 0;
        app.ioCheckRunning = 1;
        w.setLabel(Ctl::CHECKIOBUT, "Stop");
        if (hooks.checkio)
            hooks.checkio(gui_);
    } else {
        app.ioCheckRunning = 0;
        w.setLabel(Ctl::CHECKIOBUT, "Check I/O");
    }
    // 2.
    if (newPage == ui::tabs::Live) {
        w.setLabel(Ctl::DEMO_BUT, "STOP");
        // The space bar stops and restarts the display from the moment the page opens.
        w.button(Ctl::DEMO_BUT)->setFocus(Qt::TabFocusReason);
        app.demoRunning = 1;
        runDemo();
    } else {
        w.setLabel(Ctl::DEMO_BUT, "START");
        app.demoRunning = 0;
    }
    // 3. The Plot page draws itself when it becomes active (PlotPage).
    return 0;
}

void RemainingCallbacks::runDemo()
{
    ui::DemoHooks demo;
    demo.getPoints = [this](int& count, std::array<double, 54>& values) {
        return hooks.getPoints ? hooks.getPoints(gui_, count, values)
                               : torvan::getPoints(gui_.app, gui_.op, count, values);
    };
    demo.manualArmCtrl = [this](int enable) { return manualArm(enable); };
    ui::Demo(gui_, demo);
    // A link closed during the display: the window shows it disconnected.
    if (gui_.app.linkStatus < 0) {
        gui_.app.demoRunning = 0;
        gui_.window.setLabel(Ctl::DEMO_BUT, "START");
        ui::CtrlScreens(gui_);
    }
}

// ---------------------------------------------------------------- Live Display

int RemainingCallbacks::DEMO_BUT()
{
    ui::MainWindow& w = gui_.window;
    if (w.label(Ctl::DEMO_BUT).contains("START")) {
        QCustomPlot* plot = w.graph(Ctl::GRAPH1)->plot();
        plot->xAxis->setRange(ui::DemoHorizontalMin, ui::DemoHorizontalMax);
        plot->yAxis->setRange(ui::DemoVerticalMin, ui::DemoVerticalMax);
        w.setLabel(Ctl::DEMO_BUT, "STOP");
        gui_.app.demoRunning = 1;
        runDemo();
    } else {
        w.setLabel(Ctl::DEMO_BUT, "START");
        gui_.app.demoRunning = 0;
    }
    return 0;
}

int RemainingCallbacks::DEMOHELP()
{
    ui::demohelp(gui_);
    return 0;
}

// ---------------------------------------------------------------- Diagnostics

void RemainingCallbacks::stopIoCheck()
{
    if (gui_.app.ioCheckRunning) {
        gui_.app.ioCheckRunning = 0;
        gui_.window.setLabel(Ctl::CHECKIOBUT, "Check I/O");
    }
}

int RemainingCallbacks::LOADER()
{
    stopIoCheck();
    ui::Loader(gui_, [this](int enable) { return manualArm(enable); }, loaderTiming);
    return 0;
}

}  // namespace torvan::app
