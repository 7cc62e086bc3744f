// SPDX-License-Identifier: GPL-3.0-or-later
// The search and both IP changes on real UDP sockets, against the simulator's
// responder, inside two network namespaces this test creates and removes.
// Nothing leaves them: the veth pair is created inside the namespaces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DiscoveryResponder.h"
#include "NetNs.h"
#include "ResponderThread.h"
#include "discovery/FindTorvan.h"
#include "discovery/QtUdpTransport.h"
#include "support/FakeOperator.h"

using namespace torvan;
using namespace torvan::discovery;
using torvan::discovery::testing::ResponderThread;
namespace netns = torvan::testing::netns;

namespace {

// The PC's end of the veth pair. The search has to report it as its own address, and cutting it
// after the last dot gives the preset 10.231.0. checked below.
const std::string PcAddress = "10.231.0.1";

// Two namespaces, "pc" and "dev", joined by a veth pair that never exists outside them.
struct Namespaces : netns::NamespacePair {
    Namespaces() : NamespacePair("torvan_disc_") {}
    bool create()
    {
        // The dev side gets three addresses in the PC's own /24, one for each device handed to the
        // responder, so a broadcast from the PC can reach them.
        return NamespacePair::create(PcAddress + "/24", {"10.231.0.2/24", "10.231.0.3/24", "10.231.0.4/24"}, true);
    }
};

using netns::HomeNamespace;

std::vector<std::string> addressesOf(const DiscoveryState& s)
{
    std::vector<std::string> out;
    for (const auto& d : s.foundDevices)
        out.push_back(d.address);
    return out;
}

// Without a ping program the change goes on after its own popup.
void expectOnlyPingNotice(const torvan::testing::FakeOperator& op)
{
    // An empty list passes as well, which is the case when ping works; a popup with another title
    // fails.
    for (const auto& m : op.messages())
        EXPECT_EQ(m.title, "IP Available Check") << m.text;
}

}  // namespace

