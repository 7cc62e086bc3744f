// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Operator.h"
#include "discovery/DatagramTransport.h"

namespace torvan::discovery {

inline constexpr std::uint16_t QueryPort = 30718;         // identify/setup query and its replies
inline constexpr std::uint16_t AnnouncePort = 1020;       // devices announce themselves here
inline constexpr std::uint16_t AnnounceChangePort = 9999; // IP change of the announcing devices
inline constexpr const char* LimitedBroadcast = "255.255.255.255";

inline constexpr std::size_t MaxFound = 4;
inline constexpr std::size_t AddressCapacity = 19;
inline constexpr std::size_t ReplyCapacity = 150;
inline constexpr std::size_t QueryReceiveBuffer = 150;
inline constexpr std::size_t AnnounceReceiveBuffer = 100;
inline constexpr std::size_t EchoLength = 4;
inline constexpr std::size_t IdentifyReplyLength = 30;
inline constexpr std::size_t SetupReplyLength = 124;
inline constexpr std::size_t QueryChangeLength = 20;
inline constexpr std::size_t AnnounceChangeLength = 63;

inline const Bytes IdentifyQuery{0x00, 0x00, 0x00, 0xF6};
inline const Bytes SetupQuery{0x00, 0x00, 0x00, 0xF8};

inline constexpr std::string_view ListenIdleLabel = "Find Torvans";
inline constexpr std::string_view ListenBusyLabel = "Finding Torvans, Please Wait\n this may take 15 seconds";

// One instrument found by a search.
struct FoundDevice {
    std::string address;  // sender's address, dotted decimal
    Bytes reply;          // identify reply (query scheme) or the announcement, whole
    int announcer = 0;    // 0 found by the port-30718 query, 1 heard on port 1020
    int sharedKey = 0;    // 1 when another device answered with the same bytes 28 and 29
};

// What a search leaves behind for the "Torvan Finder" panel and the IP change.
// The table keeps its content until the next search.
struct DiscoveryState {
    DiscoveryState() { foundDevices.reserve(MaxFound); }
    std::vector<FoundDevice> foundDevices;  // never more than MaxFound
    int foundCount = 0;
    std::string ownAddress;  // the PC's own address as its query came back; "" when not seen
    std::string nicToUse = "Default";  // local address the sockets bind to, or a text with "Default"
};

struct FindOptions {
    int widgetType = 0;  // 0: also listen for announcements on port 1020
    std::string broadcastAddress = LimitedBroadcast;
    int receiveTimeoutMs = 300;
    int announceWaitMs = 10000;  // how long announcements are collected
    int phaseLimitMs = 2000;     // longest a receive phase lasts, however much keeps arriving
};

// The adapter choice offered when nothing was found.
struct MultiNicOffer {
    std::vector<std::string> addresses;  // every IPv4 address of the PC
    std::string text;                    // NICTEXTBOX
};

// How a search reaches the window. Every member may be empty.
struct FindCallbacks {
    std::function<void(std::string_view label, Rgb color)> setListenLabel;  // LISTEN
    std::function<void(const DiscoveryState&)> showFinder;    // "Torvan Finder" with the devices
    std::function<void(const MultiNicOffer&)> showMultiNic;   // the adapter panel
};

// The search of the "Find Torvans" button. Returns the number of instruments found (0..4).
int findTorvan(DiscoveryState& state, DatagramTransport& transport, Operator& op, const FindOptions& options,
               const FindCallbacks& callbacks);

// FINDER_MSG after a search.
std::string finderMessage(const DiscoveryState& state);
// FINDER_NEWIP preset: the PC's own address up to and including its last '.', when it was seen.
std::optional<std::string> newAddressPreset(const DiscoveryState& state);

// What MultiNIC shows: the PC's addresses and the explanation.
MultiNicOffer MultiNIC(const DiscoveryState& state, DatagramTransport& transport);
std::string multiNicText(std::string_view nicToUse);

// OKBUTTON: remembers the chosen adapter for the next search and writes
// "MultipleNICs.ini" in `folder`. Returns 0; a file that cannot be written
// leaves the choice for this run only.
int OKBUTTON(DiscoveryState& state, std::string_view chosenAddress, const std::filesystem::path& folder = ".");

// The Connect page's address ring as FINDER_OK needs it.
class AddressList {
public:
    virtual ~AddressList() = default;
    virtual bool containsValue(std::string_view value) const = 0;
    virtual std::size_t count() const = 0;
    virtual void insert(std::size_t index, std::string_view label, std::string_view value) = 0;
};

// FINDER_OK: every found address not yet in the list goes in at the device's index.
void addFoundToAddressList(const DiscoveryState& state, AddressList& list);

// The new address typed for an IP change: an address as parseIpv4 reads it
// (common/Ipv4.h) whose numbers are at most 254, the last at least 2.
std::optional<std::array<std::uint8_t, 4>> parseNewAddress(std::string_view text);

// The two IP change datagrams.
Bytes queryChangeDatagram(const FoundDevice& device, const std::array<std::uint8_t, 4>& address);
Bytes announceChangeDatagram(const FoundDevice& device, const std::array<std::uint8_t, 4>& address);

enum class ChangeOutcome {
    Refused,           // a check failed; its popup was shown; the panel stays open
    Changed,           // sent; the table holds the new address; the panel closes
    ProtocolConflict,  // nothing sent; the device keeps its address; the panel closes
};

struct ChangeOptions {
    std::string broadcastAddress = LimitedBroadcast;
    int pingTimeoutMs = 100;
    int rebootStepMs = 1000;  // the reboot wait advances in ten such steps
};

// FINDER__CHANGEIP for the device at `selected` in the table.
ChangeOutcome FINDER__CHANGEIP(DiscoveryState& state, std::size_t selected, std::string_view newAddress,
                               DatagramTransport& transport, Operator& op, const ChangeOptions& options = {});

}  // namespace torvan::discovery
