// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/IsoCodes.h"

namespace torvan {

namespace {
void setCharacter(std::span<std::string> cells, std::size_t index, int value)
{
    for (std::string& cell : cells) {
        // A short cell is completed with blanks, as the compaction into codes expects.
        if (cell.size() <= index)
            cell.resize(index + 1, ' ');
        cell[index] = static_cast<char>(value);
    }
}
}  // namespace

void TestObjectChange(std::span<std::string> cells, int testObject) { setCharacter(cells, 0, testObject); }

void IsoPosnChange(std::span<std::string> cells, int position) { setCharacter(cells, 2, position); }

}  // namespace torvan
