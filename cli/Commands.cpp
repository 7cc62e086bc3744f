// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "CliOperator.h"

#include "config/StandardFolders.h"

namespace torvan::cli {

std::filesystem::path configFile(const Context& context)
{
    if (!context.configFile.empty())
        return context.configFile;
    // A first start's notice of where the configuration was put is printed
    // whatever the command's outcome, never taken for its failure's reason.
    CliOperator notice(true);
    const std::filesystem::path folder = configurationFolder(notice);
    notice.finish(0);
    return folder / "Torvan_6_0.ini";
}

void registerCommands(CLI::App& app, Context& context)
{
    registerDeviceCommands(app, context);
    registerFindCommand(app, context);
    registerFileCommands(app, context);
    registerDownloadCommand(app, context);
}

}  // namespace torvan::cli
