// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeadPeer.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

namespace torvan {

void detectDeadPeer(std::intptr_t socketDescriptor)
{
    const auto s = static_cast<SOCKET>(socketDescriptor);
    tcp_keepalive alive{};
    alive.onoff = 1;
    alive.keepalivetime = DeadPeerIdleMs;
    alive.keepaliveinterval = DeadPeerProbeIntervalMs;
    DWORD returned = 0;
    (void)::WSAIoctl(s, SIO_KEEPALIVE_VALS, &alive, sizeof alive, nullptr, 0, &returned, nullptr, nullptr);
#if defined(TCP_MAXRT)
    // Whole seconds only: the nearest above the limit.
    const DWORD seconds = (DeadPeerUnacknowledgedMs + 999) / 1000;
    (void)::setsockopt(s, IPPROTO_TCP, TCP_MAXRT, reinterpret_cast<const char*>(&seconds), sizeof seconds);
#endif
}

bool sentBytesUnacknowledged(std::intptr_t socketDescriptor)
{
#if defined(SIO_TCP_INFO)
    DWORD version = 0;
    TCP_INFO_v0 info{};
    DWORD returned = 0;
    if (::WSAIoctl(static_cast<SOCKET>(socketDescriptor), SIO_TCP_INFO, &version, sizeof version, &info, sizeof info,
                   &returned, nullptr, nullptr) != 0)
        return false;
    return info.BytesInFlight > 0;
#else
    (void)socketDescriptor;
    return false;
#endif
}

}  // namespace torvan
