// SPDX-License-Identifier: GPL-3.0-or-later
// The formatter must give exactly the bytes printf gives, for every float.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "files/NumberFormat.h"

using namespace torvan;

namespace {

// Gives the reference text. The buffer has room for the longest case: the largest double takes 309
// digits before the point under "%f".
std::string printfText(const char* format, double v)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, v);
#ifdef _WIN32
    // Windows' C library drops a NaN's sign, which the files keep on every
    // machine: the reference there is the text the C library of Linux prints.
    if (std::isnan(v) && std::signbit(v) && buffer[0] != '-') {
        // The sign replaces the last padding blank if there is one, so the width stays the same: "
        // nan" becomes "-nan". Without padding it goes in front, and "NAN" becomes "-NAN".
        std::string text = buffer;
        const std::size_t at = text.find_first_not_of(' ');
        return (at == 0 ? "-" + text : text.substr(0, at - 1) + "-" + text.substr(at));
    }
#endif
    return buffer;
}

// The formatter returns a pointer just past the last character it wrote. The string is built from
// that range, so no terminating null is needed.
std::string fixed2(float v)
{
    char buffer[numfmt::MaxChars];
    return std::string(buffer, numfmt::appendFixed2(buffer, v));
}

std::string sci6(float v)
{
    char buffer[numfmt::MaxChars];
    return std::string(buffer, numfmt::appendSci6(buffer, v));
}

// The ASSERTs leave only this helper, so a loop that calls it goes on with the next value. The bit
// pattern is printed because a decimal text may not identify the float that failed.
void expectBoth(float v)
{
    ASSERT_EQ(fixed2(v), printfText("%4.2f", v)) << "bits " << std::bit_cast<std::uint32_t>(v);
    ASSERT_EQ(sci6(v), printfText("%E", v)) << "bits " << std::bit_cast<std::uint32_t>(v);
}

}  // namespace

TEST(NumberFormat, KnownTexts)
{
    struct Case {
        float value;
        const char* fixed2;
        const char* sci6;
    };
    // 1048576.5 needs eight digits and is exactly halfway, so seven digits round to the even
    // 1.048576, while 1048577.5 goes up to 1.048578. The lower-case texts are padded to the width
    // of four in "%4.2f", which is why " inf" starts with a blank.
    const Case cases[] = {
        {-10.0f, "-10.00", "-1.000000E+01"},
        {0.5f, "0.50", "5.000000E-01"},
        {12.345f, "12.35", "1.234500E+01"},
        {0.125f, "0.12", "1.250000E-01"},  // exact tie: to even
        {0.375f, "0.38", "3.750000E-01"},
        {-0.001f, "-0.00", "-1.000000E-03"},
        {-0.0f, "-0.00", "-0.000000E+00"},
        {0.0f, "0.00", "0.000000E+00"},
        {1048576.5f, "1048576.50", "1.048576E+06"},  // exact tie at seven digits
        {1048577.5f, "1048577.50", "1.048578E+06"},
        {std::numeric_limits<float>::infinity(), " inf", "INF"},
        {-std::numeric_limits<float>::infinity(), "-inf", "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), " nan", "NAN"},
        {-std::numeric_limits<float>::quiet_NaN(), "-nan", "-NAN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixed2(c.value), c.fixed2);
        EXPECT_EQ(sci6(c.value), c.sci6);
        // The table is checked against printf as well, so an error in the table itself cannot pass
        // unnoticed.
        EXPECT_EQ(fixed2(c.value), printfText("%4.2f", c.value));
        EXPECT_EQ(sci6(c.value), printfText("%E", c.value));
    }
}

TEST(NumberFormat, ExactTiesRoundLikePrintf)
{
    // Dyadic values whose decimal expansion ends exactly on a 5 one place past
    // the last printed digit: x.125 / x.375 / x.625 / x.875 for two decimals,
    // and eight-digit values ending in 5 for seven significant digits.
    for (int i = -40000; i <= 40000; ++i)
    {
        // Positive numbers end in .125 or .375 here. Negative ones give the other two endings: -3
        // + 0.125 is -2.875 and -4 + 0.375 is -3.625.
        expectBoth(static_cast<float>(i) + (i % 2 ? 0.125f : 0.375f));
        expectBoth(static_cast<float>(i) * 0.125f);
    }
    std::mt19937 rng(7);
    for (int k = 0; k < 20000; ++k) {
        // The ranges keep each sum exact in a float, so the ties are real. 1000000.5, 100000.25
        // and 10000.125 all have eight significant digits ending in 5, one more than "%E" prints.
        expectBoth(static_cast<float>(std::uniform_int_distribution<int>(1'000'000, 8'388'607)(rng)) + 0.5f);
        expectBoth(static_cast<float>(std::uniform_int_distribution<int>(100'000, 999'999)(rng)) + 0.25f);
        expectBoth(-(static_cast<float>(std::uniform_int_distribution<int>(10'000, 99'999)(rng)) + 0.125f));
        expectBoth(std::ldexp(static_cast<float>(std::uniform_int_distribution<int>(1, 1 << 24)(rng)),
                              std::uniform_int_distribution<int>(-40, 10)(rng)));
    }
}

TEST(NumberFormat, RandomFloatsMatchPrintf)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    // Random bit patterns also reach infinities, NaNs and subnormal numbers, which a distribution
    // over values would hardly ever give.
    for (int k = 0; k < 300000; ++k)
        expectBoth(std::bit_cast<float>(anyBits(rng)));
    std::uniform_real_distribution<float> mm(-300.0f, 300.0f);
    std::uniform_real_distribution<float> small(-0.02f, 0.02f);
    for (int k = 0; k < 300000; ++k) {
        expectBoth(mm(rng));
        expectBoth(small(rng));
    }
    // Edges of the integer paths.
    for (float v : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min(), 9999999.0f, 9999999.5f, 10000000.0f,
                    1e-25f, 1e-26f, 0.005f, 0.015f, 4294967296.0f, 1.8446744e19f, 3.6893488e19f})
    {
        // The list includes the smallest and largest magnitudes, the step from seven to eight
        // digits before the point, and powers of two at 32, 64 and 65 bits, where an integer type
        // runs out of room.
        expectBoth(v);
        expectBoth(-v);
    }
}

