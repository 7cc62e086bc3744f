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

// The connect step's identity read, a second time after a failed one, as the
// window reads it. Without a window an identity not read whole is a failure: a
// field left blank, or from an earlier read, would be printed or written as if
// it had been read. false (link closed) after the failure names the query whose
// answer is missing.
inline bool readIdentity(Run& run)
{
    for (int attempt = 0; attempt < 2 && run.app.instrumentSession; ++attempt) {
        if (GetTNinfo(run.app, run.op, run.info, run.record) == 0 && run.info.unread.empty()) {
            run.app.infoStale = 0;
            return true;
        }
    }
    // A link that was lost by itself has been reported, and that says why; one
    // given up after a query went unanswered is reported by the query's name.
    const bool lost = !run.app.instrumentSession && !run.op.gaveUpOnTheLink();
    Disconnect(run.app);
    if (lost)
        return false;
    if (run.info.unread.empty())
        run.op.fail("Error", "Could not get info from Torvan -- Disconnecting");
    else
        run.op.fail(linktext::BadReplyTitle, run.info.unread);
    return false;
}

}  // namespace torvan::cli
