// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The address list the program keeps between runs in its working folder,
// "reinit.txt" (the test objects: session/TestObjects.h).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torvan::app {

inline constexpr const char* AddressListFile = "reinit.txt";

// Whitespace-separated tokens of the address list; nullopt when it cannot be opened.
std::optional<std::vector<std::string>> readAddressTokens(const std::filesystem::path& file);
// Writes each address, then `current`, each followed by CR LF. false when it cannot be written.
bool writeAddressList(const std::filesystem::path& file, const std::vector<std::string>& addresses,
                      const std::string& current);

}  // namespace torvan::app
