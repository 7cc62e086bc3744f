// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SimClient.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <memory>

namespace simtest {

// Every test listens on its own loopback address (127.0.3.N), so they run side by side.
inline torvan::sim::SimulatorOptions options(int n)
{
    torvan::sim::SimulatorOptions o;
    o.address = "127.0.3." + std::to_string(n);
    o.log = false;
    return o;
}

inline std::unique_ptr<torvan::sim::Simulator> startSim(const torvan::sim::SimulatorOptions& o)
{
    auto sim = std::make_unique<torvan::sim::Simulator>(o);
    EXPECT_TRUE(sim->start()) << sim->lastError();
    return sim;
}

// Sends a command and splits its reply, expecting a valid frame.
inline Reply ask(Client& c, const std::string& command)
{
    const std::string line = c.exchange(command);
    Reply r = splitReply(line);
    EXPECT_TRUE(r.checksumOk) << "reply " << line;
    EXPECT_TRUE(r.ended) << "reply " << line;
    return r;
}

}  // namespace simtest
