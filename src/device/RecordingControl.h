// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands that run a recording: erase, arm, disarm, trigger, flash only.

#include "common/Operator.h"
#include "device/AppState.h"
#include "device/DeviceInfo.h"
#include "processing/DataSet.h"

namespace torvan {

// Starts an erase (a plain write; the instrument answers when it is done). 0, or
// -1 after "Comm Error" / "in Erase, memory not erased" when the command cannot
// be written (a link that died is then reported by the next exchange).
int Erase(AppState& app, Operator& op);
// The erase's own timeout: how long a progress reply may take, and how long the
// instrument may go on saying that every sector is erased before its final answer.
inline constexpr int EraseTimeoutMs = 10000;
// Follows the erase with the "ERASE Status" progress popup until the instrument's
// final answer, then reads the recorded span again. Returns that answer's n (0:
// every sector erased) or -1. The progress popup is closed and the 2000 ms
// timeout restored on every way out. `pollIntervalMs` is the pause between
// progress queries (one second), spent in the operator's wait so that the window
// and the popup keep repainting; `timeoutMs` the erase's timeout (tests shorten both).
int EraseStatus(AppState& app, Operator& op, DeviceInfo& info, int pollIntervalMs = 1000,
                int timeoutMs = EraseTimeoutMs);

// What ARM sends: the buffer switch CIRC_LIN_BUT, TSTOP and TPOST.
struct ArmSettings {
    bool linear = false;  // "Linear" (on) or "Circular" (off)
    int stopMs = 0;       // TSTOP, sent only for the linear buffer
    int postMs = 2000;    // TPOST
};
// Arms the instrument; 0 or -1 (popups shown). `type` picks the wording of the
// post-trigger refusal (25000 ms for WorldSid, else 30000 ms).
int Arm(AppState& app, Operator& op, const ArmSettings& settings, DeviceType type);
// One exchange each; callers ignore the result (0 or -1).
int Disarm(AppState& app, Operator& op);
int Trigger(AppState& app, Operator& op);
// Switches the instrument to flash-only recording until it restarts, then reads
// the recorded span again and says so.
int NORFLASH(AppState& app, Operator& op, DeviceInfo& info);

}  // namespace torvan
