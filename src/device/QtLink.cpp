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
#include <vector>

#include "common/Ipv4.h"
#include "device/DeadPeer.h"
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
        noticeClosedPeer();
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
            pull();
            const std::size_t avail = std::min(staged(), maxBytes - out.size());
            const char* from = stage_.data() + begin_;
            const void* lf = std::memchr(from, '\n', avail);
            const std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : avail;
            out.append(from, n);
            begin_ += n;
            if (lf || out.size() >= maxBytes)
                return LinkOk;
            if (!waitForData(deadline))
                return goneAfterSilence() ? LinkLost : LinkError;
        }
    }

    int readRaw(char* buffer, std::size_t n, std::size_t& got) override
    {
        got = 0;
        if (staged() < n)
            pull();
        // Most records of a download are already here: no clock for them.
        if (staged() < n) {
            QDeadlineTimer deadline(timeout_);
            do {
                if (!waitForData(deadline)) {
                    got = staged();
                    take(buffer, got);
                    return goneAfterSilence() ? LinkLost : LinkError;
                }
                pull();
            } while (staged() < n);
        }
        take(buffer, n);
        got = n;
        return LinkOk;
    }

    void close() override { device_.close(); }

protected:
    virtual bool lost() const = 0;
    // Lets the link see a close that arrived while nobody was reading.
    virtual void noticeClosedPeer() {}
    // After a read that timed out: whether the silence is a peer that is gone.
    virtual bool goneAfterSilence() const { return lost(); }

    bool waitForData(const QDeadlineTimer& deadline)
    {
        if (lost())
            return false;
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        return device_.waitForReadyRead(static_cast<int>(remaining));
    }

    // Reading the device in large pieces and handing out records from here keeps
    // the cost per record of a download to one small copy.
    std::size_t staged() const { return end_ - begin_; }
    void pull()
    {
        if (begin_ > 0) {
            std::memmove(stage_.data(), stage_.data() + begin_, staged());
            end_ -= begin_;
            begin_ = 0;
        }
        const qint64 room = static_cast<qint64>(stage_.size() - end_);
        if (room > 0 && device_.bytesAvailable() > 0) {
            const qint64 n = device_.read(stage_.data() + end_, room);
            if (n > 0)
                end_ += static_cast<std::size_t>(n);
        }
    }
    void take(char* to, std::size_t n)
    {
        std::memcpy(to, stage_.data() + begin_, n);
        begin_ += n;
    }
    void dropStaged() { begin_ = end_ = 0; }

    Device device_;
    int timeout_ = linkdefaults::TimeoutMs;

private:
    std::vector<char> stage_ = std::vector<char>(64 * 1024);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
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
        detectDeadPeer(static_cast<std::intptr_t>(device_.socketDescriptor()));
        // Each exchange is one short line each way; do not let Nagle hold it back.
        device_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }

    void clear() override
    {
        dropStaged();
        device_.readAll();
        while (device_.state() == QAbstractSocket::ConnectedState && device_.waitForReadyRead(0))
            device_.readAll();
    }

    void close() override
    {
        device_.abort();
    }

protected:
    void noticeClosedPeer() override
    {
        // A command written to a peer that has closed would vanish without a word.
        if (device_.state() == QAbstractSocket::ConnectedState)
            device_.waitForReadyRead(0);
    }

    bool lost() const override
    {
        return device_.state() != QAbstractSocket::ConnectedState ||
               device_.error() == QAbstractSocket::RemoteHostClosedError ||
               device_.error() == QAbstractSocket::NetworkError;
    }

    // A pulled cable leaves the socket open: what was sent is then not even acknowledged.
    bool goneAfterSilence() const override
    {
        return lost() || sentBytesUnacknowledged(static_cast<std::intptr_t>(device_.socketDescriptor()));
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
        dropStaged();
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
    const std::optional<Ipv4> ip = parseIpv4(address);
    if (!ip)
        return nullptr;
    const QHostAddress host(static_cast<quint32>(ipv4Value(*ip)));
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
