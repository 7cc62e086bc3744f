// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ThreadPool.h"

#include <algorithm>
#include <bit>
#include <thread>

#include <windows.h>

namespace torvan {

// Counts the set bits of the process affinity mask and returns the smaller of that and the
// hardware thread count, which stands alone without a usable mask.
unsigned hardwareThreads()
{
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::min(all, static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process))));
    return all;
}

}  // namespace torvan
