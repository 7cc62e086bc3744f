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
    out.close();
    return static_cast<bool>(out);
}

std::vector<std::string> readTestObjects(const std::filesystem::path& file)
{
    std::vector<std::string> objects;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return objects;
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = content.size();
        // A long line is listed cut; its remainder is not a line of its own.
        std::string line = content.substr(pos, std::min(end - pos, TestObjectLineLength));
        if (line.size() >= TestObjectMinLength)
            objects.push_back(std::move(line));
        pos = end + 1;
    }
    return objects;
}

}  // namespace torvan::app
