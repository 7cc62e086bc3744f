// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Serves one connection (a TCP client or the pseudo-terminal): reads command
// lines and the data that follows some of them, sends what the instrument
// answers, and streams downloads.

#include "Instrument.h"
#include "Platform.h"

#include <atomic>
#include <functional>
#include <string>

namespace torvan::sim {

struct SessionContext {
    Instrument& instrument;
    const std::atomic<bool>& stop;
    std::string logTag;
    bool log = true;
    std::function<void()> idle;  // called whenever the line is quiet for a moment
};

// Returns when the peer goes, the instrument closes the link, or stop is raised.
void serveSession(platform::Stream& stream, SessionContext& context);

}  // namespace torvan::sim
