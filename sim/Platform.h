// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few operating-system services the simulator needs: a TCP listener on one
// address, its connections, and a pseudo-terminal. Platform files implement it.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace torvan::sim::platform {

class Stream {
public:
    virtual ~Stream() = default;
    // > 0: bytes read; 0: nothing within timeoutMs; -1: the peer has gone.
    virtual long readSome(char* buffer, std::size_t n, int timeoutMs) = 0;
    // Writes everything unless the peer goes, stop is raised or nothing moves for stallMs.
    virtual bool writeAll(const char* data, std::size_t n, const std::atomic<bool>& stop, int stallMs = 5000) = 0;
    // Ends the connection (a pseudo-terminal stays open: it only drops what is queued).
    virtual void close() = 0;
    virtual bool closed() const = 0;
    virtual std::string peer() const = 0;
};

class Listener {
public:
    virtual ~Listener() = default;
    // A new connection, or nullptr when none arrived within timeoutMs.
    virtual std::unique_ptr<Stream> accept(int timeoutMs) = 0;
};

std::unique_ptr<Listener> listenTcp(const std::string& address, int port, std::string& error);
// Opens a pseudo-terminal in raw mode; path receives its device name.
std::unique_ptr<Stream> openPty(std::string& path, std::string& error);

}  // namespace torvan::sim::platform
