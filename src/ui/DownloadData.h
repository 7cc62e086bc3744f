// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's side of the download-and-process driver: reads the Connect page
// and hands plain values to the driver.

#include "session/Download.h"
#include "ui/GuiContext.h"

namespace torvan::ui {

inline constexpr const char* DownloadedText = "Downloaded Torvan Data in Memory";

// What the Connect page says the driver should do.
session::DownloadInputs downloadInputs(GuiContext& gui);
// Downloads and processes the recording; on success the Plot and Export pages are
// set up. 0 or -1.
int GetTorvanData(GuiContext& gui);

}  // namespace torvan::ui
