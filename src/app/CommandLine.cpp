// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

#include "common/Version.h"

namespace torvan::app {

// Answers the informational options of the window program and tells the caller whether to go on.
// answerCommandLine() returns an exit status when it has printed something and nullopt when the
// program should start. Both the --help answer and the unknown-option complaint use the one text
// built here, the first on standard output, the second on standard error.
std::string usageText()
{
    return std::string("Usage: torvan [--help] [--version]\n"
                       "\n"
                       "Torvan ") +
           Version +
           ": the operator program of the Torvan chest deflection instrument. It opens its window;\n"
           "connect, erase, arm, trigger, download, plot and export from there.\n"
           "\n"
           "Files (read from the working folder when it holds Torvan_6_0.ini; else from the user's\n"
           "configuration folder, ~/.config/torvan on Linux, %LOCALAPPDATA%\\torvan on Windows, which the\n"
           "first start fills from the installed templates and names in a message):\n"
           "  Torvan_6_0.ini     the configuration: LED ISO codes, alternate CSV names, page defaults,\n"
           "                     default folders; every key is required\n"
           "  MultipleNICs.ini   the network adapter of the instrument search (optional; written by it)\n"
           "  reinit.txt         instrument addresses used before (rewritten when the window closes)\n"
           "  isotestobject.txt  the ISO test objects of the Connect page\n"
           "Calibration files SN<serial>_<date>_<side>_cal.bin of raw WorldSID downloads are looked for\n"
           "in the folder of \"Calibration File Location\" in Torvan_6_0.ini, else in the working folder.\n"
           "\n"
           "Options:\n"
           "  -h, --help     print this text and exit\n"
           "  -v, --version  print the version and exit\n"
           "\n"
           "Exit status: 0, also when the configuration could not be read (its message said why);\n"
           "2 for an unknown option.\n";
}

std::optional<int> answerCommandLine(int argc, char** argv, bool qtOptionsRemoved)
{
    // All words are looked at before any is refused, and the first known one wins: "--bogus
    // --version" prints the version and returns 0.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0) {
            std::printf("torvan %s\n", Version);
            return 0;
        }
    }
    // While Qt's own options are still in argv, an unfamiliar word may be one of them, so with
    // qtOptionsRemoved false it is passed over and the result is nullopt. Once they are gone, a
    // remaining word is an error; argv[1], the first of them, is named.
    if (qtOptionsRemoved && argc > 1) {
        std::fprintf(stderr, "torvan: unknown option: %s\n%s", argv[1], usageText().c_str());
        return 2;
    }
    return std::nullopt;
}

}  // namespace torvan::app
