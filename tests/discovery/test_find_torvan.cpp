// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/FakeOperator.h"
#include "support/TestFolder.h"
#include "FakeTransport.h"
#include "discovery/FindTorvan.h"

using namespace torvan;
using namespace torvan::discovery;
using namespace torvan::discovery::testing;
using torvan::testing::FakeOperator;

namespace {

// A device of the query scheme: it has an identify reply with the key k28, k29 and a setup record,
// while the empty last field means that it sends no announcement.
FakeDevice torvanAt(const std::string& address, std::uint8_t k28, std::uint8_t k29)
{
    return {address, identifyReply(k28, k29), setupReply(), {}};
}

// Cuts the wait for announcements from 10 s to 30 ms. The other values stay at their defaults, so
// a test that needs a phase limit sets it itself.
FindOptions quick(int widgetType)
{
    FindOptions o;
    o.widgetType = widgetType;
    o.announceWaitMs = 30;
    return o;
}

// One millisecond per reboot step instead of a second, so the ten steps take about 10 ms.
ChangeOptions quickChange()
{
    ChangeOptions o;
    o.rebootStepMs = 1;
    return o;
}

// Keeps the order of the table, so comparing the result also checks the order in which devices
// were found.
std::vector<std::string> addressesOf(const DiscoveryState& s)
{
    std::vector<std::string> out;
    for (const auto& d : s.foundDevices)
        out.push_back(d.address);
    return out;
}

// Records the button's texts and colours in the order they are set. The callback captures this
// object, so it has to outlive the search that uses it.
struct Labels {
    std::vector<std::pair<std::string, Rgb>> seen;
    FindCallbacks callbacks()
    {
        FindCallbacks c;
        // The text is copied into a string because a string_view need not stay valid after the
        // call.
        c.setListenLabel = [this](std::string_view text, Rgb color) { seen.emplace_back(std::string(text), color); };
        return c;
    }
};

}  // namespace

TEST(FindTorvan, TableFillsInOrderAndStopsAtFour)
{
    FakeTransport net;
    // One device more than the table holds. The second key byte runs from 1 to 5, so no two keys
    // are equal and sharedKey stays 0.
    for (int i = 1; i <= 5; ++i)
        net.devices.push_back(torvanAt("10.1.2." + std::to_string(10 + i), 0x10, static_cast<std::uint8_t>(i)));
    FakeOperator op;
    DiscoveryState state;
    EXPECT_EQ(findTorvan(state, net, op, quick(1), {}), 4);
    EXPECT_EQ(state.foundCount, 4);
    EXPECT_EQ(addressesOf(state), (std::vector<std::string>{"10.1.2.11", "10.1.2.12", "10.1.2.13", "10.1.2.14"}));
    for (const auto& d : state.foundDevices) {
        EXPECT_EQ(d.announcer, 0);
        EXPECT_EQ(d.sharedKey, 0);
        // Byte 29 is the part that differs between these replies. It is read back from the stored
        // reply to build the expected one, so this compares the rest; the order is covered by the
        // addresses above.
        EXPECT_EQ(d.reply, identifyReply(0x10, d.reply[29]));
    }
    // The own query came back first and gave the PC's address.
    EXPECT_EQ(state.ownAddress, "10.1.2.77");
    EXPECT_EQ(newAddressPreset(state), std::optional<std::string>("10.1.2."));
    EXPECT_EQ(finderMessage(state),
              "Found 4 Torvans on the network\r\n10.1.2.11\r\n10.1.2.12\r\n10.1.2.13\r\n10.1.2.14\r\n");
}

TEST(FindTorvan, OnlyDevicesWhoseSetupRecordCarriesTorvanAreKept)
{
    FakeTransport net;
    // The fields are the address, the identify reply, the setup record and the announcement. The
    // first and the last device are proper Torvans, and the three between them each fail the setup
    // check in another way.
    net.devices = {
        torvanAt("10.1.2.20", 1, 1),
        {"10.1.2.21", identifyReply(1, 2), setupReply("Lantro"), {}},   // another product
        {"10.1.2.22", identifyReply(1, 3), setupReply("Torvan", 40), {}},  // name in the wrong place
        {"10.1.2.23", identifyReply(1, 4), {}, {}},                       // no setup record at all
        torvanAt("10.1.2.24", 1, 5),
    };
    FakeOperator op;
    DiscoveryState state;
    // Four identify replies fill the first phase; the fifth device is not heard.
    EXPECT_EQ(findTorvan(state, net, op, quick(1), {}), 1);
    EXPECT_EQ(addressesOf(state), std::vector<std::string>{"10.1.2.20"});
    // A single device takes the singular, Torvan instead of Torvans.
    EXPECT_EQ(finderMessage(state), "Found 1 Torvan on the network\r\n10.1.2.20\r\n");
}

