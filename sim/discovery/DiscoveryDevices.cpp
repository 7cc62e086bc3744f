// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiscoveryDevices.h"

#include <sstream>

namespace torvan::sim {

namespace {

// Value of one hexadecimal digit in either case, or -1 for any other character, which lets the
// parser test and convert with the same function.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Splits at commas, then at slashes. The address comes first and is stored unchecked; the other
// parts may follow in any order, and a later key replaces an earlier one. On failure devices may
// already hold the entries before the bad one, so use it only after true.
bool parseDiscoveryDevices(const std::string& list, std::vector<DiscoveryDevice>& devices, std::string& error)
{
    devices.clear();
    std::stringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        std::stringstream parts(entry);
        std::string part;
        DiscoveryDevice device;
        bool first = true;
        while (std::getline(parts, part, '/')) {
            if (first) {
                device.address = part;
                first = false;
            } else if (part == "other") {
                device.torvan = false;
            } else if (part == "announce") {
                device.announcer = true;
            } else if (part.size() == 4 && hexDigit(part[0]) >= 0 && hexDigit(part[1]) >= 0 &&
                       hexDigit(part[2]) >= 0 && hexDigit(part[3]) >= 0) {
                // "4A01" gives 4 * 16 + 10 = 0x4A for key28 and 0x01 for key29.
                device.key28 = static_cast<std::uint8_t>(hexDigit(part[0]) * 16 + hexDigit(part[1]));
                device.key29 = static_cast<std::uint8_t>(hexDigit(part[2]) * 16 + hexDigit(part[3]));
            } else {
                error = "--discovery: cannot read '" + part + "' in '" + entry + "'";
                return false;
            }
        }
        // Catches the empty entry in "a,,b". A single comma at the end of the list passes, because
        // getline yields no further entry for it.
        if (device.address.empty()) {
            error = "--discovery: an entry without an address";
            return false;
        }
        devices.push_back(device);
    }
    if (devices.empty()) {
        error = "--discovery: no device given";
        return false;
    }
    return true;
}

}  // namespace torvan::sim
