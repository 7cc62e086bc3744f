// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiscoveryResponder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace torvan::sim {

namespace {

using discovery::Bytes;

// Queries and IP-SETUP datagrams arrive on the first port, and replies go to that same port on the
// asker. Announcements go to the second, and changes for announcing devices arrive on the third.
constexpr std::uint16_t QueryPort = 30718;
constexpr std::uint16_t AnnouncePort = 1020;
constexpr std::uint16_t AnnounceChangePort = 9999;

// Taken from the steady clock, so setting the system time cannot stretch or skip an interval. The
// value is good for differences only.
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool parseAddress(const std::string& text, std::uint8_t out[4])
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &extra) != 4 || a > 255 || b > 255 ||
        c > 255 || d > 255)
        return false;
    out[0] = static_cast<std::uint8_t>(a);
    out[1] = static_cast<std::uint8_t>(b);
    out[2] = static_cast<std::uint8_t>(c);
    out[3] = static_cast<std::uint8_t>(d);
    return true;
}

// Accepts the whole 127.x.x.x range. A host name such as "localhost" does not parse and so counts
// as not loopback.
bool isLoopback(const std::string& address)
{
    std::uint8_t a[4];
    return parseAddress(address, a) && a[0] == 127;
}

std::string dotted(const std::uint8_t* p)
{
    return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." + std::to_string(p[3]);
}

std::string hex(const Bytes& b, std::size_t max = 24)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < b.size() && i < max; ++i) {
        if (i)
            out += ' ';
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    if (b.size() > max)
        out += " ...";
    return out;
}

