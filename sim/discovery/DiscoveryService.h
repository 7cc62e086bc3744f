// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DiscoveryResponder.h"

namespace torvan::sim {

// Reads the devices of torvan-sim's --discovery option: comma-separated
// entries ADDRESS[/KEY][/other][/announce], KEY four hex digits (bytes 28 and
// 29, default 1234), "other" for a device without "Torvan" in its setup
// record, "announce" for one that announces itself on port 1020.
// Example: 127.0.0.1/4A01,127.0.0.2/4A01/announce
bool parseDiscoveryDevices(const std::string& spec, std::vector<DiscoveryDevice>& devices, std::string& error);

extern const char* const DiscoveryOptionHelp;

// The responder on its own thread, for torvan-sim: started by start(), stopped
// by the destructor. Logs one line per datagram to standard error.
class DiscoveryService {
public:
    DiscoveryService() = default;
    ~DiscoveryService();
    DiscoveryService(const DiscoveryService&) = delete;
    DiscoveryService& operator=(const DiscoveryService&) = delete;

    // false, with error, when the devices may not be served here (a
    // non-loopback address outside a network namespace of its own).
    bool start(std::vector<DiscoveryDevice> devices, std::string& error);
    void stop();

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace torvan::sim
