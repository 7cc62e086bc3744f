// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/DatagramTransport.h"

namespace torvan::sim {

// One instrument's network interface as the discovery sees it.
struct DiscoveryDevice {
    std::string address;       // the address it answers from (must be local)
    std::uint8_t key28 = 0x12;  // bytes 28 and 29 of its identify reply
    std::uint8_t key29 = 0x34;
    bool torvan = true;         // "Torvan" at bytes 48 to 53 of its setup record
    bool announcer = false;     // announces itself to port 1020 instead of answering queries
};

// An IP change a device received.
struct ReceivedChange {
    std::string device;      // the device's address when the change arrived
    std::string newAddress;  // dotted decimal, as the datagram carried it
    bool announcingScheme = false;
    discovery::Bytes datagram;
};

struct DiscoveryResponderOptions {
    // Set only by a caller that checked it runs in a network namespace of its
    // own (see insidePrivateNetworkNamespace). Without it every device and
    // every destination must be a loopback address.
    bool privateNamespace = false;
    // Where announcements go; outside a private namespace the broadcast
    // address becomes 127.0.0.1.
    std::string announceTo = "255.255.255.255";
    int announceIntervalMs = 500;
    std::function<void(const std::string&)> log;  // one line per event
};

// The discovery side of the simulated instruments: identify and setup replies
// on port 30718, announcements to port 1020, and both IP changes (port 30718
// and port 9999). It never sends anywhere but loopback unless the caller
// vouches for a private network namespace.
class DiscoveryResponder {
public:
    DiscoveryResponder(discovery::DatagramTransport& transport, std::vector<DiscoveryDevice> devices,
                       DiscoveryResponderOptions options = {});

    // Opens the sockets; false, with error(), when it may not or cannot run.
    bool start();
    const std::string& error() const { return error_; }

    // Answers what arrives and announces, until stop is raised.
    void serve(const std::atomic<bool>& stop);
    // The same, for a while.
    void serveFor(int ms);

    std::vector<ReceivedChange> changes() const;
    std::size_t queriesSeen() const { return queries_; }

    discovery::Bytes identifyReply(std::size_t device) const;
    discovery::Bytes setupReply(std::size_t device) const;
    discovery::Bytes announcement(std::size_t device) const;

private:
    bool mayReach(const std::string& address) const;
    void handleQuery(const discovery::Datagram& d);
    void handleAnnounceChange(const discovery::Datagram& d);
    void announce();
    void sendFrom(std::size_t device, const discovery::Bytes& bytes, const std::string& to, std::uint16_t port);
    void log(const std::string& line) const;
    void pollOnce();

    discovery::DatagramTransport& transport_;
    std::vector<DiscoveryDevice> devices_;
    DiscoveryResponderOptions options_;
    std::string error_;
    std::unique_ptr<discovery::DatagramSocket> query_;
    std::unique_ptr<discovery::DatagramSocket> change_;
    std::vector<std::unique_ptr<discovery::DatagramSocket>> deviceSockets_;
    mutable std::mutex mutex_;
    std::vector<ReceivedChange> changes_;
    std::atomic<std::size_t> queries_{0};
    long long nextAnnounceMs_ = 0;
};

// True when the calling thread's network namespace is not the one the system
// started in (the test's own namespaces, `ip netns exec`). Platform files.
bool insidePrivateNetworkNamespace();

}  // namespace torvan::sim
