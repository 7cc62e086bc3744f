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

// "LED_RIB" / "LED_POSN": 0 when the instrument echoes the LED and the value, else -1 (no popup).
int SetLedRib(AppState& app, Operator& op, int led, int rib);
int SetLedPosn(AppState& app, Operator& op, int led, int posn);
// "SAVE": the instrument stores the assignment permanently. 0 or -1 ("COMM ERROR" on a bad reply).
int SaveLeds(AppState& app, Operator& op);
// Writes the table's assignment (rows 1..12) into the instrument and saves it;
// on success the save and cancel buttons go and the download is offered again.
void SetLedInfo(ui::GuiContext& gui);
// An edited cell of the LED table: its code follows the new rib or position, and
// a change of the assignment shows the save and cancel buttons and dims the download.
void Table_Event(ui::GuiContext& gui, int row, int column);

// "DIRECTION": sets TN_DIRECTION ("LE"/"RI") and directionLabel. 0, or -1 after
// "COMM ERROR" (ring and label unchanged).
int Direction(ui::GuiContext& gui);

// Memory self-tests: 0 good, else the failing address (SD card: the result
// number); -1 when the exchange failed or after "COMM ERROR" for a bad reply.
int RamTest(AppState& app, Operator& op);
int FlashTest(AppState& app, Operator& op);
int SDCardTest(AppState& app, Operator& op);
// "TRIGGERSET#mode#": 0, or -1 (a refusal shows "COMM ERROR" / "Error setting Torvan Trigger").
int TriggerSet(AppState& app, Operator& op, int mode);
// Stores the test comment in the instrument ('#' travels as byte 3).
void SetTestComment(AppState& app, Operator& op, const std::string& comment);

// Connects screen set-up's hooks to the functions above.
void wireServiceHooks(ui::GuiContext& gui);

}  // namespace torvan::app
