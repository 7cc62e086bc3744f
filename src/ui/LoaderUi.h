// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's side of the firmware loader: the status timer, LOADERMSG on the
// Diagnostics page, and the instrument's arm push-button.

#include <functional>

#include "device/Loader.h"
#include "ui/GuiContext.h"

namespace torvan::ui {

// Loader(panel) on the Diagnostics page. manualArmCtrl is ManualArmCtrl(enable);
// empty: the arm push-button is left as it is. 0, or -1 when no file was chosen.
int Loader(GuiContext& gui, const std::function<int(int enable)>& manualArmCtrl, const LoaderTiming& timing = {});

}  // namespace torvan::ui