TEST(FindTorvan, DatagramsOfOtherLengthsAndRepeatsAreIgnored)
{
    FakeTransport net;
    // With no address of its own the fake network does not hand the PC its own query back, so the
    // search cannot learn the PC's address and there is no preset either.
    net.ownAddress.clear();
    net.devices = {torvanAt("10.1.2.30", 7, 7)};
    Bytes big(200, 0x00);  // larger than the receive buffer: never taken for a reply
    // Each entry is a sender, its bytes and the datagram's length. The 29-byte one ends just
    // before byte 29, the second half of the key, so it cannot be a full identify reply.
    net.extraQueryTraffic = {{"10.1.2.31", big, big.size()},
                             {"10.1.2.32", Bytes(29, 0), 29},
                             {"10.1.2.30", identifyReply(9, 9), IdentifyReplyLength}};  // the same device again
    FakeOperator op;
    DiscoveryState state;
    EXPECT_EQ(findTorvan(state, net, op, quick(1), {}), 1);
    // The first reply from an address wins: the key stays 7, 7 and the later 9, 9 is dropped.
    EXPECT_EQ(state.foundDevices[0].reply, identifyReply(7, 7));
    EXPECT_EQ(state.foundDevices[0].sharedKey, 0);
    EXPECT_EQ(state.ownAddress, "");
    EXPECT_EQ(newAddressPreset(state), std::nullopt);
}

TEST(FindTorvan, WidgetType1NeverOpensPort1020)
{
    FakeTransport net;
    // The second device does nothing but announce itself, so it would be found only if the search
    // listened on the announcement port.
    net.devices = {torvanAt("10.1.2.40", 1, 1), {"10.1.2.41", {}, {}, announcement(40)}};
    FakeOperator op;
    Labels labels;
    DiscoveryState state;
    state.nicToUse = "10.1.2.77";
    EXPECT_EQ(findTorvan(state, net, op, quick(1), labels.callbacks()), 1);
    EXPECT_FALSE(net.openedPort(AnnouncePort));
    // One socket serves the whole query scheme, both the identify query and the setup query.
    ASSERT_EQ(net.opened.size(), 1u);
    EXPECT_EQ(net.opened[0].port, QueryPort);
    EXPECT_EQ(net.opened[0].boundTo, "10.1.2.77");
    EXPECT_EQ(op.eventsProcessed(), 0);  // nothing to wait for
    // The red waiting label is left out for this type, so the only call is the one that sets the
    // normal text.
    ASSERT_EQ(labels.seen.size(), 1u);
    EXPECT_EQ(labels.seen[0].first, "Find Torvans");
    EXPECT_EQ(labels.seen[0].second, colors::Black);
}

