// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one mapping between the ISO filter letter of a channel code and the CFC
// channel frequency class (SAE J211 / ISO 6487) it stands for.

#include <optional>

namespace torvan {

struct FilterClassEntry {
    char letter;
    int cfc;
};
inline constexpr FilterClassEntry FilterClasses[] = {{'A', 1000}, {'B', 600}, {'C', 180}, {'D', 60}};
// The letter of unfiltered data.
inline constexpr char UnfilteredLetter = '0';

// The letter of a class: 1000 'A', 600 'B', 180 'C', 60 'D', anything else '0'.
constexpr char filterLetter(int cfc)
{
    for (const FilterClassEntry& e : FilterClasses)
        if (e.cfc == cfc)
            return e.letter;
    return UnfilteredLetter;
}

// The class of a letter; nothing for '0' and for a letter that names no class.
constexpr std::optional<int> filterClassOf(char letter)
{
    for (const FilterClassEntry& e : FilterClasses)
        if (e.letter == letter)
            return e.cfc;
    return std::nullopt;
}

// The class of a letter, 0 where filterClassOf gives nothing.
constexpr int filterClass(char letter) { return filterClassOf(letter).value_or(0); }

}  // namespace torvan
