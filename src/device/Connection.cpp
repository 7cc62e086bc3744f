// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Connection.h"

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
    if (app.stopStatusTimer)
        app.stopStatusTimer();
    app.linkStatus = -1;
    app.infoStale = -1;
}

void reportLostLink(AppState& app, Operator& op)
{
    Disconnect(app);
    op.message(linktext::CommErrorTitle, linktext::LostText);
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

int sendRcv(AppState& app, Operator& op, std::string& buffer)
{
    Link* link = app.instrumentSession.get();
    if (!link) {
        // The link is already closed and its loss was reported when it happened.
        buffer.assign("0");
        return -2;
    }
    int status = link->write(buffer);
    buffer.assign("0");
    if (status == LinkOk)
        status = link->readLine(buffer, frame::MaxReply);
    if (status == LinkOk)
        return 0;
    if (status == LinkLost) {
        reportLostLink(app, op);
        return -2;
    }
    const int choice = op.twoButtons(linktext::CommErrorTitle, linktext::ContinueText, "Continue", "Disconnect", 1);
    if (choice == 2) {
        app.demoRunning = 0;
        app.ioCheckRunning = 0;
        Disconnect(app);
        app.linkStatus = -1;
        if (app.showDisconnected)
            app.showDisconnected();
    } else {
        // The command is not repeated; whatever arrives late must not answer the next one.
        link->clear();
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
