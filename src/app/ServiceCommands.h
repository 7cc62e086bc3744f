// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's side of the service commands screen set-up and the LED table use:
// they read the controls, call the device commands with plain values and show
// the results.

#include "ui/GuiContext.h"

namespace torvan::app {

// Reads the adjustable 50th's assignment into gui.ledRib and gui.ledPosn.
void GetLedInfo(ui::GuiContext& gui);
// Asks a WorldSID for its side; sets TN_DIRECTION ("LE"/"RI") and directionLabel.
// 0, or -1 (ring and label unchanged).
int Direction(ui::GuiContext& gui);
// Writes the table's assignment (rows 1..12) into the instrument and saves it;
// on success the save and cancel buttons go and the download is offered again.
void SetLedInfo(ui::GuiContext& gui);
// An edited cell of the LED table: its code follows the new rib or position, and
// a change of the assignment shows the save and cancel buttons and dims the download.
void Table_Event(ui::GuiContext& gui, int row, int column);

// Connects screen set-up's hooks to the functions above.
void wireServiceHooks(ui::GuiContext& gui);

}  // namespace torvan::app
