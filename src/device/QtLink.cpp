// SPDX-License-Identifier: GPL-3.0-or-later
// The serial and TCP links on Qt's port and socket classes, in blocking mode.
#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>
#include <QtSerialPort/QSerialPort>
#include <QtSerialPort/QSerialPortInfo>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "device/Link.h"

namespace torvan {

namespace {

// What both links share: line and byte-count reads over a QIODevice whose
// waitForReadyRead blocks. `lost` tells a dead peer from a plain timeout.
template <class Device>
class QtLinkBase : public Link {
public:
    int timeoutMs() const override { return timeout_; }
    void setTimeoutMs(int ms) override { timeout_ = ms; }

    int write(std::string_view bytes) override
    {
        if (lost())
            return LinkLost;
        const qint64 n = device_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (n != static_cast<qint64>(bytes.size()))
            return lost() ? LinkLost : LinkError;
        QDeadlineTimer deadline(timeout_);
        while (device_.bytesToWrite() > 0) {
            if (!device_.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))))
                return lost() ? LinkLost : LinkError;
        }
        return LinkOk;
    }

    int readLine(std::string& out, std::size_t maxBytes) override
    {
        out.clear();
        QDeadlineTimer deadline(timeout_);
        for (;;) {
            if (device_.canReadLine() || static_cast<std::size_t>(device_.bytesAvailable()) >= maxBytes) {
                // QIODevice::readLine stops after the line feed or at maxBytes.
                const QByteArray line = device_.readLine(static_cast<qint64>(maxBytes));
                out.assign(line.constData(), static_cast<std::size_t>(line.size()));
                return LinkOk;
            }
            if (!waitForData(deadline)) {
                const QByteArray partial = device_.readAll();
                out.assign(partial.constData(), static_cast<std::size_t>(partial.size()));
                return lost() ? LinkLost : LinkError;
            }
        }
    }

    int readRaw(char* buffer, std::size_t n, std::size_t& got) override
    {
        got = 0;
        // Most records of a download are already buffered: no clock for them.
        if (static_cast<std::size_t>(device_.bytesAvailable()) >= n) {
            got = static_cast<std::size_t>(device_.read(buffer, static_cast<qint64>(n)));
            return got == n ? LinkOk : LinkError;
        }
        QDeadlineTimer deadline(timeout_);
        while (static_cast<std::size_t>(device_.bytesAvailable()) < n) {
            if (!waitForData(deadline)) {
                got = static_cast<std::size_t>(device_.read(buffer, static_cast<qint64>(n)));
                return lost() ? LinkLost : LinkError;
            }
        }
        got = static_cast<std::size_t>(device_.read(buffer, static_cast<qint64>(n)));
        return got == n ? LinkOk : LinkError;
    }

    void close() override { device_.close(); }

protected:
    virtual bool lost() const = 0;

    bool waitForData(const QDeadlineTimer& deadline)
    {
        if (lost())
            return false;
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        return device_.waitForReadyRead(static_cast<int>(remaining));
    }

    Device device_;
    int timeout_ = linkdefaults::TimeoutMs;
};

class TcpLink final : public QtLinkBase<QTcpSocket> {
public:

    bool open(const QHostAddress& address, int port)
    {
        device_.connectToHost(address, static_cast<quint16>(port));
        if (!device_.waitForConnected(timeout_))
            return false;
        // A dead cable must end in a lost connection rather than in silence.
        device_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        // Each exchange is one short line each way; do not let Nagle hold it back.
        device_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }

    void clear() override
    {
        device_.readAll();
        while (device_.state() == QAbstractSocket::ConnectedState && device_.waitForReadyRead(0))
            device_.readAll();
    }

    void close() override
    {
        device_.abort();
    }

protected:
    bool lost() const override
    {
        return device_.state() != QAbstractSocket::ConnectedState ||
               device_.error() == QAbstractSocket::RemoteHostClosedError ||
               device_.error() == QAbstractSocket::NetworkError;
    }
};

class SerialLink final : public QtLinkBase<QSerialPort> {
public:
    bool open(const QString& name, int* errorCode, bool* bufferSizeSet)
    {
        device_.setPortName(name);
        if (!device_.open(QIODevice::ReadWrite)) {
            if (errorCode)
                *errorCode = static_cast<int>(device_.error());
            return false;
        }
        const bool ok = device_.setBaudRate(linkdefaults::BaudRate) && device_.setDataBits(QSerialPort::Data8) &&
                        device_.setParity(QSerialPort::NoParity) && device_.setStopBits(QSerialPort::OneStop) &&
                        device_.setFlowControl(QSerialPort::NoFlowControl);
        if (!ok) {
            if (errorCode)
                *errorCode = static_cast<int>(device_.error());
            device_.close();
            return false;
        }
        device_.setReadBufferSize(static_cast<qint64>(linkdefaults::SerialReceiveBuffer));
        if (bufferSizeSet)
            *bufferSizeSet = device_.readBufferSize() == static_cast<qint64>(linkdefaults::SerialReceiveBuffer);
        return true;
    }

    void clear() override
    {
        device_.readAll();
        device_.clear(QSerialPort::Input);
    }

protected:
    bool lost() const override
    {
        // A port that vanished (USB adapter pulled, far end of a pseudo-terminal
        // closed) cannot come back; a silent cable is only a timeout.
        return !device_.isOpen() || device_.error() == QSerialPort::ResourceError ||
               device_.error() == QSerialPort::DeviceNotFoundError;
    }
};

}  // namespace

std::unique_ptr<Link> openTcpLink(const std::string& address, int port)
{
    QHostAddress host;
    if (!host.setAddress(QString::fromStdString(address)) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return nullptr;
    auto link = std::make_unique<TcpLink>();
    if (!link->open(host, port))
        return nullptr;
    return link;
}

std::unique_ptr<Link> openSerialLink(const std::string& device, int* errorCode, bool* bufferSizeSet)
{
    auto link = std::make_unique<SerialLink>();
    if (!link->open(QString::fromStdString(device), errorCode, bufferSizeSet))
        return nullptr;
    return link;
}

std::vector<std::string> serialPortNames()
{
    std::vector<std::string> names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
#if defined(_WIN32)
        names.push_back(info.portName().toStdString());
#else
        names.push_back(info.systemLocation().toStdString());
#endif
    }
    std::sort(names.begin(), names.end());
#if !defined(_WIN32)
    // Pseudo-terminals (a serial bridge, a simulator) are not listed by the system;
    // they follow the real ports, in number order.
    std::vector<std::pair<long, std::string>> ptys;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/pts", ec)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.empty() || !std::all_of(leaf.begin(), leaf.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ptys.emplace_back(std::stol(leaf), entry.path().string());
    }
    std::sort(ptys.begin(), ptys.end());
    for (auto& p : ptys)
        names.push_back(std::move(p.second));
#endif
    return names;
}

}  // namespace torvan
