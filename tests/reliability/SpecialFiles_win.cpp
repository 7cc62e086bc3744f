// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpecialFiles.h"

#include <system_error>

namespace torvan::testing {

// Offers the folder as the one kind to make; another kind, or a folder that cannot be created,
// gives false.
std::vector<std::string> specialFileKinds()
{
    return {"folder"};
}

bool makeSpecialFile(const std::string& kind, const std::filesystem::path& path)
{
    std::error_code ec;
    return kind == "folder" && std::filesystem::create_directory(path, ec);
}

}  // namespace torvan::testing
