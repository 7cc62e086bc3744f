// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/IsoCodes.h"

#include "processing/ChannelCode.h"

namespace torvan {

// The cells are edited in place, so the caller's strings hold the new codes on return; the ring's
// int is narrowed to one character.
void TestObjectChange(std::span<std::string> cells, int testObject)
{
    for (std::string& cell : cells)
        LedCodeCell::setTestObject(cell, static_cast<char>(testObject));
}

void IsoPosnChange(std::span<std::string> cells, int position)
{
    for (std::string& cell : cells)
        LedCodeCell::setPosition(cell, static_cast<char>(position));
}

}  // namespace torvan
