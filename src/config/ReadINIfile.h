// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "common/Operator.h"
#include "config/Config.h"

namespace torvan {

// Reads "Torvan_6_0.ini" and then "MultipleNICs.ini" from `folder` into `config`.
// Returns 0 when the main file was read completely, -1 otherwise (after its popup;
// for a missing file the popup names the folder it was looked for in).
int ReadINIfile(Config& config, Operator& op, const std::filesystem::path& folder = ".");

// Same, with an explicit main file (the command-line tool's --config); the
// adapter file is looked for beside it.
int ReadINIfileAt(Config& config, Operator& op, const std::filesystem::path& mainFile);

}  // namespace torvan
