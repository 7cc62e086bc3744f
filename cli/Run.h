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
#include "processing/DataSet.h"
#include "processing/Triangulation.h"
#include "processing/Workspace.h"
#include "session/Connect.h"

namespace torvan::cli {

struct Run {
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

// The connect step's identity read (session::readIdentity). Without a window an
// identity not read whole is a failure: a field left blank, or from an earlier
// read, would be printed or written as if it had been read. The failure names
// the query whose answer is missing; a link lost by itself, or two refused
// reads, have been reported, and the first report says why. false, the link
// closed, when the identity is not whole.
inline bool readIdentity(Run& run)
{
    const bool read = session::readIdentity(run.app, run.op, run.info);
    if (read && run.info.unread.empty())
        return true;
    Disconnect(run.app);
    if (read || (run.op.gaveUpOnTheLink() && !run.info.unread.empty()))
        run.op.fail(linktext::BadReplyTitle, run.info.unread);
    return false;
}

}  // namespace torvan::cli
