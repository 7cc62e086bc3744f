// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers the file readers share: line reading, the small text cuts the header
// parsers use and a fast number scanner.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/Text.h"
#include "processing/DataSet.h"

namespace torvan::files {

// Buffer sizes of the readers' header lines (terminator included).
inline constexpr int LineBuffer = 1023;
inline constexpr int CsvHeaderBuffer = 3999;
inline constexpr std::size_t MaxCodeLength = 24;

// A file opened for reading, closed when it goes out of scope. Only a regular
// file is opened: a folder, a device or a pipe is not.
class InFile {
public:
    explicit InFile(const std::string& path);
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;
    explicit operator bool() const { return file_ != nullptr; }
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_ = nullptr;
};

// One line as a text-mode stream gives it: a CR LF pair ends one line (the LF is
// consumed with it), as do a lone CR or LF. Returns the line reader's result.
int readTextLine(std::string& line, std::FILE* file, int capacity = LineBuffer);

// Reads lines (as readTextLine, or raw CR/LF lines when binary) until one contains
// key; false at the end of the file.
bool searchKey(std::string& line, std::FILE* file, std::string_view key, bool binary = false,
               int capacity = LineBuffer);

// The mounting side named in a DIAdem header or ISO transducer line ("CENTER",
// "Left", "Right"); without one, the type's own default.
std::string directionFromLine(std::string_view line, DeviceType type);

// The text up to (not including) the first of the given characters.
std::string_view cutAt(std::string_view text, std::string_view stops);
// Text without its line end (CR, LF).
inline std::string_view withoutLineEnd(std::string_view text) { return cutAt(text, "\r\n"); }
// The text after the first occurrence of ch; std::string_view::npos-safe (empty optional is "absent").
bool textAfter(std::string_view text, char ch, std::string_view& out);
// The leading decimal digits of text.
std::string_view leadingDigits(std::string_view text);
// Trigger mode named in text: 0..3 for "Trigger:0" .. "Trigger:3" (tested in that order), else 9.
int triggerModeIn(std::string_view text);
// Number at the start of text as atof / atoi read it (leading blanks skipped; 0 when none).
double leadingDouble(std::string_view text);
long leadingLong(std::string_view text);

// Reads numbers the way repeated fscanf("%f,") / fscanf("%d,") calls do: white space
// is skipped, a number is read, one comma after it is taken when present. Scans the
// file from its current position through a large buffer, so the cost per value stays
// flat however large the file is. A number that runs into the end of the file is not
// taken: every file the program writes ends its values with a separator or a line
// end, so such a number was cut off (a copy that stopped) and may be wrong.
class NumberScanner {
public:
    explicit NumberScanner(std::FILE* file, std::size_t chunkBytes = 1 << 20);
    // Next number as float; false when the next item is not a number or at the end.
    bool nextFloat(float& value);
    // Next integer; false when the next item is not an integer or at the end.
    bool nextLong(long& value);

private:
    bool prepareToken();
    void refill();

    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

// The float a plain decimal ("-12.34", "0.000100", "1.234500E+01") stands for,
// rounded exactly as strtof / from_chars round it, for numbers of at most 15
// significant digits and at most 8 decimals (after the exponent); returns the end of
// the number, or nullptr when the text is of another kind (then from_chars decides).
const char* parsePlainDecimal(const char* first, const char* last, float& value);

// Bytes left in the file from its current position (0 when unknown).
std::uint64_t bytesLeft(std::FILE* file);

}  // namespace torvan::files
