// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiscoveryService.h"

#include <chrono>
#include <cstdio>
#include <sstream>

#include "discovery/QtUdpTransport.h"

namespace torvan::sim {

// Turns a textual device list into DiscoveryDevice values and serves them from one background
// thread. parseDiscoveryDevices() fills a vector that start() copies into the thread, where the
// transport and the responder are both created and used. start() blocks until the responder has
// started or been refused; stop() raises the shared flag stop_, which the serving loop is given,
// and joins the thread.
const char* const DiscoveryOptionHelp =
    "answer the network discovery as the listed devices: ADDRESS[/KEY][/other][/announce],... "
    "(KEY: bytes 28 and 29 in hex, default 1234; other: no \"Torvan\" in the setup record; announce: "
    "announces itself on port 1020). Addresses other than 127.x.x.x only inside a network namespace of "
    "its own (ip netns exec). Example: --discovery 127.0.0.1/4A01";

namespace {

// -1 marks a character that is no hex digit, so a key's four characters can be tested before any
// arithmetic; 'a' and 'A' both give 10.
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

bool parseDiscoveryDevices(const std::string& spec, std::vector<DiscoveryDevice>& devices, std::string& error)
{
    // On failure the entries read before the bad one stay in devices, so the list counts only when
    // the result is true.
    devices.clear();
    std::stringstream entries(spec);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        std::stringstream parts(entry);
        std::string part;
        DiscoveryDevice device;
        bool first = true;
        while (std::getline(parts, part, '/')) {
            // The first piece is the address and is not checked here; the pieces after it may come
            // in any order.
            if (first) {
                device.address = part;
                first = false;
            } else if (part == "other") {
                device.torvan = false;
            } else if (part == "announce") {
                device.announcer = true;
            } else if (part.size() == 4 && hexDigit(part[0]) >= 0 && hexDigit(part[1]) >= 0 &&
                       hexDigit(part[2]) >= 0 && hexDigit(part[3]) >= 0) {
                // Two digits make one byte: "4A01" gives 4 * 16 + 10 = 74 (0x4A) for key28 and 0 *
                // 16 + 1 = 1 for key29.
                device.key28 = static_cast<std::uint8_t>(hexDigit(part[0]) * 16 + hexDigit(part[1]));
                device.key29 = static_cast<std::uint8_t>(hexDigit(part[2]) * 16 + hexDigit(part[3]));
            } else {
                error = "--discovery: cannot read '" + part + "' in '" + entry + "'";
                return false;
            }
        }
        // Reached by "/other" and by the gap in "a,,b"; a trailing comma makes no entry and
        // passes.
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

DiscoveryService::~DiscoveryService()
{
    stop();
}

void DiscoveryService::stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool DiscoveryService::start(std::vector<DiscoveryDevice> devices, std::string& error)
{
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier run
    // is joined first; stop_ is lowered again only after that.
    stop();
    stop_ = false;
    // A local captured by reference: the thread must not touch it or error once it has stored a
    // nonzero value, because start() may then return. error is written before the -1 that
    // announces it.
    std::atomic<int> started{0};  // 1 running, -1 refused
    thread_ = std::thread([this, devices, &started, &error] {
        discovery::QtUdpTransport transport(discovery::QtUdpTransport::Binding::Exact);
        DiscoveryResponderOptions options;
        options.privateNamespace = insidePrivateNetworkNamespace();
        // Outside a namespace of its own, announcements stay on loopback.
        options.announceTo = options.privateNamespace ? "255.255.255.255" : "127.0.0.1";
        options.announceIntervalMs = 2000;
        options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        DiscoveryResponder responder(transport, devices, options);
        if (!responder.start()) {
            error = responder.error();
            started = -1;
            return;
        }
        std::fprintf(stderr, "discovery: answering on UDP port 30718 as %zu device(s)%s\n", devices.size(),
                     options.privateNamespace ? " (private network namespace)" : " (loopback only)");
        started = 1;
        responder.serve(stop_);
    });
    while (started == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (started < 0) {
        thread_.join();
        return false;
    }
    return true;
}

}  // namespace torvan::sim
