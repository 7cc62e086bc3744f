// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/Connect.h"

#include "device/Connection.h"

namespace torvan::session {

namespace {
// Opens the chosen link, reads the instrument's identity and counts LEDs that report error codes.
// openLink comes first and leaves its result in the shared linkStatus; readIdentity then needs
// that open link. Both end a failure by disconnecting and telling the operator, except where the
// link was lost during an identity read. The LED functions touch no link and work on positions
// passed in.
std::string trimmedAddress(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
}  // namespace

int openLink(AppState& app, Operator& op, const LinkChoice& choice)
{
    // Starts as a failure, so a link that does not open and one that opens without a valid status
    // share the same exit below.
    int status = -1;
    switch (choice.kind) {
    case LinkChoice::Tcp:
        if (ConnectEthernet(app, trimmedAddress(choice.address)) == 0)
            status = EthernetSync(app, op);
        break;
    case LinkChoice::SerialPort:
        if (ConnectSerial(app, choice.portIndex) == 0)
            status = CheckStatus(app, op);
        break;
    case LinkChoice::SerialDevice:
        if (ConnectSerialDevice(app, choice.device) == 0)
            status = CheckStatus(app, op);
        break;
    }
    // A negative status is no instrument, whichever link was chosen; closing is
    // what keeps the page and the link in step.
    if (status < 0) {
        Disconnect(app);
        app.linkStatus = -1;
        op.message(connecttext::OpenFailedTitle, connecttext::OpenFailed);
        return -1;
    }
    app.linkStatus = status;
    return status;
}

bool readIdentity(AppState& app, Operator& op, DeviceInfo& info, const std::function<void()>& shown,
                  const std::function<void()>& closed)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int result = GetTNinfo(app, op, info);
        if (shown)
            shown();
        // A result of 0 alone does not mean success: the session must still exist as well.
        if (result == 0 && !app.instrumentSession) {
            // The link was lost on the way; that has been reported.
            if (closed)
                closed();
            return false;
        }
        if (result == 0) {
            // Cleared only after a real read, so a failed attempt leaves the mark as it was.
            app.infoStale = 0;
            return true;
        }
    }
    Disconnect(app);
    if (closed)
        closed();
    op.message(connecttext::OpenFailedTitle, connecttext::NoInfo);
    return false;
}

int ledErrorCount(const InstrumentProfile& profile, const std::array<double, MaxLivePositions>& values)
{
    const int per = profile.coordsPerLed;
    int errors = 0;
    // The second condition keeps the LED's last coordinate inside the array: with three
    // coordinates, LED 2 reads values 6 .. 8.
    for (int led = 0; led < profile.ledCount && (led + 1) * per <= MaxLivePositions; ++led) {
        const double* c = &values[static_cast<std::size_t>(led * per)];
        // Exact comparison is intended, as an error code is repeated unchanged in all coordinates.
        const bool allEqual = per == 3 ? (c[0] == c[1] && c[1] == c[2]) : (c[0] == c[1]);
        errors += allEqual ? 1 : 0;
    }
    return errors;
}

std::string ledErrorQuestion(int count)
{
    return " " + std::to_string(count) +
           " LEDs are reporting error codes \r\n"
           "Click YES to continue to ARM\r\n"
           "Click NO to STOP and use Show Current XYZ's to see which LEDs are reporting errors";
}

}  // namespace torvan::session
