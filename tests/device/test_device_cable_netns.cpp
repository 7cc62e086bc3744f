// SPDX-License-Identifier: GPL-3.0-or-later
// A pulled Ethernet cable: the instrument (the simulator) and the program sit in
// two network namespaces this test creates, joined by a veth pair; taking the
// instrument's end down is the pulled cable. No FIN, no reset: the program has to
// find out by itself that its peer is gone, and report the connection lost.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "NetNs.h"
#include "device/Device.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"

namespace torvan {
namespace {

namespace netns = torvan::testing::netns;

const std::string InstrumentAddress = "10.219.0.2";

// "pc" and "dev", joined by a veth pair that never exists outside them.
struct Namespaces {
    std::string pc = "torvan_cable_pc_" + std::to_string(::getpid());
    std::string dev = "torvan_cable_dev_" + std::to_string(::getpid());
    bool created = false;
    std::string why;

    bool step(const std::vector<std::string>& argv)
    {
        std::string out;
        if (netns::run(argv, &out))
            return true;
        why = argv[0];
        for (std::size_t i = 1; i < argv.size(); ++i)
            why += " " + argv[i];
        why += ": " + out;
        return false;
    }

    // Left by a run that was killed.
    static void removeStale()
    {
        std::string list;
        if (!netns::run({"ip", "netns", "list"}, &list))
            return;
        for (std::size_t pos = 0; (pos = list.find("torvan_cable_", pos)) != std::string::npos;) {
            const std::size_t end = list.find_first_of(" \n", pos);
            const std::string name = list.substr(pos, end - pos);
            pos = end;
            if (::kill(std::atoi(name.substr(name.rfind('_') + 1).c_str()), 0) != 0)
                netns::run({"ip", "netns", "del", name});
        }
    }

    bool create()
    {
        removeStale();
        if (!step({"ip", "netns", "add", pc}))
            return false;
        created = true;
        return step({"ip", "netns", "add", dev}) &&
               step({"ip", "-n", pc, "link", "add", "veth-pc", "type", "veth", "peer", "name", "veth-dev", "netns", dev}) &&
               step({"ip", "-n", pc, "addr", "add", "10.219.0.1/24", "dev", "veth-pc"}) &&
               step({"ip", "-n", dev, "addr", "add", InstrumentAddress + "/24", "dev", "veth-dev"}) &&
               step({"ip", "-n", pc, "link", "set", "veth-pc", "up"}) &&
               step({"ip", "-n", dev, "link", "set", "veth-dev", "up"});
    }

    bool pullCable() { return step({"ip", "-n", dev, "link", "set", "veth-dev", "down"}); }

    ~Namespaces()
    {
        if (created) {
            netns::run({"ip", "netns", "del", dev});
            netns::run({"ip", "netns", "del", pc});
        }
    }
};

// Brings the calling thread back to where it started, whatever the test did.
struct HomeNamespace {
    int fd = netns::current();
    ~HomeNamespace()
    {
        netns::enterFd(fd);
        netns::closeFd(fd);
    }
};

TEST(PulledCable, AnExchangeOnTcpEndsInTheConnectionLostPopup)
{
    Namespaces ns;
    if (::geteuid() != 0 || !ns.create())
        GTEST_SKIP() << "network namespaces cannot be created here (" << (::geteuid() != 0 ? "not root" : ns.why)
                     << "): the pulled-cable test is skipped";
    HomeNamespace home;

    // The instrument listens inside its namespace; the program connects from the other.
    sim::SimulatorOptions o;
    o.address = InstrumentAddress;
    o.log = false;
    sim::Simulator sim(o);
    ASSERT_TRUE(netns::enter(ns.dev));
    ASSERT_TRUE(sim.start()) << sim.lastError();
    ASSERT_TRUE(netns::enter(ns.pc));
    AppState app;
    int timerStops = 0;
    app.stopStatusTimer = [&] { ++timerStops; };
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
    EXPECT_GE(timerStops, 1);
    sim.stop();
}

}  // namespace
}  // namespace torvan
