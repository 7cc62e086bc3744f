// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include "DiscoveryResponder.h"

namespace torvan::sim {

bool insidePrivateNetworkNamespace()
{
    struct stat mine {};
    struct stat init {};
    if (::stat("/proc/thread-self/ns/net", &mine) != 0 && ::stat("/proc/self/ns/net", &mine) != 0)
        return false;
    if (::stat("/proc/1/ns/net", &init) != 0)
        return false;
    return mine.st_ino != init.st_ino || mine.st_dev != init.st_dev;
}

}  // namespace torvan::sim
