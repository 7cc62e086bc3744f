// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ThreadPool.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace torvan {

// Limits the reported hardware thread count, at least 1, to the processors in the Linux affinity
// mask; without a readable mask, or on other systems, the full count stands.
unsigned hardwareThreads()
{
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0)
            return std::min(all, static_cast<unsigned>(allowed));
    }
#endif
    return all;
}

}  // namespace torvan
