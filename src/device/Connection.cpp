// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Connection.h"

#include <algorithm>
#include <cstdio>

namespace torvan {

namespace {

void printOpenFailure(const std::string& name, int code)
{
    std::printf("Could not open %s, status = 0x%08lX\n", name.c_str(), static_cast<unsigned long>(code));
    std::fflush(stdout);
}

int adoptSerial(AppState& app, const std::string& device)
{
    int code = 0;
    bool bufferSet = true;
    std::unique_ptr<Link> link = openSerialLink(device, &code, &bufferSet);
    if (!link) {
        printOpenFailure(device, code);
        return -1;
    }
    if (!bufferSet) {
        std::printf("Could not set serial read buffer size");
        std::fflush(stdout);
    }
    app.instrumentSession = std::move(link);
    app.resourceManager = true;
    app.connectionType = 0;
    return 0;
}

}  // namespace

std::optional<std::string> serialPortDevice(int portIndex, const std::vector<std::string>& ports)
{
#if defined(_WIN32)
    // As the port ring names them: "COM 1" is the first port whose name contains
    // COM1, which may also be COM10 or COM11.
    const std::string wanted = "COM" + std::to_string(portIndex + 1);
    for (const std::string& port : ports) {
        if (port.find(wanted) != std::string::npos)
            return port;
    }
    return std::nullopt;
#else
    if (portIndex < 0 || static_cast<std::size_t>(portIndex) >= ports.size())
        return std::nullopt;
    return ports[static_cast<std::size_t>(portIndex)];
#endif
}

int ConnectSerial(AppState& app, int portIndex)
{
    if (app.instrumentSession)
        Disconnect(app);
    const std::optional<std::string> device = serialPortDevice(portIndex, serialPortNames());
    return device ? adoptSerial(app, *device) : -1;
}

int ConnectSerialDevice(AppState& app, const std::string& device)
{
    if (app.instrumentSession)
        Disconnect(app);
    return adoptSerial(app, device);
}

int ConnectEthernet(AppState& app, const std::string& address, int port)
{
    if (app.instrumentSession)
        Disconnect(app);
    std::unique_ptr<Link> link = openTcpLink(address, port);
    if (!link)
        return -1;
    app.instrumentSession = std::move(link);
    app.resourceManager = true;
    app.connectionType = 1;
    return 0;
}

void Disconnect(AppState& app)
{
    if (app.instrumentSession)
        app.instrumentSession->close();
    app.instrumentSession.reset();
    app.resourceManager = false;
    if (app.linkClosed)
        app.linkClosed(LinkClosure::Closed);
    app.linkStatus = -1;
    app.infoStale = -1;
}

void reportLostLink(AppState& app, Operator& op)
{
    Disconnect(app);
    op.message(linktext::CommErrorTitle, linktext::LostText);
}

void closeUnreadableStream(AppState& app, Operator& op)
{
    Disconnect(app);
    op.message(linktext::CommErrorTitle, linktext::StreamClosedText);
}

int EthernetSync(AppState& app, Operator& op)
{
    std::string buffer;
    std::string first, second;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Link* link = app.instrumentSession.get();
        if (!link) {
            Disconnect(app);
            return -1;
        }
        int status = link->write(commands::Status);
        buffer.clear();
        if (status == LinkOk)
            status = link->readLine(buffer, frame::BufferSize);
        if (status == LinkLost) {
            Disconnect(app);
            return -1;
        }
        if (status != LinkOk) {
            link->clear();
            continue;
        }
        if (Parser("S", buffer, first, second) == 0) {
            // A reply that names no number is no status; try again.
            if (const std::optional<int> value = decimalValue(first))
                return *value;
        }
        link->clear();
    }
    op.message(linktext::SyncTitle, linktext::SyncText);
    Disconnect(app);
    return -1;
}

namespace {

// A late reply is one of a command given up after its timeout; it may still
// come, though not for ever: one not there after this long is taken as lost.
constexpr int MaxLateReplies = 4;
constexpr auto LateReplyWindow = std::chrono::seconds(20);
// How long a look at what has arrived waits for more.
constexpr int PeekMs = 5;

// The command name a line starts with (up to its first '#').
std::string_view lineName(std::string_view line) { return line.substr(0, line.find('#')); }

// Whatever late replies have arrived by now cannot answer the command about to go out.
void dropArrivedLateReplies(Link& link)
{
    if (link.exchange.lateReplies > 0 && std::chrono::steady_clock::now() - link.exchange.lateSince > LateReplyWindow)
        link.exchange.lateReplies = 0;
    if (link.exchange.lateReplies == 0)
        return;
    const int timeout = link.timeoutMs();
    link.setTimeoutMs(PeekMs);
    std::string line;
    while (link.exchange.lateReplies > 0 && link.readLine(line, frame::MaxReply) == LinkOk)
        --link.exchange.lateReplies;
    link.setTimeoutMs(timeout);
}

}  // namespace

void noteAbandonedReply(Link& link)
{
    link.exchange.lateReplies = std::min(link.exchange.lateReplies + 1, MaxLateReplies);
    link.exchange.lateSince = std::chrono::steady_clock::now();
}

int sendRcv(AppState& app, Operator& op, std::string& buffer)
{
    Link* link = app.instrumentSession.get();
    if (!link) {
        // The link is already closed and its loss was reported when it happened.
        buffer.assign("0");
        return -2;
    }
    dropArrivedLateReplies(*link);
    const std::string name(lineName(buffer));
    const bool statusPoll = buffer == commands::Status;
    int status = link->write(buffer);
    const bool sent = status == LinkOk;
    buffer.assign("0");
    if (sent)
        status = link->readLine(buffer, frame::MaxReply);
    // A late reply that comes now names its own command, not this one.
    while (status == LinkOk && link->exchange.lateReplies > 0 && lineName(buffer) != name) {
        --link->exchange.lateReplies;
        status = link->readLine(buffer, frame::MaxReply);
    }
    if (status == LinkOk) {
        link->exchange.silentPolls = 0;
        return 0;
    }
    if (status == LinkLost) {
        reportLostLink(app, op);
        return -2;
    }
    // An instrument that says nothing, poll after poll, over TCP is gone (a pulled
    // cable leaves the socket open); a serial line stays, as the cable may come back.
    link->exchange.silentPolls = statusPoll && buffer.empty() ? link->exchange.silentPolls + 1 : 0;
    if (app.connectionType == 1 && link->exchange.silentPolls >= SilentPollLimit) {
        reportLostLink(app, op);
        return -2;
    }
    const int choice = op.twoButtons(linktext::CommErrorTitle, linktext::ContinueText, "Continue", "Disconnect", 1);
    if (choice == 2) {
        app.demoRunning = 0;
        app.ioCheckRunning = 0;
        Disconnect(app);
        app.linkStatus = -1;
        if (app.linkClosed)
            app.linkClosed(LinkClosure::OperatorChoseDisconnect);
    } else {
        // The command is not repeated; whatever arrives late must not answer the next one.
        link->clear();
        if (sent)
            noteAbandonedReply(*link);
    }
    return -1;
}

Answer askInstrument(AppState& app, Operator& op, std::string command, std::string_view name,
                     std::string_view rejectText, std::string& first, std::string& second)
{
    if (sendRcv(app, op, command) != 0)
        return Answer::NotExchanged;
    if (Parser(name, command, first, second) != 0) {
        if (!rejectText.empty())
            op.message(linktext::BadReplyTitle, rejectText);
        return Answer::Rejected;
    }
    return Answer::Received;
}

}  // namespace torvan
