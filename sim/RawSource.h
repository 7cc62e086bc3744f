// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RawFrameSource.h"
#include "Simulator.h"

#include <memory>

namespace torvan::sim {

// The raw frame source for this instrument: the calibrated forward model when
// it is built in, the uncalibrated pattern otherwise.
std::unique_ptr<RawFrameSource> makeRawFrameSource(const SimulatorOptions& options);

}  // namespace torvan::sim
