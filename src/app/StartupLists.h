// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two small lists the program keeps between runs, in its working folder:
// "reinit.txt" (instrument addresses) and "isotestobject.txt" (ISO test objects).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torvan::app {

inline constexpr const char* AddressListFile = "reinit.txt";
inline constexpr const char* TestObjectFile = "isotestobject.txt";
inline constexpr std::size_t TestObjectLineLength = 48;  // characters of a line that are used
inline constexpr std::size_t TestObjectMinLength = 3;    // shorter lines are ignored

// Whitespace-separated tokens of the address list; nullopt when it cannot be opened.
std::optional<std::vector<std::string>> readAddressTokens(const std::filesystem::path& file);
// Writes each address, then `current`, each followed by CR LF. false when it cannot be written.
bool writeAddressList(const std::filesystem::path& file, const std::vector<std::string>& addresses,
                      const std::string& current);

// The test objects of the file: lines cut at CR or LF and to 48 characters, lines
// shorter than 3 characters dropped. Empty when the file cannot be opened.
std::vector<std::string> readTestObjects(const std::filesystem::path& file);

}  // namespace torvan::app
