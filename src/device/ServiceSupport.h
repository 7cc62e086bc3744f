// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers the service commands share (not part of the device interface).

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "common/Text.h"
#include "device/AppState.h"
#include "device/Connection.h"
#include "device/Link.h"

namespace torvan::service {

inline constexpr std::string_view CommErrorTitle = linktext::BadReplyTitle;

// Raises the reply timeout for one slow command and gives the link its normal
// timeout back however the command ends (a failed exchange may have closed the link).
class TimeoutScope {
public:
    TimeoutScope(AppState& app, int ms) : app_(app)
    {
        if (app_.instrumentSession)
            app_.instrumentSession->setTimeoutMs(ms);
    }
    ~TimeoutScope()
    {
        if (app_.instrumentSession)
            app_.instrumentSession->setTimeoutMs(linkdefaults::TimeoutMs);
    }
    TimeoutScope(const TimeoutScope&) = delete;
    TimeoutScope& operator=(const TimeoutScope&) = delete;

private:
    AppState& app_;
};

// Reads up to n decimal numbers from a reply field, each followed by one
// separator character. Returns how many were read; stops at the first text that
// is no number.
template <class T, class Store>
int readNumbers(std::string_view field, int n, Store&& store)
{
    const char* p = field.data();
    const char* end = field.data() + field.size();
    int got = 0;
    for (; got < n && p < end; ++got) {
        while (p < end && *p == ' ')
            ++p;
        double v = 0.0;
        const auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc())
            break;
        store(got, static_cast<T>(v));
        p = next + 1;  // one separator character after each number
    }
    return got;
}

// The integer a reply field names, truncated toward zero as a number read as
// floating-point text is; nullopt-like `ok` false when it holds no number.
inline int truncatedValue(std::string_view field, bool& ok)
{
    const char* p = field.data();
    const char* end = field.data() + field.size();
    while (p < end && *p == ' ')
        ++p;
    double v = 0.0;
    const auto [next, ec] = std::from_chars(p, end, v);
    ok = ec == std::errc() && std::isfinite(v) && v > -2147483648.0 && v < 2147483648.0;
    return ok ? static_cast<int>(std::trunc(v)) : 0;
}

}  // namespace torvan::service
