// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a TCP link finds out that the instrument has gone without closing (a
// pulled cable, a powered-off network module): the system's own probes, with
// intervals short enough to matter within one exchange. Platform files implement it.

#include <cstdint>

namespace torvan {

// Bytes sent but not acknowledged for this long end the connection.
inline constexpr int DeadPeerUnacknowledgedMs = 1500;
// An idle connection is probed after this long, then every interval, this many times.
inline constexpr int DeadPeerIdleMs = 2000;
inline constexpr int DeadPeerProbeIntervalMs = 1000;
inline constexpr int DeadPeerProbes = 3;

// Sets keep-alive probing and the unacknowledged-data limit on a connected TCP
// socket (its native descriptor). What the system does not offer is left as it is.
void detectDeadPeer(std::intptr_t socketDescriptor);

// Whether bytes sent on the socket still wait for the peer's acknowledgement.
// After a whole reply timeout that is a peer that cannot be reached (a live one
// acknowledges within milliseconds, even when it is slow to answer). False where
// the system does not tell.
bool sentBytesUnacknowledged(std::intptr_t socketDescriptor);

}  // namespace torvan