// Copies text without a terminator and stops at the end of the buffer, so it never makes a record
// longer.
void put(Bytes& b, std::size_t at, std::string_view text)
{
    for (std::size_t i = 0; i < text.size() && at + i < b.size(); ++i)
        b[at + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

DiscoveryResponder::DiscoveryResponder(discovery::DatagramTransport& transport, std::vector<DiscoveryDevice> devices,
                                       DiscoveryResponderOptions options)
    : transport_(transport), devices_(std::move(devices)), options_(std::move(options))
{
}

// The one rule on where the responder may work. start() applies it to the device addresses and the
// announcement target, sendFrom() to each destination.
bool DiscoveryResponder::mayReach(const std::string& address) const
{
    return isLoopback(address) || options_.privateNamespace;
}

void DiscoveryResponder::log(const std::string& line) const
{
    if (options_.log)
        options_.log(line);
}

// Checks all addresses before opening any socket, so a refused configuration leaves no port open.
// It must have returned true before serve() or serveFor(), because polling uses the sockets
// without testing them.
bool DiscoveryResponder::start()
{
    std::uint8_t ignored[4];
    for (const auto& d : devices_) {
        if (!parseAddress(d.address, ignored)) {
            error_ = "bad device address '" + d.address + "'";
            return false;
        }
        if (!mayReach(d.address)) {
            error_ = d.address +
                     " is not a loopback address; the discovery responder runs on other addresses only inside a "
                     "network namespace of its own (ip netns exec)";
            return false;
        }
    }
    // Outside a namespace of its own the announcement goes to loopback, where
    // a program on this machine still hears it on port 1020.
    if (!options_.privateNamespace && options_.announceTo == "255.255.255.255")
        options_.announceTo = "127.0.0.1";
    // Tested after the replacement above, so the default broadcast target passes outside a private
    // namespace while any other address beyond loopback is refused.
    const bool anyAnnouncer = std::any_of(devices_.begin(), devices_.end(), [](const DiscoveryDevice& d) { return d.announcer; });
    if (anyAnnouncer && !mayReach(options_.announceTo)) {
        error_ = "announcements to " + options_.announceTo + " are allowed only inside a network namespace of its own";
        return false;
    }
    // Outside a private namespace the responder listens on a loopback address
    // only, so that it never answers a query from the real network.
    const std::string listenOn = options_.privateNamespace || devices_.empty() ? std::string() : devices_.front().address;
    query_ = transport_.open(QueryPort, listenOn);
    change_ = transport_.open(AnnounceChangePort, listenOn);
    if (!query_ || !change_) {
        error_ = "UDP port 30718 or 9999 is not available";
        return false;
    }
    for (const auto& d : devices_) {
        // Each device sends through a socket opened on its own address. The sockets are stored in
        // device order, since sendFrom() uses one index for both lists.
        auto s = transport_.open(0, d.address);
        if (!s) {
            error_ = "cannot send from " + d.address + " (is it an address of this machine?)";
            return false;
        }
        deviceSockets_.push_back(std::move(s));
    }
    // Makes the first announcement due in the first polling round.
    nextAnnounceMs_ = nowMs();
    return true;
}

Bytes DiscoveryResponder::identifyReply(std::size_t i) const
{
    const DiscoveryDevice& d = devices_.at(i);
    Bytes b(30, 0x00);
    b[3] = 0xF7;
    // Fills bytes 4 to 14; the hardware address then takes the last six bytes, 24 to 29, which
    // puts key28 and key29 at the offsets they are named after. The device index in its fourth
    // byte tells apart devices that share a key.
    put(b, 4, "TVN-ETH 6.0");
    // The interface's hardware address ends with the two key bytes.
    const std::uint8_t mac[6] = {0x00, 0x20, 0x4A, static_cast<std::uint8_t>(i), d.key28, d.key29};
    std::copy(mac, mac + 6, b.begin() + 24);
    return b;
}

Bytes DiscoveryResponder::setupReply(std::size_t i) const
{
    const DiscoveryDevice& d = devices_.at(i);
    Bytes b(124, 0x00);
    b[3] = 0xF9;
    std::uint8_t ip[4] = {};
    parseAddress(d.address, ip);
    std::copy(ip, ip + 4, b.begin() + 4);
    // Both names are six characters long, so the version text at byte 54 follows directly in
    // either case.
    put(b, 48, d.torvan ? "Torvan" : "SerEth");
    put(b, 54, "-6.0");
    return b;
}

// Builds the 48-byte announcement: hardware address at bytes 4 to 9, IP address at 14 to 17, name
// from 18. handleAnnounceChange compares incoming changes with this same record, so altering a
// field here also alters which changes match.
Bytes DiscoveryResponder::announcement(std::size_t i) const
{
    const DiscoveryDevice& d = devices_.at(i);
    Bytes b(48, 0x00);
    put(b, 0, "TV");
    b[3] = 0x01;
    const std::uint8_t mac[6] = {0x00, 0x20, 0x4A, static_cast<std::uint8_t>(i), d.key28, d.key29};
    std::copy(mac, mac + 6, b.begin() + 4);
    std::uint8_t ip[4] = {};
    parseAddress(d.address, ip);
    std::copy(ip, ip + 4, b.begin() + 14);
    put(b, 18, d.torvan ? "Torvan WebWidget" : "Other WebWidget");
    return b;
}

// Last check before anything leaves, which also covers queries whose sender is not known until
// they arrive. Refused and failed sends are logged and otherwise ignored, so one device cannot
// stop the others.
void DiscoveryResponder::sendFrom(std::size_t device, const Bytes& bytes, const std::string& to, std::uint16_t port)
{
    if (!mayReach(to)) {
        log("not answering " + to + " (outside loopback)");
        return;
    }
    if (!deviceSockets_[device]->send(bytes, to, port))
        log("" + devices_[device].address + " could not send to " + to);
}

void DiscoveryResponder::handleQuery(const discovery::Datagram& d)
{
    const Bytes& b = d.bytes;
    // A query is exactly four bytes, three zeros and a code: 0xF6 asks for the identify reply,
    // 0xF8 for the setup record. It is counted once, however many devices answer.
    if (d.size == 4 && b.size() == 4 && b[0] == 0 && b[1] == 0 && b[2] == 0 && (b[3] == 0xF6 || b[3] == 0xF8)) {
        ++queries_;
        const bool identify = b[3] == 0xF6;
        log(std::string("") + (identify ? "identify" : "setup") + " query from " + d.sender);
        // All devices that do not announce reply to the same query, each from its own socket, and
        // the replies go to QueryPort whatever port the query came from.
        for (std::size_t i = 0; i < devices_.size(); ++i)
            if (!devices_[i].announcer)
                sendFrom(i, identify ? identifyReply(i) : setupReply(i), d.sender, QueryPort);
        return;
    }
    static const std::uint8_t header[12] = {0, 0, 0, 0xFC, 'I', 'P', '-', 'S', 'E', 'T', 'U', 'P'};
    // The 20 bytes are the 12-byte header, two bytes that are not examined, the key at 14 and 15
    // and the new address at 16 to 19.
    if (d.size == 20 && b.size() == 20 && std::equal(header, header + 12, b.begin())) {
        const std::string to = dotted(b.data() + 16);
        log("IP-SETUP from " + d.sender + " key " + hex(Bytes(b.begin() + 14, b.begin() + 16)) + " to " + to);
        // Every device with that key takes the change: the reason the program
        // refuses when two devices share one.
        std::lock_guard lock(mutex_);
        for (auto& dev : devices_)
            if (!dev.announcer && dev.key28 == b[14] && dev.key29 == b[15])
                changes_.push_back({dev.address, to, false, b});
        return;
    }
    log("ignored " + std::to_string(d.size) + " bytes on port 30718 from " + d.sender + ": " + hex(b));
}

void DiscoveryResponder::handleAnnounceChange(const discovery::Datagram& d)
{
    const Bytes& b = d.bytes;
    // The change is the device's announcement with "!!" at bytes 2 and 3, a new address at 14 to
    // 17 and a length of 63.
    if (d.size != 63 || b.size() != 63 || b[2] != '!' || b[3] != '!') {
        log("ignored " + std::to_string(d.size) + " bytes on port 9999 from " + d.sender);
        return;
    }
    const std::string to = dotted(b.data() + 14);
    log("announced-device IP change from " + d.sender + " to " + to);
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (!devices_[i].announcer)
            continue;
        Bytes mine = announcement(i);
        // Zero padding brings the 48-byte announcement to the length of the change, so bytes 48 to
        // 62 must be zero for a match.
        mine.resize(63, 0x00);
        bool same = true;
        for (std::size_t k = 0; k < 63 && same; ++k)
            if (k != 2 && k != 3 && (k < 14 || k > 17))
                same = mine[k] == b[k];
        if (same)
            changes_.push_back({devices_[i].address, to, true, b});
    }
}

void DiscoveryResponder::announce()
{
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].announcer)
            sendFrom(i, announcement(i), options_.announceTo, AnnouncePort);
}

