// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/FindTorvan.h"

#include "common/Ipv4.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

namespace torvan::discovery {

namespace {

constexpr std::string_view TorvanMark = "Torvan";
// The six characters of the mark fill bytes 48 to 53, so a setup reply needs at least 54 bytes to
// carry it.
constexpr std::size_t TorvanMarkOffset = 48;
// Bytes 28 and 29 of an identify reply: sameKey compares them, and queryChangeDatagram copies them
// into the change request to address that device.
constexpr std::size_t KeyOffset = 28;

// A setting that contains "Default" anywhere becomes the empty string, which the transport reads
// as the system's choice; other text is passed on unchanged.
std::string bindAddress(const std::string& nicToUse)
{
    return nicToUse.find("Default") != std::string::npos ? std::string() : nicToUse;
}

// The clipped form is what identifies a device throughout the search. Senders must be clipped
// before they are compared, or a repeat or a setup reply would not match its entry.
std::string clippedAddress(const std::string& sender)
{
    return sender.substr(0, AddressCapacity);
}

bool tableHas(const std::vector<FoundDevice>& table, const std::string& address)
{
    return std::any_of(table.begin(), table.end(), [&](const FoundDevice& d) { return d.address == address; });
}

// Only the bytes of the datagram itself, never more than the table's field holds.
Bytes keptBytes(const Datagram& d, std::size_t limit)
{
    // `size` is the real length and may exceed the bytes received, so all three bounds are needed:
    // size 200 with 130 bytes held and a limit of 120 keeps 120.
    const std::size_t n = std::min({d.size, d.bytes.size(), limit});
    return Bytes(d.bytes.begin(), d.bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// A delay during which the window keeps answering clicks and repaints.
void waitKeepingAlive(Operator& op, int ms)
{
    // The deadline is fixed before the first events run, so time spent handling them counts
    // towards the delay. Events are handled at least once, even for 0 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    op.processEvents();
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = deadline - std::chrono::steady_clock::now();
        // Sleeps are at most 20 ms so that clicks are answered promptly, and the last is shortened
        // to end near the deadline: 50 ms is slept as about 20, 20 and 10.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
        op.processEvents();
    }
}

// A phase ends at its first time-out, but a peer that keeps sending what is
// not recorded (repeats, stray datagrams) must not keep it open for ever.
class Phase {
public:
    // The overall limit starts running here, so a Phase is built right before its receive loop and
    // not earlier.
    Phase(DatagramSocket& socket, const FindOptions& options)
        : socket_(socket),
          timeoutMs_(options.receiveTimeoutMs),
          end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(options.phaseLimitMs))
    {
    }
    // An empty result means that the limit is used up or that the receive timed out or failed;
    // callers treat these alike and end the phase.
    std::optional<Datagram> next(std::size_t buffer)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        // Waits for the shorter of the two limits: with a 500 ms timeout and 120 ms left in the
        // phase, 120 ms. The result never exceeds timeoutMs_, so the cast back to int loses
        // nothing.
        return socket_.receive(buffer, static_cast<int>(std::min<long long>(timeoutMs_, left.count())));
    }

private:
    // Held by reference: the socket must outlive the Phase.
    DatagramSocket& socket_;
    int timeoutMs_;
    std::chrono::steady_clock::time_point end_;
};

// Replies without the mark are recorded too. The first reply from an address settles `torvan`;
// later ones from it are ignored.
struct SetupReply {
    std::string address;
    bool torvan = false;
};

bool carriesTorvanMark(const Datagram& d)
{
    // Both lengths are tested because the comparison reads `bytes`, which may hold less than the
    // datagram's real `size`.
    if (d.size < TorvanMarkOffset + TorvanMark.size() || d.bytes.size() < TorvanMarkOffset + TorvanMark.size())
        return false;
    return std::equal(TorvanMark.begin(), TorvanMark.end(), d.bytes.begin() + TorvanMarkOffset,
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

bool sameKey(const FoundDevice& a, const FoundDevice& b)
{
    // A reply too short to hold a key matches nothing, not even another short one.
    if (a.reply.size() < KeyOffset + 2 || b.reply.size() < KeyOffset + 2)
        return false;
    return a.reply[KeyOffset] == b.reply[KeyOffset] && a.reply[KeyOffset + 1] == b.reply[KeyOffset + 1];
}

std::string decimal(int n)
{
    // Sixteen characters hold any 32-bit int (the longest, -2147483648, takes 11), so the
    // conversion cannot run out of room.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

}  // namespace

// The table is filled in a fixed order: identify replies, setup replies that filter them, then
// announcements. Everything in `state` from an earlier search is reset except nicToUse, which
// chooses the adaptor. Returns the number of devices found.
int findTorvan(DiscoveryState& state, DatagramTransport& transport, Operator& op, const FindOptions& options,
               const FindCallbacks& callbacks)
{
    // A new search forgets the last one.
    state.foundDevices.clear();
    state.foundCount = 0;
    state.ownAddress.clear();
    const std::string local = bindAddress(state.nicToUse);

    // Announcements are collected from now on, while the query runs.
    std::unique_ptr<DatagramSocket> listener;
    // Only widgetType 0 opens the announcing scheme's socket; for other values the listener stays
    // null and the announcement phase is skipped.
    if (options.widgetType == 0) {
        if (callbacks.setListenLabel)
            callbacks.setListenLabel(ListenBusyLabel, colors::Red);
        // Lets the busy label be painted before the query phases, whose receives handle no window
        // events.
        op.processEvents();
        listener = transport.open(AnnouncePort, local);
    }

    // The query scheme: identify query, then setup query.
    std::vector<SetupReply> setups;
    std::vector<FoundDevice> identified;
    // If the port cannot be had, both lists stay empty and only announcements can fill the table.
    // The socket is closed at the end of this block.
    if (auto query = transport.open(QueryPort, local)) {
        if (query->send(IdentifyQuery, options.broadcastAddress, QueryPort)) {
            Phase phase(*query, options);
            while (identified.size() < MaxFound) {
                const auto d = phase.next(QueryReceiveBuffer);
                if (!d)
                    break;
                // A datagram of the echo's length is taken as the PC's own broadcast coming back,
                // so its sender is the PC's address. newAddressPreset later builds on it.
                if (d->size == EchoLength) {
                    state.ownAddress = clippedAddress(d->sender);
                } else if (d->size == IdentifyReplyLength && d->bytes.size() == IdentifyReplyLength) {
                    // A device that answers twice is still one device.
                    const std::string address = clippedAddress(d->sender);
                    // The 0 after the reply bytes marks an entry of the query scheme; announcing
                    // devices get 1 there, which decides how their address is changed.
                    if (!tableHas(identified, address))
                        identified.push_back({address, keptBytes(*d, ReplyCapacity), 0, 0});
                }
            }
        }
        // Sent even when the identify query could not be, though without identified devices its
        // replies add nothing to the table.
        if (query->send(SetupQuery, options.broadcastAddress, QueryPort)) {
            Phase phase(*query, options);
            // The limit counts every address that replied, with or without the mark.
            while (setups.size() < MaxFound) {
                const auto d = phase.next(QueryReceiveBuffer);
                if (!d)
                    break;
                if (d->size == EchoLength) {
                    state.ownAddress = clippedAddress(d->sender);
                } else if (d->size == SetupReplyLength) {
                    const std::string address = clippedAddress(d->sender);
                    const bool seen = std::any_of(setups.begin(), setups.end(),
                                                  [&](const SetupReply& s) { return s.address == address; });
                    if (!seen)
                        setups.push_back({address, carriesTorvanMark(*d)});
                }
            }
        }
    }

    // A shared key means an IP change would reach the other device as well.
    for (auto& device : identified)
        for (const auto& other : identified)
            if (&other != &device && sameKey(device, other))
                device.sharedKey = 1;

    // Only devices whose setup record names them a Torvan stay, in their order.
    for (auto& device : identified) {
        // Must follow the key comparison: entries are moved out of `identified` here, and a device
        // that is no Torvan still counts as sharing a key.
        const auto setup = std::find_if(setups.begin(), setups.end(),
                                        [&](const SetupReply& s) { return s.address == device.address; });
        if (setup != setups.end() && setup->torvan)
            state.foundDevices.push_back(std::move(device));
    }

    // The announcing scheme: what arrived on port 1020 meanwhile.
    if (listener) {
        // A full table has no room for announcements, so the wait is skipped. Otherwise datagrams
        // gather in the open socket meanwhile.
        if (state.foundDevices.size() < MaxFound)
            waitKeepingAlive(op, options.announceWaitMs);
        // Built after the wait, which would otherwise use up part of the phase's limit.
        Phase phase(*listener, options);
        while (state.foundDevices.size() < MaxFound) {
            const auto d = phase.next(AnnounceReceiveBuffer);
            if (!d)
                break;
            // Tests the real length: six bytes is the shortest announcement recorded.
            if (d->size <= 5)
                continue;
            // Devices repeat their announcement; one entry per device.
            const std::string address = clippedAddress(d->sender);
            // The table already holds the devices found by query, so one that also announces
            // itself keeps its query entry and is changed by that scheme.
            if (!tableHas(state.foundDevices, address))
                state.foundDevices.push_back({address, keptBytes(*d, AnnounceReceiveBuffer), 1, 0});
        }
        // Frees the announce port before the callbacks run, because FINDER__CHANGEIP opens the
        // same port for an announcing device.
        listener.reset();
    }

    // The result goes to the window; the button gets its label back.
    state.foundCount = static_cast<int>(state.foundDevices.size());
    // The count is set before either callback, so the window sees a finished state. An empty table
    // leads to the choice of adaptor instead of the finder.
    if (state.foundCount == 0) {
        if (callbacks.showMultiNic)
            callbacks.showMultiNic(MultiNIC(state, transport));
    } else if (callbacks.showFinder) {
        callbacks.showFinder(state);
    }
    if (callbacks.setListenLabel)
        callbacks.setListenLabel(ListenIdleLabel, colors::Black);
    return state.foundCount;
}

std::string finderMessage(const DiscoveryState& state)
{
    // Counts the table itself, not foundCount. Only exactly one device takes the singular; none
    // gives "Found 0 Torvans".
    const int n = static_cast<int>(state.foundDevices.size());
    std::string text = "Found " + decimal(n) + (n == 1 ? " Torvan on the network\r\n" : " Torvans on the network\r\n");
    for (const auto& d : state.foundDevices)
        text += d.address + "\r\n";
    return text;
}

std::optional<std::string> newAddressPreset(const DiscoveryState& state)
{
    const auto dot = state.ownAddress.rfind('.');
    if (state.ownAddress.empty() || dot == std::string::npos)
        return std::nullopt;
    // Keeps everything up to and including the last dot, leaving only the final number to type.
    // There is no preset when no echo told the PC its own address.
    return state.ownAddress.substr(0, dot + 1);
}

std::string multiNicText(std::string_view nicToUse)
{
    std::string text = "No Torvans found on Network Adaptor IP Address ";
    text += nicToUse;
    text += " \r\n";
    text += "\r\n\r\nMake sure the Torvans are plugged in and turned on\r\n\r\n\r\n";
    text += " This PC has the following Network Adaptor Cards (NICs) \r\n";
    text += " Select the NIC to use below and press OK to remember it for next time you use Find Torvans \r\n";
    return text;
}

MultiNicOffer MultiNIC(const DiscoveryState& state, DatagramTransport& transport)
{
    // The adaptors are listed afresh on each call, while the text names the setting that was
    // searched with.
    return {transport.localAddresses(), multiNicText(state.nicToUse)};
}

int OKBUTTON(DiscoveryState& state, std::string_view chosenAddress, const std::filesystem::path& folder)
{
    // Set before the file is touched, so the choice holds for the running program even when it
    // cannot be saved. The function returns 0 on every path.
    state.nicToUse = std::string(chosenAddress);
    // Written aside and renamed, so that a failed write never leaves half a file.
    const std::filesystem::path target = folder / "MultipleNICs.ini";
    // Placed in the target's folder, so the rename stays on one file system and replaces the old
    // file in one step.
    const std::filesystem::path temp = folder / "MultipleNICs.ini.new";
    // Binary mode, so the explicit CR LF pairs are written as they stand; text mode on Windows
    // would add another CR.
    std::FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f)
        return 0;
    const std::string text = "[MultipleNICs]\r\nNIC To Use = " + state.nicToUse + "\r\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close is checked as well, because buffered text may reach the disk only then and fail
    // there.
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (written && closed)
        std::filesystem::rename(temp, target, ec);
    // Tests `ec` from the rename before remove overwrites it. After a failure the target still has
    // its former content.
    if (!written || !closed || ec)
        std::filesystem::remove(temp, ec);
    return 0;
}

void addFoundToAddressList(const DiscoveryState& state, AddressList& list)
{
    for (std::size_t i = 0; i < state.foundDevices.size(); ++i) {
        const std::string& address = state.foundDevices[i].address;
        // Found devices go to the front in the table's order, skipping known addresses. The
        // position is capped at the list's length: index 3 in a list of one inserts at 1.
        if (!list.containsValue(address))
            list.insert(std::min(i, list.count()), address, address);
    }
}

std::optional<std::array<std::uint8_t, 4>> parseNewAddress(std::string_view text)
{
    const std::optional<Ipv4> out = parseIpv4(text);
    if (!out)
        return std::nullopt;
    // Together with the next test this allows 0 to 254 for the first three numbers and 2 to 254
    // for the last.
    for (std::uint8_t v : *out)
        if (v > 254)
            return std::nullopt;
    if ((*out)[3] < 2)
        return std::nullopt;
    return out;
}

Bytes queryChangeDatagram(const FoundDevice& device, const std::array<std::uint8_t, 4>& address)
{
    // Layout: header in bytes 0 to 11, key in 14 and 15, new address in 16 to 19, first number
    // first; the rest stays zero.
    Bytes d(QueryChangeLength, 0x00);
    const char header[] = "\x00\x00\x00\xFCIP-SETUP";
    // Copied by count because the header starts with zero bytes, where a string copy would stop:
    // four bytes plus the eight letters of IP-SETUP make 12, without the terminator.
    std::copy_n(header, 12, d.begin());
    if (device.reply.size() >= KeyOffset + 2) {
        d[14] = device.reply[KeyOffset];
        d[15] = device.reply[KeyOffset + 1];
    }
    std::copy(address.begin(), address.end(), d.begin() + 16);
    return d;
}

Bytes announceChangeDatagram(const FoundDevice& device, const std::array<std::uint8_t, 4>& address)
{
    Bytes d(AnnounceChangeLength, 0x00);
    // The request is the device's own announcement, cut or zero-padded to the fixed length. The
    // fields below overwrite parts of it, so they must be set after this copy.
    std::copy_n(device.reply.begin(), std::min(device.reply.size(), AnnounceChangeLength), d.begin());
    d[2] = 0x21;
    d[3] = 0x21;
    std::copy(address.begin(), address.end(), d.begin() + 14);
    return d;
}

// Each check can refuse before anything is sent, and the table is altered last. Changed means that
// the request was sent; no confirmation from the device is awaited.
ChangeOutcome FINDER__CHANGEIP(DiscoveryState& state, std::size_t selected, std::string_view newAddress,
                               DatagramTransport& transport, Operator& op, const ChangeOptions& options)
{
    if (selected >= state.foundDevices.size())
        return ChangeOutcome::Refused;

    // The text is checked before it is handed to the ping, so that nothing but
    // a plain address ever reaches the network layer; from here on the address is
    // its decimal text, the one the datagrams carry ("002" is 2 everywhere).
    const auto numbers = parseNewAddress(newAddress);
    // Text that does not parse is kept only for the comparison with the table; the test of
    // `numbers` below returns before it could reach the ping.
    const std::string address = numbers ? ipv4Text(*numbers) : std::string(newAddress);

    // The new address must not be one of the devices found.
    for (const auto& d : state.foundDevices) {
        // The selected device is compared too, so entering its present address is also refused as
        // a conflict.
        if (d.address == address) {
            op.message("IP Address Conflict",
                       "The new IP Address is the same as another Torvan on the network\n Select another address");
            return ChangeOutcome::Refused;
        }
    }

    if (!numbers) {
        op.message("BAD IP Address", "The new IP Address has numbers >255 or last number < 2\n Fix it and try again");
        return ChangeOutcome::Refused;
    }

    PingResult ping = transport.ping(address, options.pingTimeoutMs);
    // Only a ping that could not be made is tried again; an answer or a silence counts the first
    // time. After a second failure the operator is warned and the change goes on.
    if (ping == PingResult::CannotPing)
        ping = transport.ping(address, options.pingTimeoutMs);
    if (ping == PingResult::CannotPing) {
        op.message("IP Available Check",
                   "Can not ping to check if ip address is available, you must manually verify that new ip address is unused");
    } else if (ping == PingResult::Answered) {
        op.message("IP Available Check",
                   "Another device on the network is using the same IP Address, pick another address to use");
        return ChangeOutcome::Refused;
    }

    FoundDevice& device = state.foundDevices[selected];
    if (device.announcer == 0) {
        // Matters only in the query scheme, where the key picks the device; announcing devices are
        // entered with 0 here.
        if (device.sharedKey == 1) {
            op.message("Protocol Conflict",
                       "There is another device on the network that is responding to the protocol.\n"
                       "The IP address cannot be changed without affecting the other device\n"
                       "Connect this Torvan directly to a PC to change its IP address");
            return ChangeOutcome::ProtocolConflict;
        }
        // Opened on the system's choice of address, not on nicToUse. A null socket ends the test
        // below before send is called.
        auto socket = transport.open(QueryPort, std::string());
        if (!socket || !socket->send(queryChangeDatagram(device, *numbers), options.broadcastAddress, QueryPort)) {
            // The table must not claim a change that never left the PC.
            op.message("Change IP", "The IP change could not be sent (UDP port 30718 is not available)\n"
                                    "The Torvan keeps its address");
            return ChangeOutcome::Refused;
        }
        socket.reset();
        op.progressOpen("Wait for Torvan to Reboot", "Percent Complete");
        for (int step = 0; step < 10; ++step) {
            // Shows 1, 11, 21 and so on to 91 percent, each held for rebootStepMs, so the wait
            // lasts ten steps. It follows the clock, not the device.
            op.progressUpdate(1 + 10 * step);
            waitKeepingAlive(op, options.rebootStepMs);
        }
        op.progressClose();
    } else {
        // Sent from the announce port but to a different one, AnnounceChangePort. This scheme has
        // no reboot wait.
        auto socket = transport.open(AnnouncePort, std::string());
        if (!socket ||
            !socket->send(announceChangeDatagram(device, *numbers), options.broadcastAddress, AnnounceChangePort)) {
            op.message("Change IP", "The IP change could not be sent (UDP port 1020 is not available)\n"
                                    "The Torvan keeps its address");
            return ChangeOutcome::Refused;
        }
    }
    // Reached only after a successful send, so later conflict checks compare against the new
    // address.
    device.address = address;
    return ChangeOutcome::Changed;
}

}  // namespace torvan::discovery