TEST(FindTorvan, WidgetType0CollectsAnnouncementsAfterTheWait)
{
    FakeTransport net;
    // The lengths probe both ends of what is accepted: 120 bytes are more than the buffer takes, 5
    // are one too few and 6 are just enough.
    net.devices = {torvanAt("10.1.2.50", 1, 1),
                   {"10.1.2.51", {}, {}, announcement(120)},  // cut to the 100-byte buffer
                   {"10.1.2.52", {}, {}, announcement(5)},    // too short to be an announcement
                   {"10.1.2.53", {}, {}, announcement(6)}};
    FakeOperator op;
    Labels labels;
    DiscoveryState state;  // "Default": the system's choice of adapter
    EXPECT_EQ(findTorvan(state, net, op, quick(0), labels.callbacks()), 3);
    ASSERT_GE(net.opened.size(), 2u);
    // A datagram that reaches a port without an open socket is lost, so opening this one late
    // would miss devices that announce themselves during the query.
    EXPECT_EQ(net.opened[0].port, AnnouncePort);  // listening before the query goes out
    EXPECT_EQ(net.opened[0].boundTo, "");
    EXPECT_EQ(net.opened[1].port, QueryPort);
    EXPECT_EQ(addressesOf(state), (std::vector<std::string>{"10.1.2.50", "10.1.2.51", "10.1.2.53"}));
    EXPECT_EQ(state.foundDevices[1].announcer, 1);
    const Bytes long120 = announcement(120);
    // The stored announcement is the first 100 of the 120 bytes, with nothing added or moved.
    EXPECT_EQ(state.foundDevices[1].reply, Bytes(long120.begin(), long120.begin() + 100));
    EXPECT_EQ(state.foundDevices[2].reply, announcement(6));
    EXPECT_GT(op.eventsProcessed(), 1);  // the window kept running through the wait
    ASSERT_EQ(labels.seen.size(), 2u);
    // The red text is set before the search and the black one after it, so the button is back to
    // normal when findTorvan returns.
    EXPECT_EQ(labels.seen[0].first, "Finding Torvans, Please Wait\n this may take 15 seconds");
    EXPECT_EQ(labels.seen[0].second, colors::Red);
    EXPECT_EQ(labels.seen[1].first, "Find Torvans");
    EXPECT_EQ(labels.seen[1].second, colors::Black);
}

TEST(FindTorvan, RepeatedAnnouncementsGiveOneEntryAndEndThePhase)
{
    FakeTransport net;
    net.devices = {{"10.1.2.55", {}, {}, announcement(30)}};
    // Announcements keep coming, so a receive does not time out and the phase has to end in
    // another way.
    net.endlessAnnouncements = true;
    FakeOperator op;
    DiscoveryState state;
    FindOptions options = quick(0);
    // This limit is what ends the search here: after 50 ms the phase stops although there is still
    // something to read.
    options.phaseLimitMs = 50;
    EXPECT_EQ(findTorvan(state, net, op, options, {}), 1);
    // Shows that the repeats were read and merged into one entry, and that the phase did not
    // simply stop at the first one.
    EXPECT_GT(net.receives, 10);
}

TEST(FindTorvan, TimingsOfTheSearchAndTheChange)
{
    // The other tests shorten some of these values, so the defaults are pinned here on untouched
    // options.
    const FindOptions find;
    EXPECT_EQ(find.receiveTimeoutMs, 300);
    EXPECT_EQ(find.announceWaitMs, 10000);
    EXPECT_EQ(find.broadcastAddress, "255.255.255.255");
    const ChangeOptions change;
    EXPECT_EQ(change.pingTimeoutMs, 100);
    // Ten steps of 1000 ms make the operator wait about 10 s for the reboot.
    EXPECT_EQ(change.rebootStepMs, 1000);
    EXPECT_EQ(change.broadcastAddress, "255.255.255.255");
}

TEST(FindTorvan, QueriesAreBroadcastFromPort30718)
{
    FakeTransport net;
    FakeOperator op;
    DiscoveryState state;
    // The network is empty and the count does not matter here: both queries go out even when
    // nobody answers the first.
    findTorvan(state, net, op, quick(1), {});
    ASSERT_EQ(net.sent.size(), 2u);
    for (const auto& s : net.sent) {
        // The same port is used at both ends, so the query leaves from the port on which the
        // replies are awaited.
        EXPECT_EQ(s.fromPort, QueryPort);
        EXPECT_EQ(s.to, "255.255.255.255");
        EXPECT_EQ(s.toPort, QueryPort);
    }
    // The two queries differ only in their last byte: F6 goes first and asks for the identify
    // replies, F8 follows and asks for the setup records.
    EXPECT_EQ(net.sent[0].bytes, (Bytes{0x00, 0x00, 0x00, 0xF6}));
    EXPECT_EQ(net.sent[1].bytes, (Bytes{0x00, 0x00, 0x00, 0xF8}));
}

