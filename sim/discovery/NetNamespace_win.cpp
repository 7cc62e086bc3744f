// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiscoveryResponder.h"

namespace torvan::sim {

// There are no network namespaces here: the responder is limited to loopback.
bool insidePrivateNetworkNamespace()
{
    return false;
}

}  // namespace torvan::sim
