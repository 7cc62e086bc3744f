// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's responder on a loopback address, found by a search whose
// queries go to that address instead of the broadcast address.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DiscoveryDevices.h"
#include "ResponderThread.h"
#include "discovery/FindTorvan.h"
#include "discovery/QtUdpTransport.h"
#include "support/FakeOperator.h"

using namespace torvan;
using namespace torvan::discovery;

// Checks how a device list is parsed, then runs a whole search between the simulator's responder
// and the search code over loopback. The second test starts two devices, lets the search fill the
// discovery state, stops the responder and compares the stored replies with the packets it
// recorded. Whether the announcement port opens decides how many devices must be found.
TEST(DiscoveryDevicesOption, ReadsAddressesKeysAndKinds)
{
    std::vector<sim::DiscoveryDevice> devices;
    std::string error;
    ASSERT_TRUE(sim::parseDiscoveryDevices("127.0.0.1/4A01,127.0.0.2/other,127.0.0.3/ab02/announce", devices, error))
        << error;
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].address, "127.0.0.1");
    EXPECT_EQ(devices[0].key28, 0x4A);
    EXPECT_EQ(devices[0].key29, 0x01);
    EXPECT_TRUE(devices[0].torvan);
    EXPECT_FALSE(devices[1].torvan);
    EXPECT_EQ(devices[1].key28, 0x12);
    EXPECT_TRUE(devices[2].announcer);
    EXPECT_EQ(devices[2].key28, 0xAB);
    // One malformed entry of each sort: an empty list, a key of three digits, a key with non-hex
    // letters, and a key without an address.
    for (const char* bad : {"", "127.0.0.1/4A0", "127.0.0.1/zz11", "/4A01"})
        EXPECT_FALSE(sim::parseDiscoveryDevices(bad, devices, error)) << bad;
}

TEST(DiscoveryResponderLoopback, AnswersQueriesAndAnnouncesOnLoopbackOnly)
{
    sim::DiscoveryResponderOptions options;
    options.privateNamespace = false;
    options.announceIntervalMs = 350;  // longer than a receive time-out, so the last phase ends
    torvan::discovery::testing::ResponderThread responder;
    responder.start({{"127.0.0.61", 0x4A, 0x07, true, false}, {"127.0.0.62", 0x4A, 0x08, true, true}}, options, false);
    ASSERT_FALSE(responder.failed) << responder.error;

    QtUdpTransport transport;
    // Port 1020 needs privileges on some systems; without it only the query scheme is heard.
    const bool canListen = transport.open(AnnouncePort, "127.0.0.1") != nullptr;
    torvan::testing::FakeOperator op;
    DiscoveryState state;
    state.nicToUse = "127.0.0.1";  // never the real network
    FindOptions find;
    find.widgetType = 0;
    find.announceWaitMs = 300;
    find.broadcastAddress = "127.0.0.61";
    const int found = findTorvan(state, transport, op, find, {});
    // The responder is finished before its counters and recorded packets are compared, so they no
    // longer change.
    responder.finish();
    // An assertion, because the checks below index foundDevices. The device that answered the
    // query comes first, the announcer second.
    ASSERT_EQ(found, canListen ? 2 : 1);
    EXPECT_EQ(state.foundDevices[0].address, "127.0.0.61");
    EXPECT_EQ(state.foundDevices[0].reply, responder.identify[0]);
    EXPECT_EQ(state.foundDevices[0].reply[28], 0x4A);
    EXPECT_EQ(state.foundDevices[0].reply[29], 0x07);
    EXPECT_EQ(responder.queries, 2u);
    const Bytes setup = responder.setup[0];
    // Bytes 48 to 53 of the packet, six characters, must spell the name.
    EXPECT_EQ(std::string(setup.begin() + 48, setup.begin() + 54), "Torvan");
    if (canListen) {
        EXPECT_EQ(state.foundDevices[1].address, "127.0.0.62");
        EXPECT_EQ(state.foundDevices[1].announcer, 1);
        EXPECT_EQ(state.foundDevices[1].reply, responder.announcement[1]);
    } else {
        std::printf("port 1020 could not be opened here: the announcement part was not checked\n");
    }
}
