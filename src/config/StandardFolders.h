// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The platform's folders for an installed program (QtCore), for the window and
// the command-line tool alike. Needs the application object.

#include <filesystem>
#include <vector>

#include "common/Operator.h"

namespace torvan {

// QStandardPaths' AppConfigLocation of an application named "torvan" without an
// organisation (~/.config/torvan, %LOCALAPPDATA%\torvan), whichever program asks.
std::filesystem::path userConfigFolder();

// Folders that may hold the shipped templates: the one beside the programs as
// installed (wherever the installation was put), then "torvan/templates" in the
// system's data folders.
std::vector<std::filesystem::path> templateFolders();

// chooseConfigFolder for the working directory, the user's folder and the templates.
std::filesystem::path configurationFolder(Operator& op);

}  // namespace torvan
