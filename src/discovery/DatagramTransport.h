// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvan::discovery {

using Bytes = std::vector<std::uint8_t>;

// One datagram as it arrived. `bytes` holds at most the receive buffer's size;
// `size` is the datagram's real length, so that a datagram larger than the
// buffer is never mistaken for one of the expected length.
struct Datagram {
    std::string sender;  // dotted decimal
    Bytes bytes;
    std::size_t size = 0;
};

// A UDP socket opened on a local port.
class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;
    // Sends one datagram; false when it could not be sent.
    virtual bool send(const Bytes& data, const std::string& address, std::uint16_t port) = 0;
    // Waits up to timeoutMs for one datagram, keeping at most maxBytes of it;
    // std::nullopt on time-out or failure.
    virtual std::optional<Datagram> receive(std::size_t maxBytes, int timeoutMs) = 0;
};

enum class PingResult { Answered, NoAnswer, CannotPing };

// What the discovery needs of the platform: UDP sockets, the PC's own
// addresses and a ping. The Qt implementation is QtUdpTransport; tests use a fake.
class DatagramTransport {
public:
    virtual ~DatagramTransport() = default;
    // Opens a socket on localPort, bound to localAddress ("" for the system's
    // choice); nullptr when the port cannot be had.
    virtual std::unique_ptr<DatagramSocket> open(std::uint16_t localPort, const std::string& localAddress) = 0;
    // The PC's IPv4 addresses, loopback excluded.
    virtual std::vector<std::string> localAddresses() = 0;
    // One echo request to a dotted-decimal address already checked by the caller.
    virtual PingResult ping(const std::string& address, int timeoutMs) = 0;
};

}  // namespace torvan::discovery
