// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ReadSupport.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/FileKind.h"
#include "files/PathText.h"
#include "processing/LineReader.h"

namespace torvan::files {

InFile::InFile(const std::string& path)
{
    // Opening a pipe would wait for a writer, and a device never ends.
    if (!isRegularFile(fsPath(path)))
        return;
#ifdef _WIN32
    // Paths are UTF-8 text; the wide call opens any name the folder holds.
    file_ = _wfopen(fsPath(path).c_str(), L"rb");
#else
    file_ = std::fopen(path.c_str(), "rb");
#endif
}

InFile::~InFile()
{
    if (file_)
        std::fclose(file_);
}

int readTextLine(std::string& line, std::FILE* file, int capacity)
{
    const int rc = readfile_until_cr(line, file, capacity);
    if (rc == 0 && !line.empty() && line.back() == '\r') {
        const int c = std::getc(file);
        if (c != '\n' && c != EOF)
            std::ungetc(c, file);
    }
    return rc;
}

bool searchKey(std::string& line, std::FILE* file, std::string_view key, bool binary, int capacity)
{
    for (;;) {
        const int rc = binary ? readfile_until_cr(line, file, capacity) : readTextLine(line, file, capacity);
        if (contains(line, key))
            return true;
        if (rc != 0)
            return false;
    }
}

std::string directionFromLine(std::string_view line, DeviceType type)
{
    if (contains(line, "CENTER"))
        return "CENTER in X Dir";
    if (contains(line, "Left"))
        return "Left Side";
    if (contains(line, "Right"))
        return "Right Side";
    return std::string(profileOf(type).fileSide);
}

std::string_view cutAt(std::string_view text, std::string_view stops)
{
    const std::size_t at = text.find_first_of(stops);
    return at == std::string_view::npos ? text : text.substr(0, at);
}

bool textAfter(std::string_view text, char ch, std::string_view& out)
{
    const std::size_t at = text.find(ch);
    if (at == std::string_view::npos)
        return false;
    out = text.substr(at + 1);
    return true;
}

std::string_view leadingDigits(std::string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    return text.substr(0, n);
}

int triggerModeIn(std::string_view text)
{
    static constexpr std::string_view modes[] = {"Trigger:0", "Trigger:1", "Trigger:2", "Trigger:3"};
    for (int m = 0; m < 4; ++m)
        if (contains(text, modes[m]))
            return m;
    return 9;
}

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

double leadingDouble(std::string_view text)
{
    std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

long leadingLong(std::string_view text)
{
    std::string copy(text);
    return std::strtol(copy.c_str(), nullptr, 10);
}

// --- NumberScanner --------------------------------------------------------

namespace {
// Longest number token taken whole; anything longer is not read as a number.
constexpr std::size_t TokenWindow = 4096;
}  // namespace

namespace {
// A chunk no larger than what is left of the file (and never below four token
// windows): a small file is not read through a megabyte set aside for it.
std::size_t chunkFor(std::FILE* file, std::size_t chunkBytes)
{
    const std::uint64_t left = bytesLeft(file);
    std::size_t size = chunkBytes;
    if (left < chunkBytes)
        size = static_cast<std::size_t>(left) + 1;
    return std::max(size, 4 * TokenWindow);
}
}  // namespace

NumberScanner::NumberScanner(std::FILE* file, std::size_t chunkBytes)
    : file_(file), buffer_(chunkFor(file, chunkBytes))
{
}

void NumberScanner::refill()
{
    if (eof_)
        return;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ < buffer_.size() && !eof_) {
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        end_ += got;
        if (got == 0)
            eof_ = true;
    }
}

// Skips white space and makes sure a whole token lies in the buffer.
bool NumberScanner::prepareToken()
{
    for (;;) {
        if (end_ - begin_ < TokenWindow)
            refill();
        while (begin_ < end_ && isSpace(buffer_[begin_]))
            ++begin_;
        if (begin_ < end_) {
            if (end_ - begin_ < TokenWindow && !eof_)
                continue;
            return true;
        }
        if (eof_)
            return false;
    }
}

namespace {
constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr std::uint64_t ExactInDouble = std::uint64_t{1} << 53;
inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
}  // namespace

const char* parsePlainDecimal(const char* p, const char* last, float& out)
{
    const bool negative = p < last && *p == '-';
    if (negative)
        ++p;
    std::uint64_t m = 0;
    int significant = 0;
    int fraction = 0;
    bool anyDigit = false;
    for (; p < last && isDigit(*p); ++p) {
        m = m * 10 + static_cast<unsigned>(*p - '0');
        anyDigit = true;
        if (m != 0 && ++significant > 15)
            return nullptr;
    }
    if (p < last && *p == '.') {
        for (++p; p < last && isDigit(*p); ++p) {
            m = m * 10 + static_cast<unsigned>(*p - '0');
            anyDigit = true;
            ++fraction;
            if (m != 0 && ++significant > 15)
                return nullptr;
        }
    }
    if (!anyDigit)
        return nullptr;
    int exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool minus = q < last && *q == '-';
        if (q < last && (*q == '-' || *q == '+'))
            ++q;
        if (q >= last || !isDigit(*q))
            return nullptr;  // "1.5e" and the like: left to the general reader
        for (; q < last && isDigit(*q); ++q)
            if (exponent < 10000)
                exponent = exponent * 10 + (*q - '0');
        if (minus)
            exponent = -exponent;
        p = q;
    }
    // value = m / 10^scale. With m below 2^53 and at most 8 decimals the double
    // quotient is never close enough to a float rounding boundary for the second
    // rounding (to float) to differ from rounding the decimal directly; a whole
    // number below 2^53 is exact in double.
    const int scale = fraction - exponent;
    double v;
    if (scale >= 0 && scale <= 8) {
        v = static_cast<double>(m) / PowersOfTen[scale];
    } else if (scale < 0 && scale >= -15) {
        std::uint64_t power = 1;
        for (int i = 0; i < -scale; ++i)
            power *= 10;
        if (m > ExactInDouble / power)
            return nullptr;
        v = static_cast<double>(m * power);
    } else {
        return nullptr;
    }
    out = static_cast<float>(negative ? -v : v);
    return p;
}

