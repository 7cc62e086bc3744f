// SPDX-License-Identifier: GPL-3.0-or-later
// The readers' number scanner reads what repeated fscanf("%f,") calls read, and
// their line reading treats CR, LF and CR LF alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ReadTestSupport.h"
#include "files/ReadSupport.h"

using namespace torvan;
using namespace torvan::files;
using torvan::testing::TempDir;
using torvan::testing::writeBytes;

namespace {

// Compares the scanner and the fast decimal parser with the C library, and checks how text lines
// are split. byFscanf and byScanner read the same file until the first value that cannot be taken,
// so a test can compare two whole vectors. The parser is called directly on generated text, with
// strtof as the reference, and may decline a text by returning null. The remaining tests fix the
// scanner's behaviour at the end of the file and at buffer borders, where it cannot simply see the
// whole number.
std::vector<float> byFscanf(const std::string& path)
{
    std::vector<float> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    float v;
    // A missing comma does not fail the call that read the value, only the next one. With
    // "3.5abc,4" the first call returns 1 with 3.5, and the second stops at "abc".
    while (std::fscanf(f, "%f,", &v) == 1)
        out.push_back(v);
    std::fclose(f);
    return out;
}

// The chunk argument sets how much the scanner buffers, so one text can be read in one piece or
// across many refills. The handle belongs to this function and is closed while the scanner still
// exists, so the scanner's destructor must not use it.
std::vector<float> byScanner(const std::string& path, std::size_t chunk)
{
    std::vector<float> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    NumberScanner scan(f, chunk);
    float v;
    while (scan.nextFloat(v))
        out.push_back(v);
    std::fclose(f);
    return out;
}

// Comparing bytes tells -0.0 from 0.0, which == treats as equal, and shows a difference in the
// last bit. Two NaNs may differ in their bits, so a caller that can meet them has to test for NaN
// separately.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(NumberScanner, ReadsWhatFscanfReads)
{
    const char* cases[] = {
        "-10.00,1.50,\r-9.90,2.25,\r",
        "1,2,3\r\n4 , 5",                       // blanks before a comma end the values
        "  +1.5,-0.00,0.5e3,1E-2,.5,7.,\n\n8",
        " inf,-inf, nan,12.5,",                 // printf's padded texts of the special values
        "1e40,-1e40,1e-50,3.4028235e38,",      // overflow and underflow as strtof gives them
        "1.25,,2",                              // an empty field ends the values
        "3.5abc,4",                             // so does a word
        "0.1,0.2,0.3,123456.789,-98765.4321,1.17549435e-38,",
    };
    TempDir dir;
    for (const char* text : cases) {
        const std::string path = dir.file("n.txt");
        // Without the closing CR, fscanf would take the final 8 of the third text but the scanner
        // would not, because it drops a number that touches the end of the file.
        writeBytes(path, std::string(text) + "\r");  // the program's files end their values
        const auto expected = byFscanf(path);
        const auto got = byScanner(path, 1 << 20);
        // Equal sizes must be established first, as the loop indexes both vectors with one
        // counter.
        ASSERT_EQ(got.size(), expected.size()) << text;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(sameBits(got[i], expected[i]) || (std::isnan(got[i]) && std::isnan(expected[i])))
                << text << " value " << i << ": " << got[i] << " vs " << expected[i];
    }
}

TEST(NumberScanner, FastDecimalsRoundExactlyAsStrtof)
{
    // Random decimals of the shapes the writers produce and decimals close to the
    // points halfway between two floats, where a second rounding would show.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // The fixed seed makes a failure repeat on each run. The state must not start at zero, because
    // shifts and exclusive-ors of zero stay zero.
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    char text[64];
    int taken = 0;
    for (int n = 0; n < 400000; ++n) {
        const std::uint64_t r = next();
        // Remainders 2 and 3 both go to the last branch, so about half of the texts lie near a
        // midpoint.
        const int shape = static_cast<int>(r % 4);
        if (shape == 0) {  // "%.Nf" of a random value
            // The numerator is a whole number from -1e9 to 1e9. For example, 234567890 divided by
            // 10^3 is 234567.89, which one decimal prints as "234567.9".
            const double v = (static_cast<double>(next() % 2000000001) - 1e9) / std::pow(10.0, static_cast<double>(next() % 10));
            std::snprintf(text, sizeof text, "%.*f", static_cast<int>(next() % 9), v);
        } else if (shape == 1) {  // "%E" of a random float
            float f;
            const std::uint32_t bits = static_cast<std::uint32_t>(next());
            std::memcpy(&f, &bits, 4);
            // Random bits also form infinities and NaNs, which have no decimal digits to parse.
            if (!std::isfinite(f))
                continue;
            std::snprintf(text, sizeof text, "%.*E", static_cast<int>(next() % 8), static_cast<double>(f));
        } else {  // near a float midpoint, with 0..8 decimals
            float f = static_cast<float>((static_cast<double>(next() % 2000000001) - 1e9) / std::pow(10.0, static_cast<double>(next() % 7)));
            // The sum of two neighbouring floats is exact in double, so mid is their true
            // midpoint. For f = 1 it is about 1.0000000596; eight decimals print "1.00000006",
            // just above it, so the right result is the upper neighbour.
            const double mid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, INFINITY))) / 2;
            std::snprintf(text, sizeof text, "%.*f", static_cast<int>(next() % 9), mid);
        }
        const std::size_t len = std::strlen(text);
        float fast = 0;
        const char* end = parsePlainDecimal(text, text + len, fast);
        if (!end)
            continue;  // left to from_chars
        ++taken;
        // Once the parser accepts a text it must consume all of it; stopping early would leave
        // digits to be read as another value.
        ASSERT_EQ(end, text + len) << text;
        const float reference = std::strtof(text, nullptr);
        ASSERT_TRUE(sameBits(fast, reference)) << text << ": " << fast << " vs " << reference;
    }
    // More than half of the texts must take the fast path, otherwise the loop would also pass with
    // a parser that declined everything.
    EXPECT_GT(taken, 200000);
    // "%E" of what the ISO MME writer writes: positions, deflections and counts.
    for (int n = 0; n < 200000; ++n) {
        const float f = static_cast<float>((static_cast<double>(next() % 2000000001) - 1e9) /
                                           std::pow(10.0, static_cast<double>(next() % 12)));
        std::snprintf(text, sizeof text, "%E", static_cast<double>(f));
        const std::size_t len = std::strlen(text);
        float fast = 0;
        const char* end = parsePlainDecimal(text, text + len, fast);
        // Declining is allowed here and is not counted, but a partial parse is a failure.
        ASSERT_TRUE(end == nullptr || end == text + len) << text;
        if (end) {
            ASSERT_TRUE(sameBits(fast, std::strtof(text, nullptr))) << text;
        }
    }
}