TEST(FindTorvan, NothingFoundOffersEveryAdapterAndOkRemembersTheChoice)
{
    const auto dir = torvan::testing::freshTestFolder("torvan_nic_");
    FakeTransport net;
    // More addresses than the four places of the device table, to show that the table's limit does
    // not apply to adapters.
    net.addresses = {"10.1.2.77", "192.168.0.10", "172.16.5.5", "10.9.9.9", "192.168.50.1", "169.254.3.3"};
    FakeOperator op;
    DiscoveryState state;
    // Stays empty unless showMultiNic is called, so the check further down also proves that the
    // offer was made.
    std::optional<MultiNicOffer> offer;
    bool finderShown = false;
    FindCallbacks callbacks;
    callbacks.showMultiNic = [&](const MultiNicOffer& o) { offer = o; };
    callbacks.showFinder = [&](const DiscoveryState&) { finderShown = true; };
    EXPECT_EQ(findTorvan(state, net, op, quick(0), callbacks), 0);
    EXPECT_FALSE(finderShown);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->addresses, net.addresses);  // all six, not only four
    // The word Default is the value of nicToUse at this point. After a choice has been made the
    // same place would name another adapter.
    EXPECT_EQ(offer->text,
              "No Torvans found on Network Adaptor IP Address Default \r\n"
              "\r\n\r\nMake sure the Torvans are plugged in and turned on\r\n\r\n\r\n"
              " This PC has the following Network Adaptor Cards (NICs) \r\n"
              " Select the NIC to use below and press OK to remember it for next time you use Find Torvans \r\n");
    EXPECT_TRUE(op.popups().empty());

    // Puts the choice into state and also writes it to the file in dir. The search further down
    // takes it from state, as it is not given the folder.
    EXPECT_EQ(OKBUTTON(state, "192.168.50.1", dir), 0);
    // Opened as binary so that the \r\n line ends are compared as they were written.
    std::ifstream in(dir / "MultipleNICs.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[MultipleNICs]\r\nNIC To Use = 192.168.50.1\r\n");

    // Forgets the sockets of the first search, which were not bound to an address, so that only
    // the second search is looked at.
    net.opened.clear();
    findTorvan(state, net, op, quick(0), callbacks);
    // Type 0 opens the announcement port and the query port, and the chosen adapter has to apply
    // to both.
    ASSERT_EQ(net.opened.size(), 2u);
    EXPECT_EQ(net.opened[0].boundTo, "192.168.50.1");
    EXPECT_EQ(net.opened[1].boundTo, "192.168.50.1");
    std::filesystem::remove_all(dir);
}

TEST(FindTorvan, UnwritableAdapterFileKeepsTheChoiceForThisRun)
{
    DiscoveryState state;
    // The file cannot be written in a folder that does not exist, yet the call still returns 0 and
    // the choice is in state for the next search.
    EXPECT_EQ(OKBUTTON(state, "10.0.0.5", "/nonexistent/folder"), 0);
    EXPECT_EQ(state.nicToUse, "10.0.0.5");
}

TEST(FinderOk, FoundAddressesGoInAtTheirIndexUnlessListed)
{
    // A small address list that starts with one of the found addresses and one unrelated entry, so
    // that both skipping and inserting are exercised.
    struct Ring : AddressList {
        std::vector<std::string> values{"10.1.2.61", "192.168.0.200"};
        bool containsValue(std::string_view v) const override
        {
            return std::find(values.begin(), values.end(), v) != values.end();
        }
        std::size_t count() const override { return values.size(); }
        void insert(std::size_t i, std::string_view label, std::string_view value) override
        {
            // The address serves as both the text shown and the value behind it.
            EXPECT_EQ(label, value);
            values.insert(values.begin() + static_cast<std::ptrdiff_t>(i), std::string(value));
        }
    } ring;
    DiscoveryState state;
    state.foundDevices = {{"10.1.2.60", {}, 0, 0}, {"10.1.2.61", {}, 0, 0}, {"10.1.2.62", {}, 0, 0}};
    addFoundToAddressList(state, ring);
    EXPECT_EQ(ring.values, (std::vector<std::string>{"10.1.2.60", "10.1.2.61", "10.1.2.62", "192.168.0.200"}));
}