TEST(NumberFormat, DoubleAndIntegerTexts)
{
    // Milliseconds divided by 1000, with six decimals unless another count is given; the ISO
    // channel header uses these same forms for its interval and start time.
    EXPECT_EQ(numfmt::fixed(0.1 / 1000), "0.000100");
    EXPECT_EQ(numfmt::fixed(0.05 / 1000), "0.000050");
    EXPECT_EQ(numfmt::fixed(-10.0f / 1000, 4), "-0.0100");
    EXPECT_EQ(numfmt::fixed(-57.3), "-57.300000");
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<std::uint64_t> anyBits;
    for (int k = 0; k < 100000; ++k) {
        const double v = std::bit_cast<double>(anyBits(rng));
        ASSERT_EQ(numfmt::fixed(v), printfText("%f", v));
        ASSERT_EQ(numfmt::fixed(v, 4), printfText("%.4f", v));
        ASSERT_EQ(numfmt::sci(v), printfText("%E", v));
    }
    // Most of these lie at or near half of the last printed place, where the result depends on the
    // exact binary value. 1e300 covers a text of more than 300 characters.
    for (double v : {0.125, 0.0000005, 0.00000025, 2.5e-5, -0.00005, 1e300})
    {
        EXPECT_EQ(numfmt::fixed(v), printfText("%f", v));
        EXPECT_EQ(numfmt::fixed(v, 4), printfText("%.4f", v));
    }
    char buffer[numfmt::MaxChars];
    // The lowest 32-bit value has no positive counterpart in 32 bits, so a formatter that negated
    // it in that width would overflow.
    EXPECT_EQ(std::string(buffer, numfmt::appendInt(buffer, -2147483648LL)), "-2147483648");
}

TEST(NumberFormat, WordLinesMatchPrintfForEveryWord)
{
    std::vector<std::uint16_t> words(65536);
    std::string expected;
    for (std::size_t v = 0; v < words.size(); ++v) {
        words[v] = static_cast<std::uint16_t>(v);
        expected += printfText("%.0f", static_cast<double>(v)) + (v + 1 < words.size() ? "," : "");
    }
    // A word takes at most five digits and a comma, hence six characters each. The buffer starts
    // full of '#', so a position that was skipped would show in the comparison.
    std::string text(words.size() * 6 + 2, '#');
    text.resize(static_cast<std::size_t>(numfmt::appendWords(text.data(), words.data(), words.size()) - text.data()));
    EXPECT_EQ(text, expected);
    // A line of one word has no comma.
    char one[8];
    EXPECT_EQ(std::string(one, numfmt::appendWords(one, &words[65535], 1)), "65535");
}
