// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Connects the workflow's and the screens' hooks to the parts that provide them.

#include "app/TnMain.h"
#include "ui/GuiContext.h"

namespace torvan::app {

void wireOtherParts(ui::GuiContext& gui, TnMain& tnMain);

}  // namespace torvan::app
