// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace torvan::sim::platform {
namespace {

// Implements the platform's TCP listener and pseudo-terminal on POSIX descriptors, with one stream
// class serving both kinds of link. The two factory functions build a descriptor, fill the error
// text and return null on failure, and otherwise hand ownership to the returned object, whose
// destructor closes it. Stream descriptors are non-blocking, so reads and writes wait in poll with
// a time limit. The socket flag decides how an ended link is treated: a socket is finished for
// good, while a pseudo-terminal stays usable for the next client.
int waitFd(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    // The requested event is tested first, so data that arrives together with a hang-up still
    // counts as ready.
    if (p.revents & (events)) return 1;
    return -1;  // error or hang-up without data
}

class FdStream : public Stream {
public:
    FdStream(int fd, std::string peer, bool socket, int keepOpenFd = -1)
        : fd_(fd), keepOpen_(keepOpenFd), peer_(std::move(peer)), socket_(socket)
    {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~FdStream() override
    {
        if (fd_ >= 0) ::close(fd_);
        if (keepOpen_ >= 0) ::close(keepOpen_);
    }

    // Polls directly instead of through waitFd: after a hang-up the read still runs, so buffered
    // bytes are delivered before the end is reported.
    long readSome(char* buffer, std::size_t n, int timeoutMs) override
    {
        if (closed_) return -1;
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, timeoutMs);
        if (r <= 0) return r < 0 && errno != EINTR ? -1 : 0;
        const ssize_t got = ::read(fd_, buffer, n);
        if (got > 0) return got;
        // Readiness can vanish between poll and read; that counts as nothing yet, not as a lost
        // peer.
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        if (!socket_) {
            // A pseudo-terminal without a client reads as an error; wait for the next one.
            ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
            return 0;
        }
        return -1;
    }

    bool writeAll(const char* data, std::size_t n, const std::atomic<bool>& stop, int stallMs) override
    {
        // The stall limit runs from the last progress, not from the start: with 5000 ms, a
        // 20-second transfer succeeds as long as some bytes move at least every 5 seconds.
        auto lastMove = std::chrono::steady_clock::now();
        while (n > 0 && !closed_) {
            if (stop.load()) return false;
            // MSG_NOSIGNAL turns a write to a vanished peer into an error return; otherwise
            // SIGPIPE would end the process by default.
            const ssize_t put = socket_ ? ::send(fd_, data, n, MSG_NOSIGNAL) : ::write(fd_, data, n);
            if (put > 0) {
                data += put;
                n -= static_cast<std::size_t>(put);
                lastMove = std::chrono::steady_clock::now();
                continue;
            }
            if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() - lastMove > std::chrono::milliseconds(stallMs)) return false;
            // The short wait bounds how long a raised stop flag goes unnoticed while the output
            // buffer is full.
            waitFd(fd_, POLLOUT, 50);
        }
        return n == 0;
    }

    void close() override
    {
        // A socket is only shut down here; its descriptor stays reserved until the destructor, so
        // the number cannot be reused while this object still holds it.
        if (socket_) {
            closed_ = true;
            ::shutdown(fd_, SHUT_RDWR);
        } else {
            ::tcflush(fd_, TCIOFLUSH);
        }
    }
    bool closed() const override { return closed_; }
    std::string peer() const override { return peer_; }

private:
    int fd_;
    int keepOpen_;
    std::string peer_;
    bool socket_;
    bool closed_ = false;
};

class TcpListener : public Listener {
public:
    explicit TcpListener(int fd) : fd_(fd) {}
    ~TcpListener() override { ::close(fd_); }
    std::unique_ptr<Stream> accept(int timeoutMs) override
    {
        if (waitFd(fd_, POLLIN, timeoutMs) <= 0) return nullptr;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int c = ::accept(fd_, reinterpret_cast<sockaddr*>(&peer), &len);
        if (c < 0) return nullptr;
        const int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        return std::make_unique<FdStream>(c, std::string(text) + ':' + std::to_string(ntohs(peer.sin_port)), true);
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<Listener> listenTcp(const std::string& address, int port, std::string& error)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // Accepts dotted IPv4 text only, so a host name fails here, before there is a descriptor to
    // release.
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return nullptr;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        // The message is built before the descriptor is closed, because close may overwrite errno.
        error = "cannot listen on " + address + ':' + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TcpListener>(fd);
}

std::unique_ptr<Stream> openPty(std::string& path, std::string& error)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0) ::close(master);
        return nullptr;
    }
    const char* name = ::ptsname(master);
    if (!name) {
        error = "no pseudo-terminal name";
        ::close(master);
        return nullptr;
    }
    path = name;
    // Keeping one slave descriptor open ourselves keeps the line alive between
    // clients, and lets us put it into raw mode before the first one comes.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios t{};
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetispeed(&t, B115200);
            ::cfsetospeed(&t, B115200);
            ::tcsetattr(slave, TCSANOW, &t);
        }
    }
    // A slave of -1 is accepted: the destructor then skips it. The device path doubles as the
    // stream's peer name.
    return std::make_unique<FdStream>(master, path, false, slave);
}

}  // namespace torvan::sim::platform