TEST(NewAddress, ChecksOfTheNumbers)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // Four numbers up to 255 with at most three digits each and nothing around them, so 002 passes
    // but 0192 and 0254 do not. The last number may not be 0, 1 or 255, while 2 and 254 are
    // accepted. The 08 would not be a valid octal number, so it shows that the digits are read as
    // decimal.
    const Case cases[] = {
        {"192.168.0.2", true},   {"10.0.0.254", true},     {"192.168.0.1", false}, {"192.168.0.255", false},
        {"256.1.1.10", false},   {"192.168.0.", false},    {"192.168.0", false},   {"192.168.0.2.5", false},
        {"192.168.0.2 ", false}, {"192.168.0.2;ls", false}, {"-1.2.3.4", false},   {"", false},
        {"1..2.3", false},       {"0192.1.1.10", false},   {"192.168.0.0", false},
        {"192.168.002.077", true}, {"010.0.0.08", true},   {"192.168.0.0254", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNewAddress(c.text).has_value(), c.ok) << c.text;
    EXPECT_EQ(parseNewAddress("192.168.0.2"), (std::array<std::uint8_t, 4>{192, 168, 0, 2}));
    // A leading zero is decimal, as in every other address the program reads.
    EXPECT_EQ(parseNewAddress("192.168.002.077"), (std::array<std::uint8_t, 4>{192, 168, 2, 77}));
}

// The address pinged, sent and listed is the one the datagram carries.
TEST(ChangeIp, ZeroPaddedNumbersAreTheSameAddressEverywhere)
{
    FakeTransport net;
    FakeOperator op;
    DiscoveryState state;
    // The fields are the address, the stored reply, the announcer flag and the shared-key flag.
    // The first device already has the address that is about to be requested for the second.
    state.foundDevices = {{"192.168.2.77", identifyReply(1, 2), 0, 0}, {"10.1.2.80", identifyReply(0xAB, 0xCD), 0, 0}};
    // Written with zeros, the address of the first device is still its address.
    op.expectMessage("IP Address Conflict");
    EXPECT_EQ(FINDER__CHANGEIP(state, 1, "192.168.002.077", net, op, quickChange()), ChangeOutcome::Refused);
    EXPECT_TRUE(net.pinged.empty());

    // Without the first device the address is free, and the device to change moves from index 1 to
    // index 0.
    state.foundDevices.erase(state.foundDevices.begin());
    EXPECT_EQ(FINDER__CHANGEIP(state, 0, "192.168.002.077", net, op, quickChange()), ChangeOutcome::Changed);
    EXPECT_EQ(net.pinged, std::vector<std::string>{"192.168.2.77"});
    ASSERT_EQ(net.sent.size(), 1u);
    // The new address takes up the last four bytes of the datagram.
    EXPECT_EQ(Bytes(net.sent[0].bytes.end() - 4, net.sent[0].bytes.end()), (Bytes{192, 168, 2, 77}));
    EXPECT_EQ(state.foundDevices[0].address, "192.168.2.77");
}

TEST(ChangeIp, RefusedAddressesShowTheirPopupAndAreNeverPinged)
{
    struct Case {
        const char* text;
        const char* title;
    };
    const Case cases[] = {{"192.168.0.1", "BAD IP Address"},
                          {"192.168.0.255", "BAD IP Address"},
                          {"256.1.1.10", "BAD IP Address"},
                          {"10.1.2.71; reboot", "BAD IP Address"},
                          {"10.1.2.71", "IP Address Conflict"}};
    // Network, operator and state are made anew for each case, so a popup, a ping or a datagram
    // left over from one case cannot hide a fault in the next.
    for (const auto& c : cases) {
        FakeTransport net;
        FakeOperator op;
        DiscoveryState state;
        state.foundDevices = {{"10.1.2.70", identifyReply(1, 2), 0, 0}, {"10.1.2.71", identifyReply(1, 3), 0, 0}};
        op.expectMessage(c.title);
        EXPECT_EQ(FINDER__CHANGEIP(state, 0, c.text, net, op, quickChange()), ChangeOutcome::Refused) << c.text;
        // Both kinds of refusal come before the ping, so a text such as the one with reboot in it
        // does not get as far as a ping command.
        EXPECT_TRUE(net.pinged.empty()) << c.text;
        EXPECT_TRUE(net.sent.empty()) << c.text;
        EXPECT_EQ(state.foundDevices[0].address, "10.1.2.70");
    }
}

