// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Paths that are not regular files, for the readers to refuse: a folder on every
// platform, and where the platform has them a pipe and a link to an endless device.

#include <filesystem>
#include <string>
#include <vector>

namespace torvan::testing {

// The kinds this platform can make, by name ("folder", "pipe", "device").
std::vector<std::string> specialFileKinds();
// Makes one at `path` (which must not exist); false when it could not be made.
bool makeSpecialFile(const std::string& kind, const std::filesystem::path& path);

}  // namespace torvan::testing
