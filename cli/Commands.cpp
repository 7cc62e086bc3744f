// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "config/StandardFolders.h"

namespace torvan::cli {

std::filesystem::path configFile(const Context& context, Operator& op)
{
    if (!context.configFile.empty())
        return context.configFile;
    return configurationFolder(op) / "Torvan_6_0.ini";
}

void registerCommands(CLI::App& app, Context& context)
{
    registerDeviceCommands(app, context);
    registerFindCommand(app, context);
    registerFileCommands(app, context);
    registerDownloadCommand(app, context);
}

}  // namespace torvan::cli
