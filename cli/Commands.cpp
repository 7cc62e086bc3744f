// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

namespace torvan::cli {

void registerCommands(CLI::App& app, Context& context)
{
    registerDeviceCommands(app, context);
    registerFindCommand(app, context);
    registerFileCommands(app, context);
    registerDownloadCommand(app, context);
}

}  // namespace torvan::cli
