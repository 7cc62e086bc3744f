// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "device/Link.h"

namespace torvan {

// Why the link layer closed the link.
enum class LinkClosure {
    Closed,                   // Disconnect, for whatever reason
    OperatorChoseDisconnect,  // after a communication error, the operator chose "Disconnect"
};

// Application-wide values several parts read or write: the link to the
// instrument, its last known status and a few mode flags. The window's own
// handles live in the GUI. main owns the one instance and passes it by reference.
struct AppState {
    int linkStatus = -1;       // -1 no link; 0..3 the status last reported
    int infoStale = -1;        // identity must be read again at the next status 0 or 3
    int connectionType = 0;    // 0 serial, 1 TCP
    bool resourceManager = false;  // the link layer is open
    std::unique_ptr<Link> instrumentSession;
    int demoRunning = 0;
    int ioCheckRunning = 0;
    int triggerInvalid = 0;
    int reprocessContinue = 0;

    // Where a download's words arrive before the record takes them over. After a
    // successful download it holds the record's previous words, so the next
    // download of the same size needs no new memory.
    std::vector<std::uint16_t> downloadWords;

    // Told whenever the link layer closes the link (the window stops polling the
    // status and shows itself disconnected); empty when nobody listens.
    std::function<void(LinkClosure)> linkClosed;
};

}  // namespace torvan
