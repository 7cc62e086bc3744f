// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartupLists.h"

#include <fstream>
#include <iterator>

namespace torvan::app {

std::optional<std::vector<std::string>> readAddressTokens(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::string> tokens;
    std::string token;
    // Extraction splits at any whitespace, so the CR of each line ending and blank lines drop out
    // although the file is opened in binary mode.
    while (in >> token)
        tokens.push_back(token);
    return tokens;
}

bool writeAddressList(const std::filesystem::path& file, const std::vector<std::string>& addresses,
                      const std::string& current)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const std::string& a : addresses)
        out << a << "\r\n";
    out << current << "\r\n";
    // Closing flushes the buffer first, so a write that fails only then, on a full disk for
    // instance, also returns false.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace torvan::app
