// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's callbacks that start or stop a long activity: the tab control
// (the live display and the I/O check run while their page is open), the Live
// Display page's buttons and the firmware loader. Each acts on its control's
// commit, the tab control on the change of the active page.

#include <QObject>
#include <array>
#include <functional>

#include "device/Loader.h"
#include "ui/GuiContext.h"

namespace torvan::ui {
class PlotPageView;
}

namespace torvan::app {

// Functions of other parts these callbacks call; an empty hook is skipped.
struct RemainingHooks {
    // Current LED positions; empty: getPoints (CURRENT_POSITIONS).
    std::function<int(ui::GuiContext&, int& count, std::array<double, 54>& values)> getPoints;
    // ManualArmCtrl(enable); empty: the instrument's MANARMENABLE.
    std::function<int(ui::GuiContext&, int enable)> manualArmCtrl;
    // Checkio(diagPage): runs the I/O check until ioCheckRunning is cleared. Empty:
    // the flag is set and nothing runs.
    std::function<void(ui::GuiContext&)> checkio;
};

class RemainingCallbacks : public QObject {
    Q_OBJECT
public:
    explicit RemainingCallbacks(ui::GuiContext& gui);

    // Connects TAB, DEMO_BUT, DEMOHELP and LOADER, and gives GRAPH1 its starting
    // scales and mouse handling.
    void wire();

    // TAB on the active-tab-change event; newPage is the page just made active.
    int TAB(int newPage);
    int DEMO_BUT();
    int DEMOHELP();
    int LOADER();

    RemainingHooks hooks;
    LoaderTiming loaderTiming;
    ui::PlotPageView* liveView() const { return liveView_; }

private:
    void stopIoCheck();
    void runDemo();
    int manualArm(int enable);

    ui::GuiContext& gui_;
    ui::PlotPageView* liveView_ = nullptr;
};

}  // namespace torvan::app
