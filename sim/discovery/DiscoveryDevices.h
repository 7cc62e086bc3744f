// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "DiscoveryResponder.h"

namespace torvan::sim {

// Reads a list of simulated network interfaces: comma-separated entries
// ADDRESS[/KEY][/other][/announce], KEY four hex digits (bytes 28 and 29,
// default 1234), "other" for a device without "Torvan" in its setup record,
// "announce" for one that announces itself on port 1020.
// Example: 127.0.0.1/4A01,127.0.0.2/4A01/announce
bool parseDiscoveryDevices(const std::string& list, std::vector<DiscoveryDevice>& devices, std::string& error);

}  // namespace torvan::sim
