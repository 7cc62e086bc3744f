// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An ISO 13499 channel code: 16 characters of named parts, e.g. "D0RIBS04OUPEDSX0"
//   0 test object, 1 position, 2-5 main location, 6-7, 8-9, 10-11 fine locations
//   1 to 3 (fine location 3 holds the dummy letters), 12-13 physical dimension,
//   14 direction, 15 filter class.
// A code read from a file is kept as it stands, whatever its length: a part a
// short code does not reach reads as empty (a character as blank), and setting
// a part of it first completes it with blanks to 16 characters.
//
// The LED table shows the same parts spaced out by single blanks, 25
// characters: "D 0 RIBS 04 OU PE DS X/Y " (LedCodeCell).

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace torvan {

class ChannelCode {
public:
    static constexpr std::size_t Length = 16;
    // Where each part starts.
    static constexpr std::size_t TestObjectAt = 0;
    static constexpr std::size_t PositionAt = 1;
    static constexpr std::size_t MainLocationAt = 2;
    static constexpr std::size_t FineLocation1At = 6;
    static constexpr std::size_t FineLocation2At = 8;
    static constexpr std::size_t FineLocation3At = 10;
    static constexpr std::size_t PhysicalDimensionAt = 12;
    static constexpr std::size_t DirectionAt = 14;
    static constexpr std::size_t FilterClassAt = 15;

    ChannelCode() = default;
    // A code is its text: any text is taken as it stands.
    ChannelCode(std::string text) : text_(std::move(text)) {}
    ChannelCode(const char* text) : text_(text) {}
    ChannelCode(std::string_view text) : text_(text) {}

    // The code of an ambient-light sensor: `prefix` (test object and position),
    // "SENS", the sensor's fine locations 1 and 2, "99PO00".
    static ChannelCode ambient(std::string_view prefix, std::string_view fine1, std::string_view fine2);

    const std::string& text() const { return text_; }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    void clear() { text_.clear(); }
    // All 16 characters are there.
    bool complete() const { return text_.size() >= Length; }

    char testObject() const { return at(TestObjectAt); }
    char position() const { return at(PositionAt); }
    // Test object and position, as far as the code has them.
    std::string_view prefix() const { return std::string_view(text_).substr(0, std::min<std::size_t>(2, text_.size())); }
    std::string_view mainLocation() const { return part(MainLocationAt, 4); }
    std::string_view fineLocation1() const { return part(FineLocation1At, 2); }
    std::string_view fineLocation2() const { return part(FineLocation2At, 2); }
    std::string_view fineLocation3() const { return part(FineLocation3At, 2); }
    std::string_view physicalDimension() const { return part(PhysicalDimensionAt, 2); }
    char direction() const { return at(DirectionAt); }
    char filterLetter() const { return at(FilterClassAt); }

    void setTestObject(char c) { set(TestObjectAt, c); }
    void setPosition(char c) { set(PositionAt, c); }
    void setDirection(char c) { set(DirectionAt, c); }
    void setFilterLetter(char c) { set(FilterClassAt, c); }
    void setFineLocation1(std::string_view two) { set(FineLocation1At, two); }
    void setFineLocation2(std::string_view two) { set(FineLocation2At, two); }
    void setFineLocation3(std::string_view two) { set(FineLocation3At, two); }
    ChannelCode withDirection(char c) const
    {
        ChannelCode code = *this;
        code.setDirection(c);
        return code;
    }

    // Kinds of channel, by what the code holds anywhere: an ambient-light sensor
    // ("SENS"), a length change ("DSL").
    bool isAmbient() const { return text_.find("SENS") != std::string::npos; }
    bool isLengthChange() const { return text_.find("DSL") != std::string::npos; }

    friend bool operator==(const ChannelCode&, const ChannelCode&) = default;
    friend std::ostream& operator<<(std::ostream& os, const ChannelCode& code) { return os << code.text_; }

private:
    char at(std::size_t i) const { return i < text_.size() ? text_[i] : ' '; }
    std::string_view part(std::size_t from, std::size_t n) const
    {
        return text_.size() < from + n ? std::string_view() : std::string_view(text_).substr(from, n);
    }
    void completeToLength()
    {
        if (text_.size() < Length)
            text_.resize(Length, ' ');
    }
    void set(std::size_t i, char c)
    {
        completeToLength();
        text_[i] = c;
    }
    void set(std::size_t i, std::string_view two)
    {
        completeToLength();
        for (std::size_t k = 0; k < 2; ++k)
            text_[i + k] = k < two.size() ? two[k] : ' ';
    }

    std::string text_;
};

// The LED table's spaced-out form of an LED's code.
namespace LedCodeCell {
inline constexpr std::size_t Length = 25;
// Where each part of the code stands in the cell.
inline constexpr std::size_t TestObjectAt = 0;
inline constexpr std::size_t PositionAt = 2;
inline constexpr std::size_t MainLocationAt = 4;
inline constexpr std::size_t FineLocation1At = 9;
inline constexpr std::size_t FineLocation2At = 12;
inline constexpr std::size_t FineLocation3At = 15;
inline constexpr std::size_t PhysicalDimensionAt = 18;
inline constexpr std::size_t AxesAt = 21;

// The code of one axis of the LED: the cell's parts (a shorter cell completed
// with blanks), `direction` and filter class '0'.
ChannelCode channelCode(std::string_view cell, char direction);
// The cell with its test object or position character replaced (a short cell
// is first completed with blanks).
void setTestObject(std::string& cell, char testObject);
void setPosition(std::string& cell, char position);
}  // namespace LedCodeCell

}  // namespace torvan
