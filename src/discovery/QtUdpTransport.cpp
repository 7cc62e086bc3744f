// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/QtUdpTransport.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QProcess>
#include <QUdpSocket>

#include "common/Ipv4.h"

namespace torvan::discovery {

namespace {

// An address as the program reads every address (common/Ipv4.h); null when it is none.
QHostAddress hostOf(const std::string& text)
{
    const std::optional<Ipv4> a = parseIpv4(text);
    return a ? QHostAddress(static_cast<quint32>(ipv4Value(*a))) : QHostAddress();
}

// The index of the interface holding `address`, or 0 when no interface holds it.
int interfaceIndexOf(const QHostAddress& address)
{
    // An adapter may hold several addresses, so every entry is compared. Qt also reports index 0
    // for an interface whose index it does not know, so 0 can safely stand for "none".
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : nic.addressEntries())
            if (entry.ip() == address)
                return nic.index();
    return 0;
}

// One bound socket. open() settles source_ and interface_ once; send() and receive() then read
// them to stay on the chosen adapter. A non-zero interface_ means the socket is bound to any
// address and both methods must do the pinning themselves.
class QtUdpSocket : public DatagramSocket {
public:
    bool open(std::uint16_t port, const std::string& localAddress, QtUdpTransport::Binding binding)
    {
        QHostAddress bindTo(QHostAddress::AnyIPv4);
        // An empty address keeps the bind on all IPv4 addresses with interface_ at 0, so routing
        // picks the way out and receive() drops nothing.
        if (!localAddress.empty()) {
            source_ = hostOf(localAddress);
            if (source_.isNull() || source_.protocol() != QAbstractSocket::IPv4Protocol)
                return false;
#ifdef Q_OS_WIN
            // Both Binding values bind alike here; interface_ stays 0 and the pinning in send()
            // and receive() is inactive.
            bindTo = source_;
#else
            // Loopback takes the exact bind even for Adapter, so no interface lookup is made for
            // it.
            if (binding == QtUdpTransport::Binding::Exact || source_.isLoopback()) {
                bindTo = source_;
            } else {
                interface_ = interfaceIndexOf(source_);
                // An address held by no adapter fails the open instead of quietly listening on all
                // of them.
                if (interface_ == 0)
                    return false;
            }
#endif
        }
        (void)binding;
        // Broadcasts on the local network never go through a proxy (and asking
        // the system for one would start a helper thread for nothing).
        socket_.setProxy(QNetworkProxy::NoProxy);
        // DontShareAddress makes the bind fail when another socket already holds the port. Bound
        // to any address, this socket claims the port on all adapters, so a second one for another
        // adapter cannot be opened beside it.
        if (!socket_.bind(bindTo, port, QAbstractSocket::DontShareAddress))
            return false;
        return true;
    }

    bool send(const Bytes& data, const std::string& address, std::uint16_t port) override
    {
        const QHostAddress to = hostOf(address);
        if (to.isNull())
            return false;
        QNetworkDatagram datagram(QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
                                  to, port);
        if (interface_ != 0) {
            datagram.setSender(source_);
            datagram.setInterfaceIndex(static_cast<uint>(interface_));
        }
        const qint64 sent = socket_.writeDatagram(datagram);
        // writeDatagram gives -1 on error, which also compares unequal and reports failure.
        return sent == static_cast<qint64>(data.size());
    }

    std::optional<Datagram> receive(std::size_t maxBytes, int timeoutMs) override
    {
        // One deadline spans the whole call, so skipped datagrams do not restart the wait: with
        // 300 ms, a foreign datagram after 200 ms leaves 100 ms. A timeout of 0 still delivers
        // what is already queued.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            if (!socket_.hasPendingDatagrams()) {
                const qint64 left = deadline.remainingTime();
                if (left <= 0 || !socket_.waitForReadyRead(static_cast<int>(left)))
                    return std::nullopt;
                if (!socket_.hasPendingDatagrams())
                    continue;
            }
            // The size must be asked for before receiveDatagram, which takes the datagram off the
            // queue and cuts it to maxBytes. A 200-byte datagram read with maxBytes 150 yields 150
            // bytes and a size of 200, so the caller can see the cut.
            const qint64 size = socket_.pendingDatagramSize();
            const QNetworkDatagram d = socket_.receiveDatagram(static_cast<qint64>(maxBytes));
            if (!d.isValid() || size < 0)
                return std::nullopt;
            // What came in on another adapter is not for this socket.
            if (interface_ != 0 && d.interfaceIndex() != 0 && d.interfaceIndex() != static_cast<uint>(interface_))
                continue;
            Datagram out;
            bool ok = false;
            // An IPv4 sender given in IPv6-mapped form comes out in dotted decimal too; ok stays
            // false for a sender that has no IPv4 form.
            const QHostAddress sender(d.senderAddress().toIPv4Address(&ok));
            out.sender = ok ? sender.toString().toStdString() : d.senderAddress().toString().toStdString();
            const QByteArray& bytes = d.data();
            out.bytes.assign(bytes.begin(), bytes.begin() + std::min<qsizetype>(bytes.size(), static_cast<qsizetype>(maxBytes)));
            out.size = static_cast<std::size_t>(size);
            return out;
        }
    }

private:
    QUdpSocket socket_;
    QHostAddress source_;
    int interface_ = 0;
};

}  // namespace

std::unique_ptr<DatagramSocket> QtUdpTransport::open(std::uint16_t localPort, const std::string& localAddress)
{
    auto socket = std::make_unique<QtUdpSocket>();
    if (!socket->open(localPort, localAddress, binding_))
        return nullptr;
    return socket;
}

std::vector<std::string> QtUdpTransport::localAddresses()
{
    std::vector<std::string> out;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            out.push_back(a.toString().toStdString());
    return out;
}

PingResult QtUdpTransport::ping(const std::string& address, int timeoutMs)
{
    // The system ping, started with an argument vector: the address (already
    // checked to be four numbers) is one argument and never passes a shell.
    const QHostAddress target = hostOf(address);
    if (target.isNull() || target.protocol() != QAbstractSocket::IPv4Protocol)
        return PingResult::CannotPing;
    QStringList args;
#ifdef Q_OS_WIN
    args << "-n" << "1" << "-w" << QString::number(timeoutMs) << target.toString();
#else
    // Here -n means numeric output, not a count as on Windows, and -W takes seconds: 100 ms is
    // passed as "0.100".
    args << "-n" << "-q" << "-c" << "1" << "-W" << QString::number(timeoutMs / 1000.0, 'f', 3) << target.toString();
#endif
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ping"), args);
    if (!process.waitForStarted(2000))
        return PingResult::CannotPing;
    // The extra 3 seconds cover the program's own start and end, so normally ping's timeout
    // decides first. After a kill the short wait lets the process end before its QProcess is
    // destroyed.
    if (!process.waitForFinished(timeoutMs + 3000)) {
        process.kill();
        process.waitForFinished(1000);
        return PingResult::CannotPing;
    }
    // The exit code means nothing after a crash, so this test has to come before the switch.
    if (process.exitStatus() != QProcess::NormalExit)
        return PingResult::CannotPing;
    switch (process.exitCode()) {
    case 0:
        return PingResult::Answered;
    case 1:
        return PingResult::NoAnswer;
    default:
        return PingResult::CannotPing;
    }
}

}  // namespace torvan::discovery
