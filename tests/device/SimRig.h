// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A simulated instrument on its own loopback address, and the program's side of
// the link to it: AppState, operator, identity and data set.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/Device.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"

namespace torvan::testing {

// A simulated instrument on `address` (a whole loopback address).
inline sim::SimulatorOptions simOptions(const std::string& address,
                                        const std::function<void(sim::SimulatorOptions&)>& configure = {})
{
    sim::SimulatorOptions o;
    o.address = address;
    o.log = false;
    o.timeScale = 100.0;
    if (configure)
        configure(o);
    return o;
}

// ... on 127.0.0.n.
inline sim::SimulatorOptions simOptions(int n, const std::function<void(sim::SimulatorOptions&)>& configure = {})
{
    return simOptions("127.0.0." + std::to_string(n), configure);
}

inline sim::Fault fault(sim::FaultKind kind, std::string command, long long value = 0)
{
    sim::Fault f;
    f.kind = kind;
    f.command = std::move(command);
    f.value = value;
    return f;
}

struct SimRig {
    sim::Simulator sim;
    AppState app;
    FakeOperator op;
    DeviceInfo info;
    DataSet record;
    int timerStops = 0;
    int disconnectedShown = 0;

    explicit SimRig(int n, const std::function<void(sim::SimulatorOptions&)>& configure = {})
        : SimRig(simOptions(n, configure))
    {
    }
    explicit SimRig(const std::string& address, const std::function<void(sim::SimulatorOptions&)>& configure = {})
        : SimRig(simOptions(address, configure))
    {
    }
    explicit SimRig(const sim::SimulatorOptions& options) : sim(options)
    {
        app.linkClosed = [this](LinkClosure why) {
            if (why == LinkClosure::Closed)
                ++timerStops;
            else
                ++disconnectedShown;
        };
    }

    std::string address() const { return sim.initialOptions().address; }

    // Starts the simulator and connects over TCP as the Connect button does.
    ::testing::AssertionResult connectTcp()
    {
        if (!sim.start())
            return ::testing::AssertionFailure() << "simulator did not start: " << sim.lastError();
        if (ConnectEthernet(app, address()) != 0)
            return ::testing::AssertionFailure() << "ConnectEthernet failed";
        app.linkStatus = EthernetSync(app, op);
        if (app.linkStatus < 0)
            return ::testing::AssertionFailure() << "EthernetSync gave " << app.linkStatus;
        return ::testing::AssertionSuccess();
    }

    // The commands the simulator received, as sent (without the line end).
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const auto& c : sim.commandLog())
            out.push_back(c.line);
        return out;
    }
};

}  // namespace torvan::testing
