// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace torvan::clitest {

struct TerminalResult {
    int exitCode = -1;
    std::string terminal;  // what the program wrote to its standard error
};

// Runs `program` in `folder` with its standard error on a pseudo-terminal (its
// standard output goes nowhere), as when an operator runs it in a console.
TerminalResult runWithTerminal(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& folder);

}  // namespace torvan::clitest
