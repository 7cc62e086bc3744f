// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Number texts that must match the C library's printf byte for byte ("%4.2f",
// "%E", "%f", "%.4f", "%d") as the data files have always been written, but
// several times faster than printf: values go through exact integer arithmetic
// where that is possible and std::to_chars (also exact) elsewhere. Rounding is
// of the exact binary value, halfway cases to even, as printf does it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace torvan::numfmt {

// Room one appended value may need (the widest is "%4.2f" of the largest float).
inline constexpr std::size_t MaxChars = 64;

// "%4.2f" of a float (promoted to double, as printf sees it): "-10.00", "0.50",
// " inf", "-inf", " nan". Writes at most MaxChars characters at `out` and
// returns the end of the text.
char* appendFixed2(char* out, float value);

// "%E" of a float: "1.234500E+01", "-0.000000E+00", "INF", "-NAN".
char* appendSci6(char* out, float value);

// "%d".
char* appendInt(char* out, long long value);

// `count` (at least 1) 16-bit words as "%d" texts separated by commas, with
// nothing after the last: one line of raw words. Needs room for 6 characters a
// word and 2 more at `out`; returns the end of the text.
char* appendWords(char* out, const std::uint16_t* words, std::size_t count);

// "%.<precision>f" of a double ("%f" is precision 6): "0.000100", "-0.0100", "inf".
std::string fixed(double value, int precision = 6);
// "%E" of a double.
std::string sci(double value);

}  // namespace torvan::numfmt