TEST(NumberScanner, NumberCutOffByTheEndOfTheFileIsNotTaken)
{
    TempDir dir;
    const std::string path = dir.file("cut.csv");
    writeBytes(path, "1.25,2.5,12.3");  // "12.34," cut after "12.3"
    // 12.3 is a valid number, yet with no character after it the scanner cannot know whether it is
    // complete, so it is dropped.
    EXPECT_EQ(byScanner(path, 1 << 20), (std::vector<float>{1.25f, 2.5f}));
    writeBytes(path, "7,8");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    NumberScanner scan(f);
    long v;
    // The same rule holds for integers: 7 is followed by a comma and is taken, while 8 touches the
    // end of the file and is not.
    EXPECT_TRUE(scan.nextLong(v));
    EXPECT_FALSE(scan.nextLong(v));
    std::fclose(f);
}

TEST(NumberScanner, ValuesAcrossChunkBordersAreWhole)
{
    // Many values with a small buffer: every refill splits some number.
    std::string text;
    // A comma follows each value, including the last, so the end-of-file rule drops none. The text
    // comes to roughly 240,000 characters, many times the chunk of 16384.
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i * 0.37 - 1234.5) + (i % 7 == 0 ? ",\r\n" : ",");
    TempDir dir;
    const std::string path = dir.file("many.csv");
    writeBytes(path, text);
    EXPECT_EQ(byScanner(path, 16384), byFscanf(path));
}

TEST(NumberScanner, IntegersAsFscanfDecimal)
{
    TempDir dir;
    const std::string path = dir.file("w.txt");
    writeBytes(path, "10,65535,0\r\n+7 ,x");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    NumberScanner scan(f);
    std::vector<long> got;
    long v;
    // A leading plus is accepted. The blank after 7 stops the comma from being consumed, so the
    // next call meets the comma and fails before reaching x.
    while (scan.nextLong(v))
        got.push_back(v);
    std::fclose(f);
    EXPECT_EQ(got, (std::vector<long>{10, 65535, 0, 7}));
}

TEST(ReadTextLine, CrLfAndCrAndLfEndOneLineEach)
{
    TempDir dir;
    const std::string path = dir.file("l.txt");
    writeBytes(path, "one\r\ntwo\rthree\nfour");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string line;
    std::vector<std::string> lines;
    int rc = 0;
    while (rc == 0) {
        rc = readTextLine(line, f);
        // The line is stored before rc is tested again, so "four", which has no line ending and
        // comes with a nonzero rc, is kept. In the result, CR LF leaves only its CR on the line.
        lines.push_back(line);
    }
    std::fclose(f);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\r", "two\r", "three\n", "four"}));
}

TEST(ReadTextLine, KeySearchEndsAtTheEndOfTheFile)
{
    TempDir dir;
    const std::string path = dir.file("k.txt");
    writeBytes(path, "a\r\nb,key\r\nc");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string line;
    EXPECT_TRUE(searchKey(line, f, "key", true));
    EXPECT_EQ(line, "b,key\r");
    // The search goes on after the line found before, so only "c" is left and the end of the file
    // must give false.
    EXPECT_FALSE(searchKey(line, f, "key", true));
    std::fclose(f);
}
