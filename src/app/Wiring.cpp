// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Wiring.h"

namespace torvan::app {

void wireOtherParts(ui::GuiContext& gui, TnMain& tnMain)
{
    (void)gui;
    (void)tnMain;
}

}  // namespace torvan::app
