// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small text tests the replies, headers and file names are read with.

#include <string_view>

namespace torvan {

// Whether `part` stands anywhere in `text` (case as given).
inline bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

}  // namespace torvan
