// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the calibration files of raw WorldSID data are looked for, by a
// download and by a re-processed raw data file alike, in the window and on the
// command line.

#include <optional>
#include <string>

#include "config/Config.h"

namespace torvan::session {

// The folder named for this run (torvan-cli --cal-dir), else the configured
// one ([CalibrationFiles] Calibration File Location), else the working
// directory (""). The window names none.
inline std::string calibrationFolder(const Config& config, const std::optional<std::string>& named = std::nullopt)
{
    return named ? *named : config.calibrationFolder;
}

}  // namespace torvan::session
