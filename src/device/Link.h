// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvan {

// Result codes of the link layer: 0 success, -1 failure (including a timeout),
// -2 the connection was lost.
enum LinkResult : int { LinkOk = 0, LinkError = -1, LinkLost = -2 };

// One open session to the instrument, serial or TCP. Implementations live in
// the device library; the protocol code does not know which one it talks to.
class Link {
public:
    virtual ~Link() = default;
    virtual int write(std::string_view bytes) = 0;
    // Reads up to and including a line feed, at most maxBytes; -1 on timeout.
    virtual int readLine(std::string& out, std::size_t maxBytes) = 0;
    // Reads exactly n bytes of the binary stream into buffer (got says how many arrived).
    virtual int readRaw(char* buffer, std::size_t n, std::size_t& got) = 0;
    virtual void setTimeoutMs(int ms) = 0;
    virtual int timeoutMs() const = 0;
    // Discards whatever is buffered on the way in.
    virtual void clear() = 0;
    virtual void close() = 0;
};

}  // namespace torvan
