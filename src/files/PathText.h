// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Paths are kept as UTF-8 text (as the record's filePath holds them); these
// helpers find their parts with the platform's folder separator.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace torvan {

#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
inline bool isPathSeparator(char c) { return c == '\\' || c == '/'; }
#else
inline constexpr char PathSeparator = '/';
inline bool isPathSeparator(char c) { return c == '/'; }
#endif

// Position of the last folder separator, or npos.
inline std::size_t lastSeparator(std::string_view path)
{
    for (std::size_t i = path.size(); i-- > 0;)
        if (isPathSeparator(path[i]))
            return i;
    return std::string_view::npos;
}

// Position of the '.' that starts the file name's extension: the last '.' of
// the path, unless it lies in a folder's name (then npos), so that a folder such
// as "tests.2026" never takes a file's extension.
inline std::size_t extensionDot(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    const std::size_t separator = lastSeparator(path);
    return separator != std::string_view::npos && separator > dot ? std::string_view::npos : dot;
}

inline std::filesystem::path fsPath(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Upper-cases the (up to) three characters after position `dot`.
inline void upperCaseExtension(std::string& path, std::size_t dot)
{
    for (std::size_t i = dot + 1; i < path.size() && i <= dot + 3; ++i)
        if (path[i] >= 'a' && path[i] <= 'z')
            path[i] = static_cast<char>(path[i] - 'a' + 'A');
}

}  // namespace torvan
