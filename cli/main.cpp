// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli: download, convert, re-process and inspect without the window.
#include <CLI/CLI.hpp>

#include <QtCore/QCoreApplication>

#include "Commands.h"
#include "common/Version.h"

int main(int argc, char** argv)
{
    // One application object for the whole run, as the window has one: Qt's
    // serial port and the platform's folders want it.
    QCoreApplication qt(argc, argv);
    CLI::App app{"Torvan command-line tool: the operator program's core without a window"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("torvan-cli ") + torvan::Version, "print the version and exit");
    torvan::cli::Context context;
    app.add_option("--config", context.configFile,
                   "configuration file (default: Torvan_6_0.ini of the working directory; without one there, of "
                   "the user's configuration folder, ~/.config/torvan, which the first run fills from the "
                   "installed templates); MultipleNICs.ini and isotestobject.txt are read beside it");
    app.footer(torvan::cli::ExitStatusHelp);

    torvan::cli::registerCommands(app, context);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }
    return context.exitCode;
}
