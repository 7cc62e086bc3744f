// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opening, synchronising and closing the link, and the one command exchange
// every instrument command goes through.

#include <optional>
#include <string>
#include <vector>

#include "common/Operator.h"
#include "device/AppState.h"
#include "device/Frame.h"

namespace torvan {

// Opens the serial link of the Connect page's port index (0 = "COM 1"). On
// Windows: the first port whose name contains "COM<index + 1>". Elsewhere: entry
// `index` of serialPortNames(). Returns 0 or -1 (no popup; the caller reports it).
int ConnectSerial(AppState& app, int portIndex);
// The device that port index chooses among `ports` (serialPortNames()), as
// ConnectSerial chooses it; nullopt when there is none.
std::optional<std::string> serialPortDevice(int portIndex, const std::vector<std::string>& ports);
// Opens the serial link on a named device ("/dev/ttyUSB0", "/dev/pts/4", "COM3").
int ConnectSerialDevice(AppState& app, const std::string& device);
// Opens the TCP link to a dotted IPv4 address on port 3000 (read as parseIpv4
// reads it: "010" is 10). Returns 0 or -1 (no popup); anything else is refused.
int ConnectEthernet(AppState& app, const std::string& address, int port = linkdefaults::TcpPort);

// After a TCP connect: up to 5 status queries until one valid reply. Returns the
// status the instrument reports, or -1 (link closed; "Comm Error" popup after 5
// failed attempts, none when the connection was lost).
int EthernetSync(AppState& app, Operator& op);

// Closes the link; always succeeds. Tells linkClosed; linkStatus -1, infoStale -1.
void Disconnect(AppState& app);

// Sends the command in `buffer` and reads the reply line (at most 2047 bytes)
// into the same buffer. 0 reply received, -1 communication error (the
// "Continue"/"Disconnect" popup was shown), -2 connection lost (link closed,
// popup shown). Callers do not report a non-zero result again.
//
// A command given up after its timeout may still be answered: such a late reply
// is dropped when it has arrived before the next command goes out, or skipped
// when it comes in place of that command's reply (it names another command).
// On TCP the status poll that is the SilentPollLimit-th in a row to get no byte
// at all reports the connection lost instead of asking.
int sendRcv(AppState& app, Operator& op, std::string& buffer);
inline constexpr int SilentPollLimit = 3;
// Remembers that the reply of the command just sent was given up: if it still
// comes, it must not be taken for the next command's reply.
void noteAbandonedReply(Link& link);

// Popup texts of the link.
namespace linktext {
inline constexpr std::string_view CommErrorTitle = "Communication Error";
// The title under which a command shows a reply that is not its answer.
inline constexpr std::string_view BadReplyTitle = "COMM ERROR";
inline constexpr std::string_view LostText =
    "Connection to the Torvan has been lost.\n Try Reconnnecting\nCheck Torvan power or reboot the Torvan";
inline constexpr std::string_view ContinueText =
    "Communication Error with Torvan\rPress continue to try again, or press Disconnect";
inline constexpr std::string_view SyncTitle = "Comm Error";
inline constexpr std::string_view SyncText = "could not synch with Torvan";
// The instrument is there, but its download stream could not be read to its end:
// closing the link is the only sure way to stop it.
inline constexpr std::string_view StreamClosedText =
    "The download from the Torvan could not be read, so the program closed the link.\n Reconnect to go on";
}  // namespace linktext

// Shows the lost-connection popup and closes the link (what sendRcv does on -2).
void reportLostLink(AppState& app, Operator& op);
// Closes a link whose download stream could not be read to its end, and says so.
void closeUnreadableStream(AppState& app, Operator& op);

// What became of one command: answered; not exchanged (sendRcv failed and has
// shown its popup); or answered with a reply Parser refuses (another name,
// wrong checksum, malformed fields).
enum class Answer { Received, NotExchanged, Rejected };

// Sends `command` through sendRcv and checks with Parser that the reply is the
// answer of `name`, its fields in first and second. A refused reply shows
// rejectText under "COMM ERROR"; an empty rejectText shows nothing.
Answer askInstrument(AppState& app, Operator& op, std::string command, std::string_view name,
                     std::string_view rejectText, std::string& first, std::string& second);

}  // namespace torvan
