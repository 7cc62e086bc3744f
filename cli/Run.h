// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything one command run needs, as main owns it in the window.

#include <filesystem>
#include <string>

#include "CliOperator.h"
#include "config/Config.h"
#include "device/Connection.h"
#include "device/AppState.h"
#include "device/DeviceInfo.h"
#include "processing/TestRecord.h"
#include "processing/Triangulation.h"

namespace torvan::cli {

struct Run {
    AppState app;
    CliOperator op{true};
    Config config;
    std::filesystem::path configFolder;
    DeviceInfo info;
    TestRecord record;
    ConversionState conversion;
};

// Opens the link as the Connect button does (TCP when an address is given,
// else the serial device) and reads the first status. -1 after the program's
// "Error" popup when the link cannot be opened or gives no status.
inline int connectLink(Run& run, const std::string& address, const std::string& serial)
{
    int status = -2;
    if (!address.empty()) {
        if (ConnectEthernet(run.app, address) == 0)
            status = EthernetSync(run.app, run.op);
    } else if (ConnectSerialDevice(run.app, serial) == 0) {
        status = CheckStatus(run.app, run.op);
    }
    if (status < 0) {
        Disconnect(run.app);
        run.op.message("Error", "Could not open the COM port");
        return -1;
    }
    run.app.linkStatus = status;
    return status;
}

}  // namespace torvan::cli
