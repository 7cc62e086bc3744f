// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpecialFiles.h"

#include <sys/stat.h>

#include <system_error>

namespace torvan::testing {

// Makes a folder, an owner-only pipe or a link to the endless /dev/zero at a path, and returns
// false instead of throwing when that fails or the kind is unknown.
std::vector<std::string> specialFileKinds()
{
    return {"folder", "pipe", "device"};
}

bool makeSpecialFile(const std::string& kind, const std::filesystem::path& path)
{
    std::error_code ec;
    if (kind == "folder")
        return std::filesystem::create_directory(path, ec);
    if (kind == "pipe")
        return ::mkfifo(path.c_str(), 0600) == 0;
    if (kind == "device") {
        // Reads of /dev/zero never reach an end.
        std::filesystem::create_symlink("/dev/zero", path, ec);
        // create_symlink returns nothing, so ec alone tells success.
        return !ec;
    }
    return false;
}

}  // namespace torvan::testing
