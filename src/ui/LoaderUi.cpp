// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LoaderUi.h"

#include <QLabel>
#include <QTimer>

#include "ui/MainWindow.h"

namespace torvan::ui {

int Loader(GuiContext& gui, const std::function<int(int enable)>& manualArmCtrl, const LoaderTiming& timing)
{
    MainWindow& w = gui.window;
    LoaderHooks hooks;
    hooks.manualArmCtrl = manualArmCtrl;
    hooks.timerEnabled = [&w] { return w.timer()->isActive(); };
    hooks.setTimerEnabled = [&w](bool on) {
        if (on)
            w.timer()->start();
        else
            w.timer()->stop();
    };
    hooks.showLoaderMessage = [&w](bool shown) {
        w.setShown(Ctl::LOADERMSG, shown);
        // Painted now, without taking clicks: the loader blocks until the instrument answers.
        w.page(tabs::Diagnostics)->repaint();
    };
    return torvan::Loader(gui.app, gui.op, hooks, timing);
}

}  // namespace torvan::ui
