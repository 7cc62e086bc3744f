// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Command frames and reply checking of the instrument protocol. A frame is the
// command name, '#' and a decimal value per argument, a closing '#', the byte
// sum of all that modulo 256 in decimal, and CR LF.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace torvan {

// Sizes of the buffers a command exchange works with.
namespace frame {
inline constexpr std::size_t BufferSize = 2048;     // command out, reply in
inline constexpr std::size_t MaxReply = BufferSize - 1;
inline constexpr std::size_t MaxName = 49;
inline constexpr std::size_t MaxField = 255;
inline constexpr std::size_t MaxChecksumText = 9;
}  // namespace frame

// Sum of the byte values modulo 256.
constexpr int frameChecksum(std::string_view bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    return static_cast<int>(sum % 256u);
}

// True when `frame` is "<body>#<checksum of body#>\r\n" with the checksum in decimal.
constexpr bool isValidConstantFrame(std::string_view frame)
{
    if (frame.size() < 4 || frame.substr(frame.size() - 2) != "\r\n")
        return false;
    const std::size_t hash = frame.rfind('#');
    if (hash == std::string_view::npos)
        return false;
    const std::string_view digits = frame.substr(hash + 1, frame.size() - 2 - hash - 1);
    if (digits.empty())
        return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value == frameChecksum(frame.substr(0, hash + 1));
}

// Commands without arguments go out as fixed strings that carry their checksum.
namespace commands {
inline constexpr std::string_view Status = "S#118\r\n";
inline constexpr std::string_view WhoAreYou = "WHO_ARE_YOU#164\r\n";
inline constexpr std::string_view SerialNumber = "SERIAL_NUMBER#11\r\n";
inline constexpr std::string_view CalDate = "CAL_DATE#112\r\n";
inline constexpr std::string_view Firmware = "FIRMWARE#128\r\n";
inline constexpr std::string_view GetTrigger = "GETTRIGGER#23\r\n";
inline constexpr std::string_view GetTestComment = "GETTESTCOMMENT#86\r\n";
inline constexpr std::string_view DumpInfo = "DUMPINFO#133\r\n";
inline constexpr std::string_view Erase = "ERASE#147\r\n";
inline constexpr std::string_view EraseProgress = "E#104\r\n";
inline constexpr std::string_view NorFlash = "NORFLASH#128\r\n";
inline constexpr std::string_view Trigger = "T#119\r\n";
inline constexpr std::string_view Disarm = "D#103\r\n";
inline constexpr std::string_view CurrentPositions = "CURRENT_POSITIONS#109\r\n";
inline constexpr std::string_view ShowLedRib = "SHOW_LEDRIB#117\r\n";
inline constexpr std::string_view ShowLedPosn = "SHOW_LEDPOSN#216\r\n";
inline constexpr std::string_view Save = "SAVE#82\r\n";
inline constexpr std::string_view Direction = "DIRECTION#196\r\n";
inline constexpr std::string_view GetIo = "GETIO#155\r\n";
inline constexpr std::string_view SetTestComment = "SETTESTCOMMENT#98\r\n";
inline constexpr std::string_view RamTest = "RAMTEST#67\r\n";
inline constexpr std::string_view FlashTest = "FLASHTEST#209\r\n";
inline constexpr std::string_view SdCardTest = "SDCARDTEST#20\r\n";
inline constexpr std::string_view Loader = "LOADER#218\r\n";

static_assert(isValidConstantFrame(Status) && isValidConstantFrame(WhoAreYou) &&
              isValidConstantFrame(SerialNumber) && isValidConstantFrame(CalDate) &&
              isValidConstantFrame(Firmware) && isValidConstantFrame(GetTrigger) &&
              isValidConstantFrame(GetTestComment) && isValidConstantFrame(DumpInfo) &&
              isValidConstantFrame(Erase) && isValidConstantFrame(EraseProgress) &&
              isValidConstantFrame(NorFlash) && isValidConstantFrame(Trigger) &&
              isValidConstantFrame(Disarm) && isValidConstantFrame(CurrentPositions) &&
              isValidConstantFrame(ShowLedRib) && isValidConstantFrame(ShowLedPosn) &&
              isValidConstantFrame(Save) && isValidConstantFrame(Direction) &&
              isValidConstantFrame(GetIo) && isValidConstantFrame(SetTestComment) &&
              isValidConstantFrame(RamTest) && isValidConstantFrame(FlashTest) &&
              isValidConstantFrame(SdCardTest) && isValidConstantFrame(Loader));
}  // namespace commands

// "NAME#a#b#" + checksum + "\r\n" for a command with decimal arguments, e.g.
// formatCommand("ARM", {0, 2000}) == "ARM#0#2000#59\r\n".
std::string formatCommand(std::string_view name, std::initializer_list<long long> args);
// Appends the checksum of `body` (which ends in '#') and "\r\n".
std::string appendChecksum(std::string_view body);

// Checks a reply and extracts its fields (both emptied first). Returns 0 when the
// name equals expectedName, there are at most two data fields and the checksum
// matches; else -1. For "NAME#K" the checksum text K stays in firstField, for
// "NAME#A#K" in secondField. Parts longer than their buffers (name 49, field 255,
// checksum text 9 characters) are refused, and nothing is copied beyond them.
int Parser(std::string_view expectedName, std::string_view reply, std::string& firstField,
           std::string& secondField);

// Strict decimal value: optional white space, optional sign, digits, optional
// white space (the line end), nothing else; std::nullopt otherwise or out of int range.
std::optional<int> decimalValue(std::string_view text);
// The value of the leading decimal number, 0 when there is none (as atoi reads it).
int leadingValue(std::string_view text);

}  // namespace torvan
