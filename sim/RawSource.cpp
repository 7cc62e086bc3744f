// SPDX-License-Identifier: GPL-3.0-or-later
#include "RawSource.h"

namespace torvan::sim {

std::unique_ptr<RawFrameSource> makeRawFrameSource(const SimulatorOptions&)
{
    return makePatternFrameSource();
}

}  // namespace torvan::sim
