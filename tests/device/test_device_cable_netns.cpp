// SPDX-License-Identifier: GPL-3.0-or-later
// A pulled Ethernet cable: the instrument (the simulator) and the program sit in
// two network namespaces this test creates, joined by a veth pair; taking the
// instrument's end down is the pulled cable. No FIN, no reset: the program has to
// find out by itself that its peer is gone, and report the connection lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include "NetNs.h"
#include "device/Device.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"

namespace torvan {
namespace {

namespace netns = torvan::testing::netns;

const std::string InstrumentAddress = "10.219.0.2";

// "pc" and "dev", joined by a veth pair that never exists outside them.
struct Namespaces : netns::NamespacePair {
    Namespaces() : NamespacePair("torvan_cable_") {}
    bool create() { return NamespacePair::create("10.219.0.1/24", {InstrumentAddress + "/24"}, false); }
    bool pullCable() { return step({"ip", "-n", dev, "link", "set", "veth-dev", "down"}); }
};

TEST(PulledCable, AnExchangeOnTcpEndsInTheConnectionLostPopup)
{
    Namespaces ns;
    if (::geteuid() != 0 || !ns.create())
        GTEST_SKIP() << "network namespaces cannot be created here (" << (::geteuid() != 0 ? "not root" : ns.why)
                     << "): the pulled-cable test is skipped";
    netns::HomeNamespace home;

    // The instrument listens inside its namespace; the program connects from the other.
    sim::SimulatorOptions o;
    o.address = InstrumentAddress;
    o.log = false;
    sim::Simulator sim(o);
    ASSERT_TRUE(netns::enter(ns.dev));
    ASSERT_TRUE(sim.start()) << sim.lastError();
    ASSERT_TRUE(netns::enter(ns.pc));
    AppState app;
    int closures = 0;
    app.linkClosed = [&](LinkClosure) { ++closures; };
    testing::FakeOperator op;
    ASSERT_EQ(ConnectEthernet(app, InstrumentAddress), 0);
    ASSERT_TRUE(netns::enterFd(home.fd));
    app.linkStatus = EthernetSync(app, op);
    ASSERT_EQ(app.linkStatus, 0);
    ASSERT_EQ(CheckStatus(app, op), 0);

    ASSERT_TRUE(ns.pullCable()) << ns.why;
    // The status poll goes out and nothing comes back, not even an acknowledgement:
    // the peer is gone, not merely slow to answer.
    // Found within that exchange: no "Continue" question first.
    op.expectMessage(std::string(linktext::CommErrorTitle));
    EXPECT_EQ(CheckStatus(app, op), -2);
    ASSERT_EQ(op.popups().size(), 1u);
    EXPECT_EQ(op.popups()[0].text, linktext::LostText);
    EXPECT_TRUE(app.instrumentSession == nullptr);
    EXPECT_EQ(app.linkStatus, -1);
    EXPECT_GE(closures, 1);
    sim.stop();
}

}  // namespace
}  // namespace torvan