TEST(ChangeIp, QuerySchemeDatagramByteForByteAndRebootProgress)
{
    FakeTransport net;
    FakeOperator op;
    DiscoveryState state;
    // An adapter is chosen on purpose, since otherwise the empty boundTo expected below would
    // prove nothing.
    state.nicToUse = "10.1.2.77";
    state.foundDevices = {{"10.1.2.80", identifyReply(0xAB, 0xCD), 0, 0}};
    EXPECT_EQ(FINDER__CHANGEIP(state, 0, "192.168.0.2", net, op, quickChange()), ChangeOutcome::Changed);
    EXPECT_EQ(net.pinged, std::vector<std::string>{"192.168.0.2"});
    ASSERT_EQ(net.sent.size(), 1u);
    // The key AB CD comes from the device's stored identify reply. As the datagram is broadcast,
    // the key is what tells the devices which of them is meant.
    const Bytes expected{0x00, 0x00, 0x00, 0xFC, 'I', 'P', '-', 'S', 'E', 'T', 'U', 'P', 0x00, 0x00,
                         0xAB, 0xCD, 192, 168, 0, 2};
    EXPECT_EQ(net.sent[0].bytes, expected);
    EXPECT_EQ(net.sent[0].fromPort, QueryPort);
    EXPECT_EQ(net.sent[0].boundTo, "");  // the change is not bound to the adapter
    EXPECT_EQ(net.sent[0].to, "255.255.255.255");
    EXPECT_EQ(net.sent[0].toPort, QueryPort);
    EXPECT_EQ(op.progressTitles(), std::vector<std::string>{"Wait for Torvan to Reboot"});
    // Ten steps, each 10 higher than the last, starting at 1: 1 + 10 * 9 gives the final 91.
    EXPECT_EQ(op.progressValues(), (std::vector<int>{1, 11, 21, 31, 41, 51, 61, 71, 81, 91}));
    EXPECT_FALSE(op.progressIsOpen());
    // The table entry takes the new address, so a further change or an addition to the address
    // list starts from it.
    EXPECT_EQ(state.foundDevices[0].address, "192.168.0.2");
}

TEST(ChangeIp, AnnouncingSchemeDatagramByteForByte)
{
    // The datagram has 63 bytes, so the stored announcement is tried shorter than that, exactly as
    // long, and longer.
    for (std::size_t length : {40u, 63u, 100u}) {
        FakeTransport net;
        FakeOperator op;
        DiscoveryState state;
        const Bytes stored = announcement(length);
        state.foundDevices = {{"10.1.2.90", stored, 1, 0}};
        EXPECT_EQ(FINDER__CHANGEIP(state, 0, "10.1.2.91", net, op, quickChange()), ChangeOutcome::Changed);
        ASSERT_EQ(net.sent.size(), 1u);
        // Starting from zeros matters for the 40-byte announcement: bytes 40 to 62 have nothing to
        // copy and must go out as 0. Of the 100-byte one, bytes 63 to 99 are left out.
        Bytes expected(63, 0x00);
        std::copy_n(stored.begin(), std::min<std::size_t>(63, length), expected.begin());
        // Bytes 2 and 3 of the copy are overwritten with exclamation marks, and bytes 14 to 17
        // with the new address. The rest is sent back as the device announced it.
        expected[2] = '!';
        expected[3] = '!';
        expected[14] = 10;
        expected[15] = 1;
        expected[16] = 2;
        expected[17] = 91;
        EXPECT_EQ(net.sent[0].bytes, expected) << length;
        EXPECT_EQ(net.sent[0].fromPort, AnnouncePort);
        EXPECT_EQ(net.sent[0].boundTo, "");
        EXPECT_EQ(net.sent[0].to, "255.255.255.255");
        // Unlike the query scheme, which uses one port at both ends, this one sends from the
        // announcement port to a separate change port.
        EXPECT_EQ(net.sent[0].toPort, AnnounceChangePort);
        // The reboot progress belongs to the query scheme; here the call returns without it.
        EXPECT_TRUE(op.progressValues().empty());
        EXPECT_EQ(state.foundDevices[0].address, "10.1.2.91");
    }
}