bool NumberScanner::nextFloat(float& value)
{
    if (!prepareToken())
        return false;
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + end_;
    const char* start = first;
    // scanf takes a leading plus sign; from_chars does not.
    if (*first == '+' && first + 1 < last && first[1] != '-' && first[1] != '+')
        ++first;
    // The values the program writes take the exact fast path; the rest from_chars.
    if (const char* end = parsePlainDecimal(first, last, value)) {
        if (end == last)
            return false;  // longer than the window, or cut off by the end of the file
        begin_ += static_cast<std::size_t>(end - start);
        if (begin_ < end_ && buffer_[begin_] == ',')
            ++begin_;
        return true;
    }
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Overflow and underflow give what scanf stores (inf, zero or a denormal).
        std::string token(first, ptr);
        value = std::strtof(token.c_str(), nullptr);
    } else if (ec != std::errc()) {
        return false;
    }
    if (ptr == last)
        return false;  // longer than the window, or cut off by the end of the file
    begin_ += static_cast<std::size_t>(ptr - start);
    if (begin_ < end_ && buffer_[begin_] == ',')
        ++begin_;
    return true;
}

bool NumberScanner::nextLong(long& value)
{
    if (!prepareToken())
        return false;
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + end_;
    const char* start = first;
    if (*first == '+' && first + 1 < last && first[1] >= '0' && first[1] <= '9')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc())
        return false;
    if (ptr == last)
        return false;
    begin_ += static_cast<std::size_t>(ptr - start);
    if (begin_ < end_ && buffer_[begin_] == ',')
        ++begin_;
    return true;
}

std::uint64_t bytesLeft(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

}  // namespace torvan::files
