// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one rule by which the program reads an IPv4 address, wherever one comes
// from (the Connect page, the command line, "reinit.txt", the IP change): four
// decimal numbers 0 to 255 of one to three digits, separated by '.', and nothing
// else. A leading zero is read as decimal ("010" is 10): system parsers that take
// it for octal would reach another instrument than the one typed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvan {

using Ipv4 = std::array<std::uint8_t, 4>;

inline std::optional<Ipv4> parseIpv4(std::string_view text)
{
    Ipv4 out{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        int value = 0;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        out[i] = static_cast<std::uint8_t>(value);
    }
    if (pos != text.size())
        return std::nullopt;
    return out;
}

// Dotted decimal without leading zeros: "127.0.22.10".
inline std::string ipv4Text(const Ipv4& a)
{
    std::string out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i > 0)
            out += '.';
        out += std::to_string(a[i]);
    }
    return out;
}

// The address as the program uses it (ipv4Text of parseIpv4), or nullopt.
inline std::optional<std::string> canonicalIpv4(std::string_view text)
{
    const std::optional<Ipv4> a = parseIpv4(text);
    if (!a)
        return std::nullopt;
    return ipv4Text(*a);
}

// The address as one number, first octet in the highest byte (as network APIs take it).
inline std::uint32_t ipv4Value(const Ipv4& a)
{
    return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
}

}  // namespace torvan
