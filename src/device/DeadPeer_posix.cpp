// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeadPeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace torvan {

namespace {
void setInt(int fd, int level, int option, int value)
{
    (void)::setsockopt(fd, level, option, &value, sizeof value);
}
}  // namespace

void detectDeadPeer(std::intptr_t socketDescriptor)
{
    const int fd = static_cast<int>(socketDescriptor);
    setInt(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
#if defined(TCP_KEEPIDLE)
    setInt(fd, IPPROTO_TCP, TCP_KEEPIDLE, DeadPeerIdleMs / 1000);
#elif defined(TCP_KEEPALIVE)
    setInt(fd, IPPROTO_TCP, TCP_KEEPALIVE, DeadPeerIdleMs / 1000);
#endif
#if defined(TCP_KEEPINTVL)
    setInt(fd, IPPROTO_TCP, TCP_KEEPINTVL, DeadPeerProbeIntervalMs / 1000);
#endif
#if defined(TCP_KEEPCNT)
    setInt(fd, IPPROTO_TCP, TCP_KEEPCNT, DeadPeerProbes);
#endif
#if defined(TCP_USER_TIMEOUT)
    setInt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, DeadPeerUnacknowledgedMs);
#endif
}

bool sentBytesUnacknowledged(std::intptr_t socketDescriptor)
{
#if defined(__linux__)
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(static_cast<int>(socketDescriptor), IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return false;
    return info.tcpi_unacked > 0;
#elif defined(__APPLE__) && defined(TCP_CONNECTION_INFO)
    tcp_connection_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(static_cast<int>(socketDescriptor), IPPROTO_TCP, TCP_CONNECTION_INFO, &info, &size) != 0)
        return false;
    return info.tcpi_txunacked > 0;
#else
    (void)socketDescriptor;
    return false;
#endif
}

}  // namespace torvan
