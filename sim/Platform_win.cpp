// SPDX-License-Identifier: GPL-3.0-or-later
// Windows counterpart of Platform_posix.cpp: Winsock TCP; no pseudo-terminal
// (use a virtual COM-port pair there instead).
#include "Platform.h"

#include <chrono>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace torvan::sim::platform {
namespace {

// Gives the simulator its TCP link: listenTcp opens a listening IPv4 socket, its accept hands out
// one stream per client, and that stream reads and writes under time limits. Both classes wait
// through waitSocket, whose 1, 0 and -1 mean ready, timed out and failed. Each object owns its
// SOCKET and closes it in its destructor. Socket calls need WSAStartup first, so listenTcp runs
// initOnce before anything else; streams come from a listener and need no start-up of their own.
struct WinsockInit {
    WinsockInit()
    {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
    ~WinsockInit() { WSACleanup(); }
};

void initOnce()
{
    static WinsockInit init;  // process-wide Winsock start-up, done once
}

int waitSocket(SOCKET s, short events, int timeoutMs)
{
    WSAPOLLFD p{s, events, 0};
    const int r = WSAPoll(&p, 1, timeoutMs);
    if (r < 0) return -1;
    if (r == 0) return 0;
    // A hang-up or an error makes WSAPoll return a positive count as well, with other bits set.
    // Without this test the caller would take such a socket for a ready one.
    return (p.revents & events) ? 1 : -1;
}

class SocketStream : public Stream {
public:
    SocketStream(SOCKET s, std::string peer) : s_(s), peer_(std::move(peer))
    {
        u_long nb = 1;
        // Non-blocking mode is what lets writeAll notice stop and the stall limit: a blocking send
        // to a peer that has ceased reading would not return to the loop.
        ioctlsocket(s_, FIONBIO, &nb);
    }
    ~SocketStream() override { closesocket(s_); }
    long readSome(char* buffer, std::size_t n, int timeoutMs) override
    {
        if (closed_) return -1;
        const int w = waitSocket(s_, POLLRDNORM, timeoutMs);
        if (w == 0) return 0;
        if (w < 0) return -1;
        const int got = recv(s_, buffer, static_cast<int>(n), 0);
        if (got > 0) return got;
        // Nothing to read after all counts as a timeout. A recv of 0, the peer's orderly close,
        // falls through to -1.
        if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return 0;
        return -1;
    }
    bool writeAll(const char* data, std::size_t n, const std::atomic<bool>& stop, int stallMs) override
    {
        auto lastMove = std::chrono::steady_clock::now();
        while (n > 0 && !closed_) {
            if (stop.load()) return false;
            const int put = send(s_, data, static_cast<int>(n), 0);
            if (put > 0) {
                data += put;
                n -= static_cast<std::size_t>(put);
                lastMove = std::chrono::steady_clock::now();
                continue;
            }
            if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
            // The limit runs from the last byte accepted, not from the start, so a slow peer that
            // keeps reading is not cut off.
            if (std::chrono::steady_clock::now() - lastMove > std::chrono::milliseconds(stallMs)) return false;
            // The short wait bounds how late stop is noticed. Its result can be ignored because
            // the next send reports a broken socket.
            waitSocket(s_, POLLWRNORM, 50);
        }
        return n == 0;
    }
    void close() override
    {
        closed_ = true;
        // Ends the traffic but keeps the handle, which the destructor releases.
        shutdown(s_, SD_BOTH);
    }
    bool closed() const override { return closed_; }
    std::string peer() const override { return peer_; }

private:
    SOCKET s_;
    std::string peer_;
    bool closed_ = false;
};

class TcpListener : public Listener {
public:
    explicit TcpListener(SOCKET s) : s_(s) {}
    ~TcpListener() override { closesocket(s_); }
    std::unique_ptr<Stream> accept(int timeoutMs) override
    {
        if (waitSocket(s_, POLLRDNORM, timeoutMs) <= 0) return nullptr;
        sockaddr_in peer{};
        int len = sizeof peer;
        const SOCKET c = ::accept(s_, reinterpret_cast<sockaddr*>(&peer), &len);
        if (c == INVALID_SOCKET) return nullptr;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        return std::make_unique<SocketStream>(c, std::string(text) + ':' + std::to_string(ntohs(peer.sin_port)));
    }

private:
    SOCKET s_;
};

}  // namespace

std::unique_ptr<Listener> listenTcp(const std::string& address, int port, std::string& error)
{
    initOnce();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return nullptr;
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        error = "cannot create a socket";
        return nullptr;
    }
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0) {
        error = "cannot listen on " + address + ':' + std::to_string(port);
        // No TcpListener owns the socket yet, so it has to be closed by hand here.
        closesocket(s);
        return nullptr;
    }
    return std::make_unique<TcpListener>(s);
}

std::unique_ptr<Stream> openPty(std::string&, std::string& error)
{
    error = "pseudo-terminals are not available on Windows; use a virtual COM-port pair";
    return nullptr;
}

}  // namespace torvan::sim::platform
