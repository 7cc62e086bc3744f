// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "discovery/DatagramTransport.h"

namespace torvan::discovery {

// The discovery's datagrams on QtNetwork UDP sockets (blocking use, no event
// loop needed). Sockets are exclusive and allowed to broadcast.
class QtUdpTransport : public DatagramTransport {
public:
    enum class Binding {
        // "Bound to an adapter": the socket hears the adapter's broadcasts as
        // well as its unicasts, and sends from that adapter's address. Where
        // the system does not deliver broadcasts to a socket bound to a unicast
        // address, the socket binds to any address and keeps only what arrived
        // on that adapter.
        Adapter,
        // Bound to exactly that address (the simulator's devices).
        Exact,
    };

    explicit QtUdpTransport(Binding binding = Binding::Adapter) : binding_(binding) {}

    std::unique_ptr<DatagramSocket> open(std::uint16_t localPort, const std::string& localAddress) override;
    std::vector<std::string> localAddresses() override;
    PingResult ping(const std::string& address, int timeoutMs) override;

private:
    Binding binding_;
};

}  // namespace torvan::discovery
