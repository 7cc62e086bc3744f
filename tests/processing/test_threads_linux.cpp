// SPDX-License-Identifier: GPL-3.0-or-later
// Worker counts follow the processor affinity: a process held to one core (by
// taskset, a container's cpuset) starts one worker, not one per core of the machine.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <thread>

#include "processing/ThreadPool.h"

using namespace torvan;

TEST(HardwareThreads, AreThoseTheAffinityAllows)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(hardwareThreads(), std::min(all, static_cast<unsigned>(CPU_COUNT(&before))));

    // Held to the first core it may run on.
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned held = hardwareThreads();
    ThreadPool pool;
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(pool.size(), 1u);
}
