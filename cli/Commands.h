// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>

#include "common/Operator.h"
#include "config/ReadINIfile.h"

namespace torvan::cli {

// The exit statuses, as --help and the README list them.
inline constexpr const char* ExitStatusHelp =
    "Exit status: 0 success (a file written is complete, at the path printed); 1 failure (one message on "
    "standard error says why); 2 bad usage (nothing was done).";

// What every command shares: the configuration file and the exit status
// (0 success, 1 a failure the program would show in a popup, 2 bad usage).
struct Context {
    std::string configFile;  // empty: found as the window finds it
    int exitCode = 0;
};

// The configuration file of a run: --config, else "Torvan_6_0.ini" of the
// folder the window would use (the working directory, else the user's
// configuration folder, filled from the templates the first time).
std::filesystem::path configFile(const Context& context);

// One command run: a fresh RunType (what the command needs, as main owns it in
// the window), the configuration read into it as the program reads it at start,
// then the command's body. The body's exit status, or 1 when the configuration
// cannot be read (its popup said why); the operator's messages are printed as
// the status calls for (CliOperator::finish).
template <class RunType, class Body>
int runCommand(const Context& context, Body&& body)
{
    RunType run;
    if (ReadINIfileAt(run.config, run.op, configFile(context)) != 0)
        return run.op.finish(1);
    return run.op.finish(body(run));
}

// Each command group adds its subcommands here; see Commands.cpp.
void registerCommands(CLI::App& app, Context& context);

// info, status, erase, arm, disarm, trigger (DeviceCommands.cpp).
void registerDeviceCommands(CLI::App& app, Context& context);

// find (FindCommand.cpp).
void registerFindCommand(CLI::App& app, Context& context);

// convert, reprocess (FileCommands.cpp).
void registerFileCommands(CLI::App& app, Context& context);

// download (DownloadCommands.cpp).
void registerDownloadCommand(CLI::App& app, Context& context);

}  // namespace torvan::cli
