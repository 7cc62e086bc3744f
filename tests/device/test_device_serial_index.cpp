// SPDX-License-Identifier: GPL-3.0-or-later
// A port index reaches a pseudo-terminal. Pseudo-terminals of other programs
// come and go and shift the indices, so this test runs on its own.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <algorithm>

#include "SimRig.h"

namespace torvan {
namespace {

using testing::SimRig;

TEST(DeviceSerialIndex, PortIndexReachesThePseudoTerminal)
{
    int argc = 1;
    char name[] = "test_serial_index";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    SimRig rig(0, [](sim::SimulatorOptions& o) {
        o.port = 0;
        o.pty = true;
        o.status = 3;
        o.erased = false;
    });
    ASSERT_TRUE(rig.sim.start()) << rig.sim.lastError();
    const std::vector<std::string> ports = serialPortNames();
    const auto it = std::find(ports.begin(), ports.end(), rig.sim.ptyPath());
    ASSERT_NE(it, ports.end()) << rig.sim.ptyPath() << " is not among the ports";
    ASSERT_EQ(ConnectSerial(rig.app, static_cast<int>(it - ports.begin())), 0);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
    EXPECT_EQ(rig.sim.commandCount("S"), 1) << "the index reached this simulator";
    EXPECT_EQ(ConnectSerial(rig.app, static_cast<int>(ports.size())), -1);
    EXPECT_FALSE(rig.app.instrumentSession);
}

}  // namespace
}  // namespace torvan
