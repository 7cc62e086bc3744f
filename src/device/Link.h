// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvan {

// Result codes of the link layer: 0 success, -1 failure (including a timeout),
// -2 the connection was lost.
enum LinkResult : int { LinkOk = 0, LinkError = -1, LinkLost = -2 };

// One open session to the instrument, serial or TCP, used in blocking mode. The
// protocol code does not know which one it talks to.
class Link {
public:
    virtual ~Link() = default;
    // Writes all bytes (within the timeout).
    virtual int write(std::string_view bytes) = 0;
    // Line mode: reads up to and including a line feed, or maxBytes bytes, whichever
    // comes first. LinkError when the timeout ends the read; `out` then holds the
    // bytes that did arrive.
    virtual int readLine(std::string& out, std::size_t maxBytes) = 0;
    // Binary mode: reads exactly n bytes, line feeds included. `got` says how many
    // arrived; LinkError when the timeout ended the read first.
    virtual int readRaw(char* buffer, std::size_t n, std::size_t& got) = 0;
    virtual void setTimeoutMs(int ms) = 0;
    virtual int timeoutMs() const = 0;
    // Device clear: discards whatever is buffered on the way in.
    virtual void clear() = 0;
    virtual void close() = 0;

    // What the command exchange remembers about this connection (it lasts as
    // long as the connection does): replies of commands given up after their
    // timeout, which may still come, and status polls in a row that got no byte.
    struct ExchangeMemory {
        int lateReplies = 0;
        std::chrono::steady_clock::time_point lateSince{};  // when the last one was given up
        int silentPolls = 0;
    };
    ExchangeMemory exchange;
};

// Link settings the instrument expects.
namespace linkdefaults {
inline constexpr int TimeoutMs = 2000;
inline constexpr int TcpPort = 3000;
inline constexpr int BaudRate = 115200;
inline constexpr std::size_t SerialReceiveBuffer = 2048;
}  // namespace linkdefaults

// Opens a TCP link to a dotted IPv4 address (keep-alive on, 2000 ms timeout);
// nullptr when nothing answers there. `address` is read as parseIpv4 reads it
// (common/Ipv4.h); anything else is refused.
std::unique_ptr<Link> openTcpLink(const std::string& address, int port = linkdefaults::TcpPort);

// Opens a serial link on a device (a path such as "/dev/ttyUSB0" or "/dev/pts/3",
// or "COM3" on Windows): 115200 8N1, no flow control, 2000 ms timeout, 2048-byte
// receive buffer. nullptr when it cannot be opened; `errorCode` then holds the
// port's error number. `bufferSizeSet` says whether the receive buffer took its size.
std::unique_ptr<Link> openSerialLink(const std::string& device, int* errorCode = nullptr,
                                     bool* bufferSizeSet = nullptr);

// The serial devices a port index chooses from, in index order. On Windows the
// COM ports as the system lists them; on Linux the serial ports the system
// knows, sorted by path, followed by the pseudo-terminals /dev/pts/N in number order.
std::vector<std::string> serialPortNames();

}  // namespace torvan
