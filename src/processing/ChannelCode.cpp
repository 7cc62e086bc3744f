// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ChannelCode.h"

#include <array>

namespace torvan {

// The pieces are joined unchecked: the result has the full 16 characters only if `prefix`, `fine1`
// and `fine2` have two each (2 + 4 + 2 + 2 + 6).
ChannelCode ChannelCode::ambient(std::string_view prefix, std::string_view fine1, std::string_view fine2)
{
    std::string text(prefix);
    text += "SENS";
    text += fine1;
    text += fine2;
    text += "99PO00";
    return ChannelCode(std::move(text));
}

namespace LedCodeCell {

namespace {
// The cell's characters that make up characters 0 to 13 of the code.
constexpr std::array<std::size_t, 14> CodeCharacters = {
    TestObjectAt,        PositionAt,          MainLocationAt,      MainLocationAt + 1,  MainLocationAt + 2,
    MainLocationAt + 3,  FineLocation1At,     FineLocation1At + 1, FineLocation2At,     FineLocation2At + 1,
    FineLocation3At,     FineLocation3At + 1, PhysicalDimensionAt, PhysicalDimensionAt + 1};
// 18 + 2 = 20, so the axes text from 21 on is never read; the caller gives the direction instead.
constexpr std::size_t UsedLength = PhysicalDimensionAt + 2;

void setCharacter(std::string& cell, std::size_t at, char c)
{
    // Only a cell too short to hold index `at` grows: setting the position (2) in an empty cell
    // leaves two blanks before it.
    if (cell.size() <= at)
        cell.resize(at + 1, ' ');
    cell[at] = c;
}
}  // namespace

ChannelCode channelCode(std::string_view cell, char direction)
{
    std::string used(cell.substr(0, std::min(cell.size(), UsedLength)));
    // Padding to 20 keeps the highest index read below, 19, in range for a short cell.
    used.resize(UsedLength, ' ');
    std::string code;
    code.reserve(ChannelCode::Length);
    // Skips the separating blanks: "D 0 RIBS 04 OU PE DS X/Y " gives "D0RIBS04OUPEDS", and
    // direction 'X' then makes it "D0RIBS04OUPEDSX0".
    for (std::size_t at : CodeCharacters)
        code += used[at];
    code += direction;
    code += '0';
    return ChannelCode(std::move(code));
}

void setTestObject(std::string& cell, char testObject) { setCharacter(cell, TestObjectAt, testObject); }

void setPosition(std::string& cell, char position) { setCharacter(cell, PositionAt, position); }

}  // namespace LedCodeCell

}  // namespace torvan
