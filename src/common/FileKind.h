// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a path names something that can be read as a file. A folder, a device
// such as /dev/zero or a pipe would keep a reader waiting or reading for ever.

#include <filesystem>
#include <string>
#include <system_error>

namespace torvan {

// True for a regular file (a link is followed). A path that does not exist is
// not one either; opening it fails the ordinary way.
inline bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Why an existing `path` cannot be read as a file, naming it as `shownPath`;
// empty for a regular file and for a path that does not exist.
inline std::string notAFileReason(const std::filesystem::path& path, const std::string& shownPath)
{
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    switch (type) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return {};
    case std::filesystem::file_type::directory:
        return "The file " + shownPath + " was not read: it is a folder, not a regular file.";
    default: return "The file " + shownPath + " was not read: it is not a regular file (a device, a pipe or a socket).";
    }
}

}  // namespace torvan
