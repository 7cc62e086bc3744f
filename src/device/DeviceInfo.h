// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Identity and status of the connected instrument. The queries fill a
// DeviceInfo; the Connect page mirrors it (TNtype, SERNUM, CALDATE, FIRMWARE,
// TRIGGER_SET, TESTINFO, DATA_STRT, DATA_STOP, the DL_* ranges) after each call.

#include <string>
#include <string_view>
#include <vector>

#include "common/Operator.h"
#include "device/AppState.h"
#include "processing/DataSet.h"

namespace torvan {

// One entry of the TRIGGER_SET ring.
struct TriggerEntry {
    int value;
    std::string label;
};

// Identity as last read. A query that could not be exchanged leaves its field
// as it was, as the Connect page keeps a control's previous text. This is the
// connected instrument's description; the data set in memory has its own.
struct DeviceInfo {
    std::string typeText;      // TNtype
    // The installation the window is laid out for (from typeText), and the side
    // it is mounted on as the window or the instrument says ("Left Side", "Right Side").
    DeviceType deviceType = Polar;
    std::string directionLabel;
    std::string serialNumber;  // SERNUM
    int serialValue = 0;
    std::string calDate;       // CALDATE, cut at its first CR
    std::string firmware;      // FIRMWARE
    int triggerMode = 0;       // last valid mode
    std::string testComment;   // TESTINFO, byte 3 shown as '#', ',' as '_'

    // The TRIGGER_SET ring: entries, the selected value and the text colour
    // (red with the "TRIGGER NOT SET" entry after an invalid mode).
    std::vector<TriggerEntry> triggerEntries;
    int triggerSelected = 0;
    Rgb triggerColor = colors::Black;

    // DATA_STRT and DATA_STOP as the instrument reports them, and the range the
    // download window controls DL_START_TIME and DL_STOP_TIME are limited to.
    std::string dataStartMs;
    std::string dataStopMs;
    int downloadMinMs = -30000;
    int downloadMaxMs = 30000;

    const InstrumentProfile& profile() const { return profileOf(deviceType); }

    // After GetTNinfo: the message of the first query whose answer is missing
    // (its exchange failed, or its reply was refused), naming the query as its
    // popup does; empty when every field above was read.
    std::string unread;
};

// The message of a refused DUMPINFO reply.
inline constexpr std::string_view DumpInfoErrorText = "in dump info";

// Labels of the trigger modes (-1 .. 3).
std::string_view triggerLabel(int mode);
// The entries offered for an instrument: modes 0..3 below serial 100, else 0..1.
std::vector<TriggerEntry> offeredTriggerModes(int serialValue);
inline constexpr std::string_view TriggerNotSetLabel = "TRIGGER NOT SET !!!!!!!!!!!!!!!!!!";

// The type the identity text names (substring tests, first match wins).
DeviceType deviceTypeFromTypeText(std::string_view typeText);
// "50th ADJ": the LED table of a 50th is read from the instrument.
bool isAdjustableType(std::string_view typeText);

// Reads the whole identity into `info` (deviceType follows the type text), then
// the recorded span. 0, or -1 after a "COMM ERROR" popup for an invalid reply to
// an identity query (not the trigger query). A query whose exchange failed is
// skipped (its popup was shown); after a link lost on the way the result is 0
// too, and the caller finds the link closed. A 0 may thus leave fields unread:
// info.unread names the first.
int GetTNinfo(AppState& app, Operator& op, DeviceInfo& info);
// Reads the span of recorded data; 0 or -1.
int DumpInfo(AppState& app, Operator& op, DeviceInfo& info);
// The instrument status 0..3, -1 (no valid status) or -2 (connection lost).
int CheckStatus(AppState& app, Operator& op);

// What the status box shows for a status (empty for anything else).
std::string_view statusBoxText(int status);

}  // namespace torvan
