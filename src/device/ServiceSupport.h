// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers the service commands share (not part of the device interface).

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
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

// One number of a reply field as decimal floating-point text allows it: blanks,
// an optional sign ('+' too), digits with an optional point and exponent. `p`
// moves past it; false (and `p` unchanged) when there is none, or when it does
// not fit a double (1e400) or names no finite value.
inline bool replyNumber(const char*& p, const char* end, double& value)
{
    const char* q = p;
    while (q < end && *q == ' ')
        ++q;
    // from_chars takes a leading '-' but not a '+'; a second sign is no number.
    if (q < end && *q == '+' && !(q + 1 < end && (q[1] == '-' || q[1] == '+')))
        ++q;
    double v = 0.0;
    const auto [next, ec] = std::from_chars(q, end, v);
    if (ec != std::errc() || !std::isfinite(v))
        return false;
    value = v;
    p = next;
    return true;
}

// `v` truncated toward zero into T, when T holds it (checked before the
// conversion, which is undefined for a value out of T's range).
template <class T>
bool fitsTruncated(double v, T& out)
{
    if constexpr (std::is_integral_v<T>) {
        const double t = std::trunc(v);
        // Both limits are exact doubles for the integer types used here.
        if (!(t >= static_cast<double>(std::numeric_limits<T>::min()) &&
              t <= static_cast<double>(std::numeric_limits<T>::max())))
            return false;
        out = static_cast<T>(t);
    } else {
        out = static_cast<T>(v);
    }
    return true;
}

// Reads up to n numbers from a reply field, each followed by one separator
// character; integral T takes each truncated toward zero. Returns how many were
// read; stops at the first text that is no number or does not fit T.
template <class T, class Store>
int readNumbers(std::string_view field, int n, Store&& store)
{
    const char* p = field.data();
    const char* end = field.data() + field.size();
    int got = 0;
    for (; got < n && p < end; ++got) {
        double v = 0.0;
        T value{};
        if (!replyNumber(p, end, v) || !fitsTruncated(v, value))
            break;
        store(got, value);
        p = p < end ? p + 1 : end;  // one separator character after each number
    }
    return got;
}

// The integer a reply field names, truncated toward zero as a number read as
// floating-point text is; `ok` false when it holds no number or one beyond int.
inline int truncatedValue(std::string_view field, bool& ok)
{
    const char* p = field.data();
    double v = 0.0;
    int value = 0;
    ok = replyNumber(p, field.data() + field.size(), v) && fitsTruncated(v, value);
    return ok ? value : 0;
}

}  // namespace torvan::service