TEST(ChangeIp, EqualKeysGiveProtocolConflictForEitherDevice)
{
    FakeTransport net;
    // The first two devices share both key bytes. The third has only the first byte in common with
    // them, which must not count as an equal key.
    net.devices = {torvanAt("10.1.2.100", 0x4A, 0x01), torvanAt("10.1.2.101", 0x4A, 0x01), torvanAt("10.1.2.102", 0x4A, 0x02)};
    FakeOperator op;
    DiscoveryState state;
    // The entries are indexed right below, so a shorter table has to end the test here.
    ASSERT_EQ(findTorvan(state, net, op, quick(1), {}), 3);
    EXPECT_EQ(state.foundDevices[0].sharedKey, 1);
    EXPECT_EQ(state.foundDevices[1].sharedKey, 1);
    EXPECT_EQ(state.foundDevices[2].sharedKey, 0);
    for (std::size_t i : {0u, 1u}) {
        // Removes the two queries of the search in the first round, so that an empty list
        // afterwards means that no change was sent.
        net.sent.clear();
        op.expectMessage("Protocol Conflict");
        // The change is broadcast and picks its device by key, so with equal keys both would take
        // the new address. Either of the two must therefore be refused, not just the one found
        // later.
        EXPECT_EQ(FINDER__CHANGEIP(state, i, "10.1.2.150", net, op, quickChange()), ChangeOutcome::ProtocolConflict);
        EXPECT_TRUE(net.sent.empty());
        EXPECT_EQ(state.foundDevices[i].address, i == 0 ? "10.1.2.100" : "10.1.2.101");
    }
    EXPECT_EQ(op.popups().back().text,
              "There is another device on the network that is responding to the protocol.\n"
              "The IP address cannot be changed without affecting the other device\n"
              "Connect this Torvan directly to a PC to change its IP address");
}

TEST(ChangeIp, PingDecidesWhetherTheAddressIsFree)
{
    // One row holds the results the pings give in turn, the popups that must appear, the outcome
    // and the number of pings made.
    struct Case {
        std::vector<PingResult> answers;
        std::vector<std::string> popups;
        ChangeOutcome outcome;
        std::size_t pings;
    };
    // An answer means the address is taken, and one ping settles it. CannotPing leads to a second
    // try, and NoAnswer there means the address is free. If the second try cannot ping either, the
    // operator is told and the change goes ahead unchecked.
    const Case cases[] = {
        {{PingResult::Answered}, {"IP Available Check"}, ChangeOutcome::Refused, 1},
        {{PingResult::CannotPing, PingResult::NoAnswer}, {}, ChangeOutcome::Changed, 2},
        {{PingResult::CannotPing, PingResult::CannotPing}, {"IP Available Check"}, ChangeOutcome::Changed, 2},
    };
    for (const auto& c : cases) {
        FakeTransport net;
        net.pingAnswers.assign(c.answers.begin(), c.answers.end());
        FakeOperator op;
        for (const auto& p : c.popups)
            op.expectMessage(p);
        DiscoveryState state;
        state.foundDevices = {{"10.1.2.110", announcement(50), 1, 0}};
        EXPECT_EQ(FINDER__CHANGEIP(state, 0, "10.1.2.111", net, op, quickChange()), c.outcome);
        EXPECT_EQ(net.pinged.size(), c.pings);
        // Nothing may be left over, so a popup that was expected but did not appear fails the
        // case.
        EXPECT_EQ(op.pendingExpectations(), 0u);
        // One datagram goes out for a change that was made and none for one that was refused.
        EXPECT_EQ(net.sent.size(), c.outcome == ChangeOutcome::Changed ? 1u : 0u);
    }
}

TEST(ChangeIp, ChangeThatCannotBeSentLeavesTheAddress)
{
    FakeTransport net;
    // The device below uses the query scheme, so this is the port its change would be sent from.
    net.unavailablePorts = {QueryPort};
    FakeOperator op;
    op.expectMessage("Change IP");
    DiscoveryState state;
    state.foundDevices = {{"10.1.2.120", identifyReply(1, 1), 0, 0}};
    EXPECT_EQ(FINDER__CHANGEIP(state, 0, "10.1.2.121", net, op, quickChange()), ChangeOutcome::Refused);
    // The table takes the new address only after the datagram could be sent; otherwise it would
    // list an address the device does not have.
    EXPECT_EQ(state.foundDevices[0].address, "10.1.2.120");
    EXPECT_TRUE(op.progressValues().empty());
}
