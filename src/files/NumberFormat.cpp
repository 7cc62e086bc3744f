// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/NumberFormat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace torvan::numfmt {

namespace {

#if defined(__GNUC__) || defined(__clang__)
#define TORVAN_INLINE inline __attribute__((always_inline))
#else
#define TORVAN_INLINE inline
#endif

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

TORVAN_INLINE char* appendPair(char* out, unsigned v)
{
    std::memcpy(out, DigitPairs + 2 * v, 2);
    return out + 2;
}

TORVAN_INLINE char* appendUnsigned(char* out, std::uint64_t v)
{
    // Most values have one to four integer digits.
    if (v < 10) {
        *out = static_cast<char>('0' + v);
        return out + 1;
    }
    if (v < 100)
        return appendPair(out, static_cast<unsigned>(v));
    if (v < 1000) {
        *out = static_cast<char>('0' + v / 100);
        return appendPair(out + 1, static_cast<unsigned>(v % 100));
    }
    if (v < 10000)
        return appendPair(appendPair(out, static_cast<unsigned>(v / 100)), static_cast<unsigned>(v % 100));
    char tmp[24];
    char* p = tmp + sizeof tmp;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, DigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, DigitPairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    const std::size_t n = static_cast<std::size_t>(tmp + sizeof tmp - p);
    std::memcpy(out, p, n);
    return out + n;
}

char* appendText(char* out, const char* text)
{
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// A float as mantissa * 2^exponent (mantissa < 2^24); false for inf and nan.
struct Binary {
    bool negative;
    bool finite;
    bool nan;
    std::uint32_t mantissa;
    int exponent;
};

TORVAN_INLINE Binary decompose(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    Binary b{};
    b.negative = (bits >> 31) != 0;
    const std::uint32_t field = (bits >> 23) & 0xFFu;
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    b.finite = field != 0xFFu;
    b.nan = !b.finite && fraction != 0;
    if (field == 0) {
        b.mantissa = fraction;
        b.exponent = -149;
    } else {
        b.mantissa = fraction | 0x800000u;
        b.exponent = static_cast<int>(field) - 150;
    }
    return b;
}

char* fallbackFixed(char* out, double value, int precision)
{
    return std::to_chars(out, out + MaxChars, value, std::chars_format::fixed, precision).ptr;
}

char* fallbackSci(char* out, double value)
{
    char* end = std::to_chars(out, out + MaxChars, value, std::chars_format::scientific, 6).ptr;
    for (char* p = out; p != end; ++p)
        if (*p == 'e')
            *p = 'E';
    return end;
}

#ifdef __SIZEOF_INT128__
using u128 = unsigned __int128;

constexpr u128 pow10u128(int n)
{
    u128 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

// 10^0 .. 10^31: 2^24 * 10^31 still fits 128 bits.
constexpr int MaxScale = 31;
struct Pow10Table {
    u128 v[MaxScale + 1];
    constexpr Pow10Table() : v{}
    {
        for (int i = 0; i <= MaxScale; ++i)
            v[i] = pow10u128(i);
    }
};
constexpr Pow10Table Pow10{};
#endif

}  // namespace

char* appendFixed2(char* out, float value)
{
    const Binary b = decompose(value);
    if (!b.finite) {
        // printf pads the four-letter texts to the field width of 4.
        return appendText(out, b.nan ? (b.negative ? "-nan" : " nan") : (b.negative ? "-inf" : " inf"));
    }
    std::uint64_t hundredths = 0;
    const std::uint64_t scaled = static_cast<std::uint64_t>(b.mantissa) * 100u;  // < 2^31
    if (b.exponent >= 0) {
        if (b.exponent > 32)
            return fallbackFixed(out, static_cast<double>(value), 2);
        hundredths = scaled << b.exponent;
    } else {
        const int shift = -b.exponent;
        if (shift < 40) {
            hundredths = scaled >> shift;
            const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            if (rest > half || (rest == half && (hundredths & 1u)))
                ++hundredths;
        }
        // shift >= 40: the value times 100 is below 2^-9, which rounds to zero.
    }
    if constexpr (std::endian::native == std::endian::little) {
        if (hundredths < 1'000'000) {
            // Below 10,000 (nearly every position and count): "dddd.hh" formed in one
            // register and the leading zeros shifted out, without a branch on the
            // sign or the length, which vary from value to value.
            const unsigned whole = static_cast<unsigned>(hundredths / 100);
            const unsigned length = 1u + (whole >= 10) + (whole >= 100) + (whole >= 1000);
            std::uint16_t high2, low2, fraction;
            std::memcpy(&high2, DigitPairs + 2 * (whole / 100), 2);
            std::memcpy(&low2, DigitPairs + 2 * (whole % 100), 2);
            std::memcpy(&fraction, DigitPairs + 2 * (hundredths % 100), 2);
            std::uint64_t text = std::uint64_t{high2} | std::uint64_t{low2} << 16 | std::uint64_t{'.'} << 32 |
                                 std::uint64_t{fraction} << 40;
            text >>= 8 * (4 - length);
            *out = '-';
            out += b.negative;
            std::memcpy(out, &text, 8);
            return out + length + 3;
        }
    }
    if (b.negative)
        *out++ = '-';
    out = appendUnsigned(out, hundredths / 100);
    *out++ = '.';
    return appendPair(out, static_cast<unsigned>(hundredths % 100));
}

char* appendSci6(char* out, float value)
{
    const Binary b = decompose(value);
    if (!b.finite)
        return appendText(out, b.nan ? (b.negative ? "-NAN" : "NAN") : (b.negative ? "-INF" : "INF"));
    if (b.mantissa == 0)
        return appendText(out, b.negative ? "-0.000000E+00" : "0.000000E+00");
#ifdef __SIZEOF_INT128__
    // Seven significant digits: N = round(value * 10^(6 - d)) with d = floor(log10(value)),
    // computed exactly from W = mantissa * 10^(7 - e) / 2^-exponent, where the estimate
    // e is d or d - 1: N is W / 10 or W / 100 rounded, chosen without a branch (which
    // would guess wrong half the time). Values from 1e-24 up to 1e7 (all that
    // positions, deflections and ambient counts take) go this way.
    const int log2v = (31 - std::countl_zero(b.mantissa)) + b.exponent;
    int decimal = (log2v * 78913) >> 18;  // floor(log10(value)) or one less
    const int scale = 7 - decimal;
    if (b.exponent < 0 && b.exponent > -127 && scale >= 0 && scale <= MaxScale) {
        const int shift = -b.exponent;
        const u128 product = static_cast<u128>(b.mantissa) * Pow10.v[scale];
        const std::uint64_t whole = static_cast<std::uint64_t>(product >> shift);  // below 10^9
        const bool inexact = (product & ((u128{1} << shift) - 1)) != 0;
        if (whole >= 10'000'000u) {  // always, with the estimate above
            const bool wide = whole >= 100'000'000u;
            const std::uint64_t q = wide ? whole / 100 : whole / 10;
            const std::uint64_t halfway = wide ? 50 : 5;
            const std::uint64_t m = whole - q * (2 * halfway);
            // Rounded up past the halfway point, and at it to even: as bits, not branches.
            const std::uint64_t up = static_cast<std::uint64_t>(m > halfway) |
                                     (static_cast<std::uint64_t>(m == halfway) &
                                      (static_cast<std::uint64_t>(inexact) | (q & 1u)));
            std::uint64_t digits = q + up;
            decimal += wide;
            if (digits == 10'000'000u) {
                digits = 1'000'000u;
                ++decimal;
            }
            *out = '-';
            out += b.negative;
            out[0] = static_cast<char>('0' + digits / 1'000'000u);
            out[1] = '.';
            const unsigned fraction = static_cast<unsigned>(digits % 1'000'000u);
            appendPair(out + 2, fraction / 10000u);
            appendPair(out + 4, (fraction / 100u) % 100u);
            appendPair(out + 6, fraction % 100u);
            out[8] = 'E';
            out[9] = decimal < 0 ? '-' : '+';
            const unsigned magnitude = static_cast<unsigned>(decimal < 0 ? -decimal : decimal);
            if (magnitude < 100)
                return appendPair(out + 10, magnitude);
            return appendUnsigned(out + 10, magnitude);
        }
    }
#endif
    return fallbackSci(out, static_cast<double>(value));
}

char* appendInt(char* out, long long value)
{
    return std::to_chars(out, out + MaxChars, value).ptr;
}

char* appendWords(char* out, const std::uint16_t* words, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        // All five digits are formed in one register and the leading zeros shifted
        // out, without a branch on the length: the words' lengths vary from value
        // to value, and a mispredicted branch costs more than the digits.
        const unsigned v = words[k];
        const unsigned low = v % 10000;
        const unsigned length = 1u + (v >= 10) + (v >= 100) + (v >= 1000) + (v >= 10000);
        if constexpr (std::endian::native == std::endian::little) {
            std::uint16_t high2, low2;
            std::memcpy(&high2, DigitPairs + 2 * (low / 100), 2);
            std::memcpy(&low2, DigitPairs + 2 * (low % 100), 2);
            std::uint64_t text = (std::uint64_t{'0'} + v / 10000) | std::uint64_t{high2} << 8 | std::uint64_t{low2} << 24;
            text >>= 8 * (5 - length);
            std::memcpy(out, &text, 8);
        } else {
            char digits[10] = {};
            digits[0] = static_cast<char>('0' + v / 10000);
            appendPair(digits + 1, low / 100);
            appendPair(digits + 3, low % 100);
            std::memcpy(out, digits + (5 - length), 5);
        }
        out += length;
        *out++ = ',';
    }
    return count > 0 ? out - 1 : out;
}

std::string fixed(double value, int precision)
{
    // Large doubles need up to 309 integer digits.
    char buffer[400];
    char* end;
    if (std::isnan(value))
        end = appendText(buffer, std::signbit(value) ? "-nan" : "nan");
    else
        end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision).ptr;
    return std::string(buffer, end);
}

std::string sci(double value)
{
    char buffer[MaxChars];
    char* end;
    if (std::isnan(value))
        end = appendText(buffer, std::signbit(value) ? "-NAN" : "NAN");
    else if (std::isinf(value))
        end = appendText(buffer, value < 0 ? "-INF" : "INF");
    else
        end = fallbackSci(buffer, value);
    return std::string(buffer, end);
}

}  // namespace torvan::numfmt
