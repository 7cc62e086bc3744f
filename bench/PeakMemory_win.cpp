// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeakMemory.h"

#include <windows.h>
#include <psapi.h>

// Asks Windows for this process's memory counters and returns the peak working set, or 0 on
// failure.
std::uint64_t peakResidentBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return static_cast<std::uint64_t>(counters.PeakWorkingSetSize);
}
