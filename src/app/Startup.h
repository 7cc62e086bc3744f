// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The start-up steps that fill the Connect page, and the address list saved at exit.

#include <filesystem>

#include "config/Config.h"

namespace torvan::ui {
class MainWindow;
}

namespace torvan::app {

// New addresses of "reinit.txt" go ahead of the preset ones in IPSELECT, in file
// order; IPADDRESS takes the last address of the file. A missing or empty file
// changes nothing.
void restoreAddressList(ui::MainWindow& window, const std::filesystem::path& folder);
// TESTOBJECT is emptied, then filled from "isotestobject.txt" (value = code of
// the line's first character).
void restoreTestObjects(ui::MainWindow& window, const std::filesystem::path& folder);
// CIRC_LIN_BUT, TPOST, DL_START_TIME and DL_STOP_TIME from the configuration.
void applyConfigDefaults(ui::MainWindow& window, const Config& config);
// Rewrites "reinit.txt": every IPSELECT label, then the IPADDRESS text. false
// when the file cannot be written.
bool saveAddressList(const ui::MainWindow& window, const std::filesystem::path& folder);

}  // namespace torvan::app
