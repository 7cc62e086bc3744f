// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace torvan {

// Kinds of installation. The numbers are the instrument's own and stand in
// files and in the simulator; what each kind is lives in its profile
// (processing/InstrumentProfile.h).
enum DeviceType : int {
    Polar = 0,
    Hybrid5th = 1,
    Hybrid50th = 2,
    SidIIs = 3,
    Ballistic = 4,
    WorldSid = 5,
    Hybrid50th3D = 6,
    WorldSid5th = 7,
};

}  // namespace torvan
