// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The instrument queries that screen set-up needs: the LED assignment of the
// adjustable 50th and the mounting direction of a WorldSID.

#include <array>

#include "common/Operator.h"
#include "device/AppState.h"
#include "ui/GuiContext.h"

namespace torvan::app {

// "SHOW_LEDRIB" / "SHOW_LEDPOSN": n numbers, truncated toward zero. 0 or -1 (no popup).
int ShowLedRib(AppState& app, Operator& op, int n, std::array<int, 12>& values);
int ShowLedPosn(AppState& app, Operator& op, int n, std::array<int, 12>& values);

// Reads the assignment into gui.ledRib and gui.ledPosn, three tries each; an
// instrument that does not answer gives rib 1 and position 0 for every LED.
void GetLedInfo(ui::GuiContext& gui);

// "DIRECTION": sets TN_DIRECTION ("LE"/"RI") and directionLabel. 0, or -1 after
// "COMM ERROR" (ring and label unchanged).
int Direction(ui::GuiContext& gui);

// Connects screen set-up's hooks to the functions above.
void wireServiceHooks(ui::GuiContext& gui);

}  // namespace torvan::app
