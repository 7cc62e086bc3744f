// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Text.h"
#include "device/Connection.h"
#include "device/DeviceInfo.h"

namespace torvan {

namespace {
constexpr std::string_view CommErrorTitle = linktext::BadReplyTitle;
}  // namespace

std::string_view triggerLabel(int mode)
{
    switch (mode) {
    case -1: return TriggerNotSetLabel;
    case 0: return "Rising Edge";
    case 1: return "Falling Edge";
    case 2: return "Differential - Rising Edge";
    case 3: return "Differential - Falling Edge";
    default: return {};
    }
}

std::vector<TriggerEntry> offeredTriggerModes(int serialValue)
{
    const int highest = serialValue < 100 ? 3 : 1;
    std::vector<TriggerEntry> entries;
    for (int m = 0; m <= highest; ++m)
        entries.push_back({m, std::string(triggerLabel(m))});
    return entries;
}

DeviceType deviceTypeFromTypeText(std::string_view t) { return profileForIdentity(t).type; }

bool isAdjustableType(std::string_view typeText) { return profileForIdentity(typeText).isAdjustable(typeText); }

std::string_view statusBoxText(int status)
{
    switch (status) {
    case -1: return "Disconnected";
    case 0:
    case 3: return "Connected - Idle";
    case 1: return "Collecting Pre-Trigger Data";
    case 2: return "Collecting Post-Trigger Data and storing to flash";
    default: return {};
    }
}

int GetTNinfo(AppState& app, Operator& op, DeviceInfo& info)
{
    std::string first, second;
    info.unread.clear();
    // One identity query: 0 answered, 1 when the exchange failed (already
    // reported) and the query is skipped, -1 for an invalid reply. The message of
    // the first query not answered is kept: a field left as it was is not read.
    std::string_view message;
    auto query = [&](std::string_view command, std::string_view name, std::string_view text) -> int {
        message = text;
        const Answer answer = askInstrument(app, op, std::string(command), name, {}, first, second);
        if (answer == Answer::Received)
            return 0;
        if (info.unread.empty())
            info.unread = text;
        return answer == Answer::Rejected ? -1 : 1;
    };
    auto reject = [&]() {
        op.message(CommErrorTitle, message);
        return -1;
    };

    int r = query(commands::WhoAreYou, "WHO_ARE_YOU", "Communication error getting Torvan type");
    if (r < 0)
        return reject();
    if (r == 0) {
        info.typeText = first;
        info.deviceType = deviceTypeFromTypeText(first);
    }

    r = query(commands::SerialNumber, "SERIAL_NUMBER", "Communication error getting Torvan serial number");
    if (r < 0)
        return reject();
    if (r == 0) {
        info.serialNumber = first;
        info.serialValue = leadingValue(first);
    }

    r = query(commands::CalDate, "CAL_DATE", "Communication error getting Torvan calibration date");
    if (r < 0)
        return reject();
    if (r == 0)
        info.calDate = first.substr(0, first.find('\r'));

    r = query(commands::Firmware, "FIRMWARE", "Communication error getting Torvan firmware version");
    if (r < 0)
        return reject();
    if (r == 0)
        info.firmware = first;

    r = query(commands::GetTrigger, "GETTRIGGER", "Communication error getting Torvan trigger setting");
    if (r < 0) {
        // The ring keeps its entries and triggerInvalid its value.
        op.message(CommErrorTitle, message);
    } else if (r == 0) {
        const std::optional<int> mode = decimalValue(first);
        const int highest = info.serialValue < 100 ? 3 : 1;
        if (mode && *mode >= 0 && *mode <= highest) {
            info.triggerEntries = offeredTriggerModes(info.serialValue);
            info.triggerColor = colors::Black;
            info.triggerSelected = *mode;
            info.triggerMode = *mode;
            app.triggerInvalid = 0;
        } else {
            app.triggerInvalid = 1;
            op.message("Invalid trigger Setting in Torvan", "Invalid Torvan trigger setting - Reset the Torvan Trigger");
            info.triggerEntries.clear();
            info.triggerEntries.push_back({-1, std::string(TriggerNotSetLabel)});
            for (auto& e : offeredTriggerModes(info.serialValue))
                info.triggerEntries.push_back(std::move(e));
            info.triggerColor = colors::Red;
            info.triggerSelected = -1;
        }
    }

    r = query(commands::GetTestComment, "GETTESTCOMMENT", "Communication error getting Torvan TEST COMMENT");
    if (r < 0)
        return reject();
    if (r == 0) {
        // The instrument keeps the field separator '#' as byte 3; a comma would
        // split the comment in the CSV files, and a line end would end its header
        // line there (the file would then read back as no samples).
        std::string comment = first;
        for (char& c : comment) {
            if (c == '\x03')
                c = '#';
            else if (c == ',')
                c = '_';
            else if (c == '\r' || c == '\n')
                c = ' ';
        }
        info.testComment = std::move(comment);
    }

    // A query whose exchange failed was skipped; a link lost on the way has been
    // reported, and the caller sees it closed. Either way the fields it did not
    // bring are named in info.unread.
    if (DumpInfo(app, op, info) != 0 && info.unread.empty())
        info.unread = DumpInfoErrorText;
    return 0;
}

int DumpInfo(AppState& app, Operator& op, DeviceInfo& info)
{
    std::string first, second;
    if (askInstrument(app, op, std::string(commands::DumpInfo), "DUMPINFO", DumpInfoErrorText, first, second) !=
        Answer::Received)
        return -1;
    info.dataStartMs = first;
    info.dataStopMs = second;
    const int start = leadingValue(first);
    const int stop = leadingValue(second);
    if (start < stop) {
        info.downloadMinMs = start;
        info.downloadMaxMs = stop;
    } else {
        info.downloadMinMs = -30000;
        info.downloadMaxMs = 30000;
    }
    return 0;
}

int CheckStatus(AppState& app, Operator& op)
{
    std::string buffer(commands::Status);
    const int r = sendRcv(app, op, buffer);
    if (r != 0)
        return r;
    std::string first, second;
    if (Parser("S", buffer, first, second) != 0) {
        op.message(CommErrorTitle, "in check status");
        return -1;
    }
    const std::optional<int> status = decimalValue(first);
    if (!status || *status < 0 || *status > 3)
        return -1;
    return *status;
}

}  // namespace torvan
