// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A deliberately small PC side for the simulator's own tests: a blocking
// QTcpSocket, frames built and checked here, independent of the device library.

#include <QCoreApplication>
#include <QTcpSocket>

#include <chrono>
#include <string>
#include <vector>

namespace simtest {

// Builds and checks the '#'-separated lines of the protocol and carries them over a blocking
// QTcpSocket. A test hands a line from frame() or a literal to Client, whose exchange() sends it
// and returns one line; splitReply() then turns that line into a name, fields and a checksum
// verdict. Received bytes collect in a single buffer that readLine and readBytes consume from the
// front, so the reply line before a binary stream has to be read first. Constructing a Client
// creates the Qt application object if there is none yet.
inline void ensureApp()
{
    // QCoreApplication keeps referring to argc and argv for its whole life, so they are static
    // rather than locals.
    static int argc = 1;
    static char name[] = "test_sim";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Bytes are added as unsigned char, so one above 0x7F counts as 128 to 255 and not as a negative
// number. "S#" is 83 + 35 = 118.
inline int sum256(const std::string& s)
{
    unsigned v = 0;
    for (unsigned char c : s) v += c;
    return static_cast<int>(v % 256);
}

// NAME#arg#...# + checksum + "\r\n"
inline std::string frame(const std::string& name, const std::vector<long long>& args = {})
{
    std::string s = name + '#';
    for (long long a : args) s += std::to_string(a) + '#';
    return s + std::to_string(sum256(s)) + "\r\n";
}

struct Reply {
    std::string name;
    std::vector<std::string> fields;
    bool checksumOk = false;
    bool ended = false;  // line ended with "\r\n"
};

// Splits a reply line: the checksum is the text after the last '#'.
inline Reply splitReply(const std::string& line)
{
    Reply r;
    std::string body = line;
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) {
        r.ended = true;
        body.resize(body.size() - 2);
    }
    const auto last = body.rfind('#');
    // Without a '#' the name stays empty and checksumOk false; the "" of a timed-out read ends
    // here too.
    if (last == std::string::npos) return r;
    const auto first = body.find('#');
    r.name = body.substr(0, first);
    std::size_t pos = first + 1;
    // For "S#0#201" first is 1 and last is 3, so the one field is "0"; for "T#119" first equals
    // last and there are no fields.
    while (pos <= last) {
        const auto next = body.find('#', pos);
        if (next > last) break;
        r.fields.push_back(body.substr(pos, next - pos));
        pos = next + 1;
    }
    const std::string sum = body.substr(last + 1);
    // Requiring digits only keeps stoi from throwing on text and from accepting a sign or a space;
    // leading zeros still pass.
    r.checksumOk = !sum.empty() && sum.find_first_not_of("0123456789") == std::string::npos &&
                   std::stoi(sum) == sum256(body.substr(0, last + 1));
    return r;
}

class Client {
public:
    explicit Client(const std::string& address, int port = 3000)
    {
        ensureApp();
        socket_.connectToHost(QString::fromStdString(address), static_cast<quint16>(port));
        connected_ = socket_.waitForConnected(3000);
    }
    bool connected() const { return connected_; }

    void send(const std::string& bytes)
    {
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // No event loop runs here, so the wait is what pushes the written bytes out.
        socket_.waitForBytesWritten(3000);
    }

    // One line up to and including '\n'; "" on timeout.
    std::string readLine(int timeoutMs = 3000)
    {
        // The deadline is fixed once, so a reply trickling in cannot extend the wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl + 1);
                buffer_.erase(0, nl + 1);
                return line;
            }
            // An unfinished line stays in buffer_, and a later call can complete it.
            if (!fill(until)) return {};
        }
    }

    // Exactly n bytes, or fewer when the time runs out or the peer closes.
    std::string readBytes(std::size_t n, int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (buffer_.size() < n)
            if (!fill(until)) break;
        const std::size_t take = std::min(n, buffer_.size());
        std::string out = buffer_.substr(0, take);
        buffer_.erase(0, take);
        return out;
    }

    // Nothing is discarded before sending, so a late reply to an earlier command would be returned
    // as the answer to this one.
    std::string exchange(const std::string& command, int timeoutMs = 3000)
    {
        send(command);
        return readLine(timeoutMs);
    }

    // True once the peer has closed the connection (within timeoutMs).
    bool waitClosed(int timeoutMs = 3000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            if (socket_.state() != QAbstractSocket::ConnectedState) return true;
            // Bytes that arrive while waiting are kept and can still be read afterwards.
            if (socket_.waitForReadyRead(20)) {
                const QByteArray b = socket_.readAll();
                buffer_.append(b.constData(), static_cast<std::size_t>(b.size()));
            }
        }
        return socket_.state() != QAbstractSocket::ConnectedState;
    }

    std::size_t buffered() const { return buffer_.size(); }

private:
    bool fill(std::chrono::steady_clock::time_point until)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        // waitForReadyRead waits for new data only, so bytes already in the socket are checked
        // first.
        if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(static_cast<int>(left))) return false;
        const QByteArray b = socket_.readAll();
        buffer_.append(b.constData(), static_cast<std::size_t>(b.size()));
        return true;
    }

    QTcpSocket socket_;
    bool connected_ = false;
    std::string buffer_;
};

}  // namespace simtest
