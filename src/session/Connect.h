// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Connecting to the instrument, as the Connect button does it for the window
// and the command line alike: open the link chosen, synchronise with the first
// status query, read the identity of an idle instrument.

#include <array>
#include <functional>
#include <string>

#include "common/Operator.h"
#include "device/AppState.h"
#include "device/DeviceInfo.h"
#include "device/Service.h"
#include "processing/InstrumentProfile.h"
#include "processing/DataSet.h"

namespace torvan::session {

namespace connecttext {
inline constexpr const char* OpenFailedTitle = "Error";
inline constexpr const char* OpenFailed = "Could not open the COM port";
inline constexpr const char* NoInfo = "Could not get info from Torvan -- Disconnecting";
inline constexpr const char* LedErrorsTitle = "LED errors detected!";
}  // namespace connecttext

// The link the operator chose.
struct LinkChoice {
    enum Kind { Tcp, SerialPort, SerialDevice };
    Kind kind = Tcp;
    std::string address;  // Tcp: dotted IPv4 address (blanks around it do not count)
    int portIndex = 0;    // SerialPort: the Connect page's port index
    std::string device;   // SerialDevice: a device path ("/dev/ttyUSB0", "COM3")
};

// The button connects while there is no link, and disconnects while there is one.
inline bool connected(const AppState& app) { return app.linkStatus >= 0; }

// Opens the link and reads the first status: a TCP link synchronises with up to
// five status queries, a serial link asks once. Returns the status (0 .. 3)
// with linkStatus set; or -1 with the link closed, after the popup "Error" /
// "Could not open the COM port".
int openLink(AppState& app, Operator& op, const LinkChoice& choice);

// An instrument that is idle (0) or holds a recording (3) answers identity
// queries; one that records is asked once it is idle again.
inline bool idle(int status) { return status == 0 || status == 3; }

// Reads the identity, trying twice; `shown` is called after each try (the
// window shows what was read). On a second failure the link is closed,
// `closed` is called and the popup "Error" / "Could not get info from Torvan --
// Disconnecting" follows. A link lost during a try has been reported once:
// `closed` is called and nothing more is said. True when the identity was read.
bool readIdentity(AppState& app, Operator& op, DeviceInfo& info, const std::function<void()>& shown = {},
                  const std::function<void()>& closed = {});

// The arm's LED check on the current positions (LED after LED, as the profile
// lays them out): an LED the sensors do not see reports all its coordinates
// equal. The count of such LEDs, and the question put to the operator.
int ledErrorCount(const InstrumentProfile& profile, const std::array<double, MaxLivePositions>& values);
std::string ledErrorQuestion(int count);

}  // namespace torvan::session
