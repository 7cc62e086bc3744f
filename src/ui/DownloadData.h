// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's side of the download-and-process driver: reads the Connect page
// and hands plain values to the driver.

#include "session/Download.h"
#include "ui/GuiContext.h"

namespace torvan::ui {

inline constexpr const char* DownloadedText = "Downloaded Torvan Data in Memory";

// What the Connect page and the configuration say the driver should do.
session::DownloadInputs downloadInputs(GuiContext& gui);
// "Downloaded Torvan Data in Memory" in StrStatus and FILEBOX, BtnExport enabled,
// the Plot page in front.
void showDownloaded(GuiContext& gui);
// Downloads and processes the recording; once the new data set is in memory its
// summary is shown, the pages say so (showDownloaded) and the Plot and Export
// pages are set up. 0, or -1 with every page as it was.
int GetTorvanData(GuiContext& gui);

}  // namespace torvan::ui
