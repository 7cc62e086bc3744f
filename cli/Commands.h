// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace torvan::cli {

// What every command shares: the configuration file and the exit status
// (0 success, 1 a failure the program would show in a popup, 2 bad usage).
struct Context {
    std::string configFile = "Torvan_6_0.ini";
    int exitCode = 0;
};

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
