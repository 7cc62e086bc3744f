// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli: download, convert, re-process and inspect without the window.
#include <CLI/CLI.hpp>

#include "Commands.h"

int main(int argc, char** argv)
{
    CLI::App app{"Torvan command-line tool: the operator program's core without a window"};
    app.require_subcommand(1);
    torvan::cli::Context context;
    app.add_option("--config", context.configFile, "configuration file (default: Torvan_6_0.ini in the working directory)");

    torvan::cli::registerCommands(app, context);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }
    return context.exitCode;
}
