// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "processing/DataSet.h"

namespace torvan {

class ThreadPool;

// Per-rib constants (0 shoulder, 1..3 thorax 1..3, 4..5 abdomen 1..2), in mm.
struct RibConstants {
    std::array<double, 6> irTraccA;
    std::array<double, 6> irTraccB;
    std::array<double, 6> lengthShiftK;
};
// `WorldSid` has its own; every other type uses the `WorldSid5th` values.
const RibConstants& ribConstants(DeviceType type);

// Adds the IR-TRACC style deflections of the six ribs: columns 61..66
// uncorrected, 67..72 corrected for motion along X, with their channel codes
// (the MME naming when `useMmeIrtChannelNames`), computes the offsets and
// appends " w/IRT" to the type name (after resetting it to the plain name).
// Expects a converted WorldSID record of 61 columns; false, changing nothing,
// for any other shape or when the wider rows would not fit.
// With a pool the rows are worked on its threads (the same numbers).
bool IRTraccCalcs(DataSet& record, bool useMmeIrtChannelNames, ThreadPool* pool = nullptr);

// The codes of columns 61..72 from the middle LEDs' Y codes (slots 60..71).
void setIrTraccCodes(DataSet& record, bool useMmeIrtChannelNames);

}  // namespace torvan
