// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Frame.h"

#include <charconv>
#include <limits>

namespace torvan {

// The sum runs over `body` exactly as passed, so its closing '#' must already be there. At most
// three digits result (0 to 255), and to_chars writes no terminating zero, hence the append up to
// r.ptr.
std::string appendChecksum(std::string_view body)
{
    std::string out(body);
    char digits[8];
    const auto r = std::to_chars(digits, digits + sizeof digits, frameChecksum(body));
    out.append(digits, r.ptr);
    out += "\r\n";
    return out;
}

std::string formatCommand(std::string_view name, std::initializer_list<long long> args)
{
    std::string body(name);
    body += '#';
    for (long long a : args) {
        // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out
        // of room here.
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, a);
        body.append(digits, r.ptr);
        body += '#';
    }
    return appendChecksum(body);
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One part of a reply: the characters from `from` up to the next '#' or the end.
struct Part {
    // A view into the reply, valid only while the reply's own buffer is.
    std::string_view text;
    bool endedAtHash = false;
    std::size_t hashIndex = 0;  // index of the '#' that ended it
};

// `from` may equal reply.size(), as after a '#' that ends the reply; the part is then empty.
Part takePart(std::string_view reply, std::size_t from)
{
    Part p;
    const std::size_t end = reply.find('#', from);
    if (end == std::string_view::npos) {
        p.text = reply.substr(from);
    } else {
        p.text = reply.substr(from, end - from);
        p.endedAtHash = true;
        p.hashIndex = end;
    }
    return p;
}

}  // namespace

// The checksum is the last part that isn't empty, so it is found only after splitting. "S#2#203"
// gives "2" and "203"; the bytes of "S#2#" add up to 83 + 35 + 50 + 35 = 203, so it passes. A
// refusal after the split can leave text in the fields: test the result before using them.
int Parser(std::string_view expectedName, std::string_view reply, std::string& firstField,
           std::string& secondField)
{
    firstField.clear();
    secondField.clear();

    const std::size_t nameEnd = reply.find('#');
    if (nameEnd == std::string_view::npos || nameEnd > frame::MaxName)
        return -1;
    if (reply.substr(0, nameEnd) != expectedName)
        return -1;

    const Part first = takePart(reply, nameEnd + 1);
    if (first.text.size() > frame::MaxField)
        return -1;
    firstField.assign(first.text);

    // The checksum text and the '#' just before it.
    std::string_view checksumText;
    std::size_t sumThrough = nameEnd;

    Part second;
    if (first.endedAtHash) {
        second = takePart(reply, first.hashIndex + 1);
        if (second.text.size() > frame::MaxField) {
            firstField.clear();
            return -1;
        }
        secondField.assign(second.text);
        if (second.endedAtHash) {
            const Part third = takePart(reply, second.hashIndex + 1);
            if (third.endedAtHash)
                return -1;  // a third data field: not a reply of this protocol
            checksumText = third.text;
            sumThrough = second.hashIndex;
        }
    }
    // No third part, or an empty one: the checksum is the last field filled, and the sum must stop
    // at the '#' before it. "NAME#A#K#" thus reads like "NAME#A#K".
    if (checksumText.empty()) {
        if (!secondField.empty()) {
            checksumText = secondField;
            sumThrough = first.hashIndex;
        } else {
            checksumText = firstField;
            sumThrough = nameEnd;
        }
    }
    // The limit counts a trailing CR LF too, which decimalValue then trims.
    if (checksumText.size() > frame::MaxChecksumText)
        return -1;
    const std::optional<int> expected = decimalValue(checksumText);
    if (!expected)
        return -1;
    return *expected == frameChecksum(reply.substr(0, sumThrough + 1)) ? 0 : -1;
}

std::optional<int> decimalValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    std::size_t end = text.size();
    while (end > i && isSpace(text[end - 1]))
        --end;
    std::string_view number = text.substr(i, end - i);
    // from_chars accepts a minus sign but not a plus.
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    if (number.empty())
        return std::nullopt;
    int value = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    // The end pointer test refuses trailing text such as "12ms"; the error code catches
    // 2147483648.
    if (r.ec != std::errc{} || r.ptr != number.data() + number.size())
        return std::nullopt;
    return value;
}

int leadingValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Testing after each digit keeps the long long far from overflow however long the text is.
        // "-2147483648" also leaves here, with its exact value.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace torvan
