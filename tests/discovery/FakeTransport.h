// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "discovery/DatagramTransport.h"
#include "discovery/FindTorvan.h"

namespace torvan::discovery::testing {

// A device on the fake network, with the datagrams it answers.
struct FakeDevice {
    std::string address;
    Bytes identify;      // answer to the identify query (empty: none)
    Bytes setup;         // answer to the setup query (empty: none)
    Bytes announcement;  // waiting on port 1020 (empty: none)
};

inline Bytes identifyReply(std::uint8_t key28, std::uint8_t key29)
{
    Bytes b(IdentifyReplyLength, 0x11);
    b[0] = 0x00; b[1] = 0x00; b[2] = 0x00; b[3] = 0xF7;
    b[28] = key28;
    b[29] = key29;
    return b;
}

inline Bytes setupReply(const std::string& name = "Torvan", std::size_t at = 48)
{
    Bytes b(SetupReplyLength, 0x00);
    b[3] = 0xF9;
    for (std::size_t i = 0; i < name.size() && at + i < b.size(); ++i)
        b[at + i] = static_cast<std::uint8_t>(name[i]);
    return b;
}

inline Bytes announcement(std::size_t length, std::uint8_t fill = 0x41)
{
    Bytes b(length, fill);
    for (std::size_t i = 0; i < length; ++i)
        b[i] = static_cast<std::uint8_t>(fill + i);
    return b;
}

struct SentDatagram {
    std::uint16_t fromPort;
    std::string boundTo;
    std::string to;
    std::uint16_t toPort;
    Bytes bytes;
};

struct OpenedSocket {
    std::uint16_t port;
    std::string boundTo;
};

// A network of scripted devices: queries sent to port 30718 bring back the
// PC's own echo and the devices' answers, port 1020 holds the announcements.
class FakeTransport : public DatagramTransport {
public:
    std::vector<FakeDevice> devices;
    std::string ownAddress = "10.1.2.77";  // "" : the own query never comes back
    std::vector<std::string> addresses{"10.1.2.77"};
    std::deque<PingResult> pingAnswers;  // empty: NoAnswer
    std::vector<std::uint16_t> unavailablePorts;
    std::vector<Datagram> extraQueryTraffic;  // arrives after the devices' answers
    bool endlessAnnouncements = false;        // port 1020 never falls silent

    std::vector<OpenedSocket> opened;
    std::vector<SentDatagram> sent;
    std::vector<std::string> pinged;
    int receives = 0;

    class Socket : public DatagramSocket {
    public:
        Socket(FakeTransport& net, std::uint16_t port, std::string boundTo) : net_(net), port_(port), boundTo_(std::move(boundTo))
        {
            if (port_ == AnnouncePort)
                for (const auto& d : net_.devices)
                    if (!d.announcement.empty())
                        queue(d.address, d.announcement);
        }
        bool send(const Bytes& data, const std::string& address, std::uint16_t port) override
        {
            net_.sent.push_back({port_, boundTo_, address, port, data});
            if (port != QueryPort || port_ != QueryPort)
                return true;
            const bool identify = data == IdentifyQuery;
            const bool setup = data == SetupQuery;
            if (!identify && !setup)
                return true;
            if (!net_.ownAddress.empty())
                queue(net_.ownAddress, data);
            for (const auto& d : net_.devices) {
                const Bytes& answer = identify ? d.identify : d.setup;
                if (!answer.empty())
                    queue(d.address, answer);
            }
            for (const auto& d : net_.extraQueryTraffic)
                incoming_.push_back(d);
            return true;
        }
        std::optional<Datagram> receive(std::size_t maxBytes, int) override
        {
            ++net_.receives;
            if (incoming_.empty() && port_ == AnnouncePort && net_.endlessAnnouncements)
                for (const auto& d : net_.devices)
                    if (!d.announcement.empty())
                        queue(d.address, d.announcement);
            if (incoming_.empty())
                return std::nullopt;
            Datagram d = incoming_.front();
            incoming_.pop_front();
            if (d.bytes.size() > maxBytes)
                d.bytes.resize(maxBytes);
            return d;
        }

    private:
        void queue(const std::string& from, const Bytes& bytes) { incoming_.push_back({from, bytes, bytes.size()}); }
        FakeTransport& net_;
        std::uint16_t port_;
        std::string boundTo_;
        std::deque<Datagram> incoming_;
    };

    std::unique_ptr<DatagramSocket> open(std::uint16_t port, const std::string& localAddress) override
    {
        opened.push_back({port, localAddress});
        for (auto p : unavailablePorts)
            if (p == port)
                return nullptr;
        return std::make_unique<Socket>(*this, port, localAddress);
    }
    std::vector<std::string> localAddresses() override { return addresses; }
    PingResult ping(const std::string& address, int) override
    {
        pinged.push_back(address);
        if (pingAnswers.empty())
            return PingResult::NoAnswer;
        const PingResult r = pingAnswers.front();
        pingAnswers.pop_front();
        return r;
    }

    bool openedPort(std::uint16_t port) const
    {
        for (const auto& o : opened)
            if (o.port == port)
                return true;
        return false;
    }
};

}  // namespace torvan::discovery::testing
