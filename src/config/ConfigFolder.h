// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the configuration files are ("Torvan_6_0.ini", "MultipleNICs.ini",
// "reinit.txt", "isotestobject.txt"): the working folder when it holds
// "Torvan_6_0.ini", as the instrument workflow has it; else the user's own
// configuration folder, filled from the shipped templates the first time.

#include <filesystem>
#include <vector>

#include "common/Operator.h"

namespace torvan {

// The shipped templates copied into a new configuration folder.
inline constexpr const char* TemplateFiles[] = {"Torvan_6_0.ini", "isotestobject.txt", "reinit.txt"};

// The folder the configuration files are read from and written to. When
// `working` has no "Torvan_6_0.ini", that is `user`; if that has none either, the
// first of `templateFolders` holding one gives the template files `user` lacks,
// and the "Configuration Created" message says where they went. Without any
// template the folder stays as it is (reading it then fails with its popup).
std::filesystem::path chooseConfigFolder(const std::filesystem::path& working, const std::filesystem::path& user,
                                         const std::vector<std::filesystem::path>& templateFolders, Operator& op);

}  // namespace torvan
