// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window program's command line: it takes no options of its own beyond
// --help and --version, which are answered before any window exists, so that
// they need no display.

#include <optional>
#include <string>

namespace torvan::app {

// The --help text: what the program is and the files of its working folder.
std::string usageText();

// --help or --version: the text printed and 0. A word that is neither (Qt's own
// options, such as -platform, are taken out by then): the complaint and the
// usage on standard error, 2. nullopt: start the window.
std::optional<int> answerCommandLine(int argc, char** argv, bool qtOptionsRemoved);

}  // namespace torvan::app