TEST(DiscoveryOnRealSockets, FindsAndChangesInsideItsOwnNamespaces)
{
    Namespaces ns;
    // The user id is tested first, so create() is not tried without root, and the skip message
    // takes its reason from ns.why only when create() was the step that failed.
    if (::geteuid() != 0 || !ns.create())
        GTEST_SKIP() << "network namespaces cannot be created here (" << (::geteuid() != 0 ? "not root" : ns.why)
                     << "): the discovery test on real sockets is skipped";
    // Set up before enter() moves this thread, and declared after ns so that it is destroyed
    // before ns is.
    HomeNamespace home;
    // On Linux the network namespace belongs to the thread, so sockets this thread opens from here
    // on are on the PC's side.
    ASSERT_TRUE(netns::enter(ns.pc));
    // Checked before a socket is opened: if it fails, the test ends with no broadcast sent.
    ASSERT_TRUE(sim::insidePrivateNetworkNamespace());

    ResponderThread responder;
    sim::DiscoveryResponderOptions options;
    // The default receive time-out is 300 ms, so 350 ms leaves a quiet gap in which a receive can
    // expire.
    options.announceIntervalMs = 350;  // longer than a receive time-out, so the last phase ends
    const std::string devNs = ns.dev;
    // The two bytes after each address are the device's key. The first device's 4A 01 comes back
    // in the recorded change datagram at the end.
    responder.start({{"10.231.0.2", 0x4A, 0x01, true, false},
                     {"10.231.0.3", 0x4A, 0x02, false, false},  // answers, but is no Torvan
                     {"10.231.0.4", 0x4A, 0x03, true, true}},   // announces itself
                    options, true,
                    [devNs]() -> std::string { return netns::enter(devNs) ? "" : "cannot enter " + devNs; });
    ASSERT_FALSE(responder.failed) << responder.error;

    QtUdpTransport transport;
    torvan::testing::FakeOperator op;
    // Whether the ping notice appears depends on the machine, so popups are let through here and
    // their titles are checked after the changes.
    op.allowMessages = true;
    DiscoveryState state;
    FindOptions find;
    find.widgetType = 0;
    // Longer than the 350 ms between announcements, so at least one falls inside the wait.
    find.announceWaitMs = 400;
    std::vector<std::string> labels;
    FindCallbacks callbacks;
    callbacks.setListenLabel = [&](std::string_view l, Rgb) { labels.emplace_back(l); };
    EXPECT_EQ(findTorvan(state, transport, op, find, callbacks), 2);
    // Devices that answered the query come before those that announced themselves, and the indices
    // used below rely on that order.
    EXPECT_EQ(addressesOf(state), (std::vector<std::string>{"10.231.0.2", "10.231.0.4"}));
    EXPECT_EQ(state.ownAddress, PcAddress);
    EXPECT_EQ(newAddressPreset(state), std::optional<std::string>("10.231.0."));
    ASSERT_EQ(state.foundDevices.size(), 2u);
    EXPECT_EQ(state.foundDevices[0].announcer, 0);
    EXPECT_EQ(state.foundDevices[0].reply.size(), IdentifyReplyLength);
    EXPECT_EQ(state.foundDevices[0].sharedKey, 0);
    EXPECT_EQ(state.foundDevices[1].announcer, 1);
    EXPECT_EQ(state.foundDevices[1].reply.size(), 48u);
    EXPECT_EQ(labels.size(), 2u);

    ChangeOptions change;
    // The reboot progress has ten steps, so this takes about 50 ms instead of the 10 s of the
    // default step.
    change.rebootStepMs = 5;
    // The first device is changed through the query scheme and the second through the announcing
    // one. Neither new address exists in the namespaces, so a ping gets no answer.
    EXPECT_EQ(FINDER__CHANGEIP(state, 0, "10.231.0.20", transport, op, change), ChangeOutcome::Changed);
    EXPECT_EQ(FINDER__CHANGEIP(state, 1, "10.231.0.40", transport, op, change), ChangeOutcome::Changed);
    expectOnlyPingNotice(op);

    // The next search, bound to the PC's adapter, with the query scheme only.
    state.nicToUse = PcAddress;
    find.widgetType = 1;
    EXPECT_EQ(findTorvan(state, transport, op, find, {}), 1);
    EXPECT_EQ(addressesOf(state), std::vector<std::string>{"10.231.0.2"});
    EXPECT_EQ(state.ownAddress, PcAddress);

#ifdef TORVAN_CLI
    // The same search headless, from the command-line tool started inside the PC's namespace.
    std::string out;
    EXPECT_TRUE(netns::run({"ip", "netns", "exec", ns.pc, TORVAN_CLI, "--config",
                            TORVAN_SOURCE_DIR "/templates/Torvan_6_0.ini", "find", "--query-only"},
                           &out))
        << out;
    // 4A01 is the key 0x4A, 0x01 in hexadecimal. The line break in the pattern makes sure nothing
    // follows it on the line.
    EXPECT_NE(out.find("10.231.0.2 query key 4A01\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("10.231.0.3"), std::string::npos) << out;
#endif

    // Leaves the responder time to take in what was sent last; the recorded changes are read only
    // after finish().
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    responder.finish();
    const auto& changes = responder.changes;
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].device, "10.231.0.2");
    EXPECT_EQ(changes[0].newAddress, "10.231.0.20");
    EXPECT_FALSE(changes[0].announcingScheme);
    // Twenty bytes: a four-byte head, the text IP-SETUP, two zeros, the device's key 4A 01 and the
    // four numbers of the new address.
    EXPECT_EQ(changes[0].datagram, (Bytes{0x00, 0x00, 0x00, 0xFC, 'I', 'P', '-', 'S', 'E', 'T', 'U', 'P', 0x00, 0x00,
                                          0x4A, 0x01, 10, 231, 0, 20}));
    EXPECT_EQ(changes[1].device, "10.231.0.4");
    EXPECT_EQ(changes[1].newAddress, "10.231.0.40");
    EXPECT_TRUE(changes[1].announcingScheme);
    EXPECT_EQ(changes[1].datagram.size(), AnnounceChangeLength);
}

TEST(DiscoveryResponderSafety, RefusesNonLoopbackAddressesOutsideAPrivateNamespace)
{
    QtUdpTransport transport(QtUdpTransport::Binding::Exact);
    sim::DiscoveryResponderOptions options;
    options.privateNamespace = false;
    sim::DiscoveryResponder responder(transport, {{"192.168.0.20", 1, 2, true, false}}, options);
    EXPECT_FALSE(responder.start());
    EXPECT_NE(responder.error().find("namespace"), std::string::npos);

    // Here the device address is loopback and only the announcement target is not, which must be
    // enough for a refusal. The options are reused, so privateNamespace is still false.
    options.announceTo = "192.168.0.255";
    sim::DiscoveryResponder announcer(transport, {{"127.0.0.61", 1, 2, true, true}}, options);
    EXPECT_FALSE(announcer.start());
}
