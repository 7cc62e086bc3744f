// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RawFrameSource.h"

#include <memory>
#include <string>

namespace torvan::sim {

// The raw frame source of a WorldSID instrument: the calibrated forward model of
// its mounting side when that model is built in, the uncalibrated pattern otherwise.
std::shared_ptr<const RawFrameSource> makeRawFrameSource(const std::string& typeText, bool leftSide);

// A source that agrees with calibration values uploaded to the instrument
// (little-endian float32 bytes); nullptr when they cannot be used.
std::shared_ptr<const RawFrameSource> makeUploadedFrameSource(const std::string& typeText, const std::string& bytes);

bool calibratedModelBuiltIn();

}  // namespace torvan::sim
