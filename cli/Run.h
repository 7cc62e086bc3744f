// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything one command run needs, as main owns it in the window.

#include <QtCore/QCoreApplication>

#include <string>

#include "CliOperator.h"
#include "config/Config.h"
#include "device/Connection.h"
#include "device/AppState.h"
#include "device/DeviceInfo.h"
#include "processing/DataSet.h"
#include "processing/Triangulation.h"
#include "processing/Workspace.h"
#include "session/Connect.h"

namespace torvan::cli {

struct Run {
    // Qt's serial port wants an application object, as the window has one.
    int qtArgc = 1;
    char qtName[11] = "torvan-cli";
    char* qtArgv[2] = {qtName, nullptr};
    QCoreApplication qt{qtArgc, qtArgv};

    AppState app;
    CliOperator op{true};
    Config config;
    DeviceInfo info;
    DataSet record;
    ConversionState conversion;
    Workspace workspace;
};

// Opens the link as the Connect button does (TCP when an address is given,
// else the serial device) and reads the first status. -1 after the program's
// "Error" popup when the link cannot be opened or gives no status.
inline int connectLink(Run& run, const std::string& address, const std::string& serial)
{
    session::LinkChoice link;
    link.kind = address.empty() ? session::LinkChoice::SerialDevice : session::LinkChoice::Tcp;
    link.address = address;
    link.device = serial;
    return session::openLink(run.app, run.op, link);
}

}  // namespace torvan::cli
