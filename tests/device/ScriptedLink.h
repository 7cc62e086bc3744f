// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An in-memory link whose far end is a script: each write is recorded and the
// script's answer (if any) is queued as incoming bytes. Used where a test needs
// byte-exact replies the simulator does not produce (a 30-word record, a
// progress sequence); everything else runs against the simulator.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "device/Link.h"

namespace torvan::testing {

class ScriptedLink : public Link {
public:
    // Called with each written command; returns the bytes the instrument sends back.
    std::function<std::string(const std::string&)> answer;
    std::vector<std::string> written;
    std::string incoming;
    std::vector<int> timeouts;  // every timeout set, in order
    int clears = 0;
    bool closed = false;
    bool lostOnEmpty = false;   // an empty line reads as a lost connection
    int writeResult = LinkOk;   // what every write returns

    int write(std::string_view bytes) override
    {
        written.emplace_back(bytes);
        if (writeResult != LinkOk)
            return writeResult;
        if (answer)
            incoming += answer(std::string(bytes));
        return LinkOk;
    }
    int readLine(std::string& out, std::size_t maxBytes) override
    {
        const std::size_t lf = incoming.find('\n');
        std::size_t n = lf == std::string::npos ? incoming.size() : lf + 1;
        const bool complete = lf != std::string::npos || incoming.size() >= maxBytes;
        n = std::min(n, maxBytes);
        out = incoming.substr(0, n);
        incoming.erase(0, n);
        if (complete)
            return LinkOk;
        return lostOnEmpty ? LinkLost : LinkError;
    }
    int readRaw(char* buffer, std::size_t n, std::size_t& got) override
    {
        got = std::min(n, incoming.size());
        incoming.copy(buffer, got);
        incoming.erase(0, got);
        if (got == n)
            return LinkOk;
        return lostOnEmpty ? LinkLost : LinkError;
    }
    void setTimeoutMs(int ms) override
    {
        timeout_ = ms;
        timeouts.push_back(ms);
    }
    int timeoutMs() const override { return timeout_; }
    void clear() override
    {
        ++clears;
        incoming.clear();
    }
    void close() override { closed = true; }

private:
    int timeout_ = linkdefaults::TimeoutMs;
};

// One framed reply line: name, each field followed by '#', checksum, CR LF.
inline std::string replyLine(const std::string& name, const std::vector<std::string>& fields)
{
    std::string body = name + "#";
    for (const auto& f : fields)
        body += f + "#";
    unsigned sum = 0;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    return body + std::to_string(sum % 256) + "\r\n";
}

}  // namespace torvan::testing