// One round: announce if due, then give each listening socket one turn. At most one datagram per
// port is handled in a round.
void DiscoveryResponder::pollOnce()
{
    if (nowMs() >= nextAnnounceMs_) {
        announce();
        // Counted from after the sends, so late rounds do not cause a burst of catching up. The
        // floor of 10 ms also covers a zero or negative interval.
        nextAnnounceMs_ = nowMs() + std::max(options_.announceIntervalMs, 10);
    }
    if (auto d = query_->receive(150, 10))
        handleQuery(*d);
    if (auto d = change_->receive(150, 10))
        handleAnnounceChange(*d);
}

// The flag is read between rounds, so a round already begun is finished before this returns.
void DiscoveryResponder::serve(const std::atomic<bool>& stop)
{
    while (!stop.load())
        pollOnce();
}

// Can overrun by the rest of the last round; with ms of zero or less it does not poll at all.
void DiscoveryResponder::serveFor(int ms)
{
    const long long end = nowMs() + ms;
    while (nowMs() < end)
        pollOnce();
}

// Returns a copy made under the lock, so the caller can go through it while the serving thread
// adds more.
std::vector<ReceivedChange> DiscoveryResponder::changes() const
{
    std::lock_guard lock(mutex_);
    return changes_;
}

}  // namespace torvan::sim
