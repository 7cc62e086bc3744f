// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screen set-up by instrument type and screen control by recording status.

#include <QString>

#include "ui/GuiContext.h"

namespace torvan::ui {

// Adapts the window to the type in TNtype. fromInstrument: 1 connected
// instrument, 0 raw data file being read. 0, or -1 when TNtype is empty.
int SetupScreens(GuiContext& gui, int fromInstrument);
// Adapts the Connect page to linkStatus (and re-reads a stale identity).
void CtrlScreens(GuiContext& gui);

// The identity queries with the Connect page mirroring DeviceInfo afterwards.
int GetTNinfo(GuiContext& gui);
int DumpInfo(GuiContext& gui);
// Writes DeviceInfo into TNtype, SERNUM, FIRMWARE, CALDATE, TRIGGER_SET, TESTINFO.
void showIdentity(GuiContext& gui);
// Writes the recorded span into DATA_STRT, DATA_STOP and the DL_* ranges.
void showDataSpan(GuiContext& gui);

// The test object and position characters of every LED code, from TESTOBJECT and POSITION.
void TestObjectChange(GuiContext& gui);
void IsoPosnChange(GuiContext& gui);

// The ISO code of LED row n composed from the current selections and the row's cells.
QString ledRowCode(GuiContext& gui, int led);

// Texts of the LED table rows.
namespace ledtext {
inline constexpr const char* AdjustablePositions[] = {"LEFT RIB", "LEFT STERNUM", "RIGHT RIB", "RIGHT STERNUM"};
}  // namespace ledtext

}  // namespace torvan::ui
