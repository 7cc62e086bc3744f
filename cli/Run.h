// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything one command run needs, as main owns it in the window.

#include <QtCore/QCoreApplication>

#include "CliOperator.h"
#include "config/Config.h"
#include "device/AppState.h"
#include "device/DeviceInfo.h"
#include "processing/TestRecord.h"
#include "processing/Triangulation.h"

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
    TestRecord record;
    ConversionState conversion;
};

}  // namespace torvan::cli
