// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/RecordingControl.h"

#include "common/Text.h"
#include "device/Connection.h"

namespace torvan {

namespace {
constexpr std::string_view CommErrorTitle = linktext::BadReplyTitle;
constexpr std::size_t EraseReplyBytes = 126;

// One erase reply of at most EraseReplyBytes; the rest of a longer line is
// dropped, so that the next read starts at the next line.
int readEraseReply(Link& link, std::string& reply)
{
    const int status = link.readLine(reply, EraseReplyBytes);
    bool lineEnded = status != LinkOk || reply.size() < EraseReplyBytes || reply.back() == '\n';
    std::string rest;
    while (!lineEnded) {
        const int more = link.readLine(rest, EraseReplyBytes);
        lineEnded = more != LinkOk || rest.size() < EraseReplyBytes || rest.back() == '\n';
    }
    return status;
}

// A command without arguments whose reply carries nothing: 0, or -1 after the
// exchange failed or, with `rejectText`'s popup, the reply was invalid.
int simpleCommand(AppState& app, Operator& op, std::string_view command, std::string_view name,
                  std::string_view rejectText)
{
    std::string first, second;
    return askInstrument(app, op, std::string(command), name, rejectText, first, second) == Answer::Received ? 0
                                                                                                               : -1;
}
}  // namespace

int Erase(AppState& app, Operator& op)
{
    Link* link = app.instrumentSession.get();
    // A link that died is reported by the next exchange, which finds it gone.
    if (!link || link->write(commands::Erase) != LinkOk) {
        op.message("Comm Error", "in Erase, memory not erased");
        return -1;
    }
    op.statusText("ERASING FLASH MEMORY", colors::DarkRed);
    return 0;
}

int EraseStatus(AppState& app, Operator& op, DeviceInfo& info, int pollIntervalMs, int timeoutMs)
{
    op.progressOpen("ERASE Status", "Percent Complete");
    if (app.instrumentSession)
        app.instrumentSession->setTimeoutMs(timeoutMs);

    // Every way out closes the popup and gives the link its normal timeout back.
    bool restored = false;
    auto restore = [&] {
        if (restored)
            return;
        restored = true;
        op.progressClose();
        if (app.instrumentSession)
            app.instrumentSession->setTimeoutMs(linkdefaults::TimeoutMs);
    };
    struct Guard {
        decltype(restore)& f;
        ~Guard() { f(); }
    } guard{restore};

    // A link that died under the erase is closed and reported like any lost link.
    // A reply that did not come in time may still come: a progress line, or the
    // final answer and the line after it.
    auto failed = [&](int status, bool querySent) {
        if (status == LinkLost) {
            reportLostLink(app, op);
        } else if (querySent && app.instrumentSession) {
            noteAbandonedReply(*app.instrumentSession);
            noteAbandonedReply(*app.instrumentSession);
        }
        return -1;
    };

    std::string reply;
    std::string first, second;
    int result = -1;
    // When the progress replies began to say that every sector is erased.
    bool allErasedSeen = false;
    std::chrono::steady_clock::time_point allErasedSince{};
    for (;;) {
        op.wait(pollIntervalMs);
        Link* link = app.instrumentSession.get();
        if (!link)
            return -1;
        int status = link->write(commands::EraseProgress);
        if (status != LinkOk)
            return failed(status, false);
        status = readEraseReply(*link, reply);
        if (status != LinkOk)
            return failed(status, true);

        if (contains(reply, "ERASE")) {
            const bool valid = Parser("ERASE", reply, first, second) == 0;
            const std::optional<int> n = valid ? decimalValue(first) : std::nullopt;
            if (!n) {
                // The line that follows the final answer is still read, so the
                // next command gets its own reply.
                readEraseReply(*link, reply);
                op.message(CommErrorTitle, " in erase status");
                return -1;
            }
            result = *n;
            break;
        }
        if (Parser("E", reply, first, second) != 0)
            continue;  // an unreadable progress line is skipped
        const std::optional<int> done = decimalValue(first);
        const std::optional<int> total = decimalValue(second);
        if (done && total && *done >= 0 && *done < *total)
            op.progressUpdate(static_cast<int>(static_cast<long long>(*done) * 100 / *total));
        // The instrument may go on saying every sector is erased for a while before
        // its final answer; one garbled past recognition would be waited for
        // forever, so the wait is bounded by the erase's own timeout. The line that
        // followed a lost answer has put every later answer one query behind: the
        // last one still comes.
        const bool allErased = done && total && *total > 0 && *done >= *total;
        const auto now = std::chrono::steady_clock::now();
        if (!allErased || !allErasedSeen)
            allErasedSince = now;
        allErasedSeen = allErased;
        if (allErased && now - allErasedSince >= std::chrono::milliseconds(timeoutMs)) {
            readEraseReply(*link, reply);
            op.message(CommErrorTitle, " in erase status");
            return -1;
        }
    }

    // The instrument sends one more line after its final answer.
    if (Link* link = app.instrumentSession.get())
        readEraseReply(*link, reply);

    op.progressClose();
    restored = true;
    op.statusText("Connected - Idle", colors::DarkGreen);
    if (app.instrumentSession)
        app.instrumentSession->setTimeoutMs(linkdefaults::TimeoutMs);
    DumpInfo(app, op, info);
    return result;
}

int Arm(AppState& app, Operator& op, const ArmSettings& settings, DeviceType type)
{
    std::string first, second;
    const Answer answer = askInstrument(app, op, formatCommand("ARM", {settings.linear ? settings.stopMs : 0, settings.postMs}),
                                        "ARM", "Bad Response to Arm command, Arm Aborted", first, second);
    if (answer == Answer::Rejected)
        // The arm may have reached the instrument; make sure it is not left armed.
        Disarm(app, op);
    if (answer != Answer::Received)
        return -1;
    if (contains(first, "ERASED")) {
        op.message("ERROR", "Torvan Flash Memory not Erased, ARM Aborted");
        return -1;
    }
    if (contains(first, "BAD")) {
        op.message("ERROR", "Linear Buffer stop time must be greater than 0, Arm Aborted");
        return -1;
    }
    if (contains(second, "BAD")) {
        op.message("ERROR", "Data to collect after Trigger must be greater than 0 and less than " +
                                std::to_string(profileOf(type).postTriggerMaxMs) + ", Arm Aborted");
        return -1;
    }
    op.statusText("Collecting Pre-Trigger Data", colors::DarkRed);
    return 0;
}

int Disarm(AppState& app, Operator& op)
{
    return simpleCommand(app, op, commands::Disarm, "D", "in disarm");
}

int Trigger(AppState& app, Operator& op)
{
    return simpleCommand(app, op, commands::Trigger, "T", "in trigger");
}

int NORFLASH(AppState& app, Operator& op, DeviceInfo& info)
{
    const int r = simpleCommand(app, op, commands::NorFlash, "NORFLASH", "in forcing NOR Flash use");
    DumpInfo(app, op, info);
    op.message("FLASH USE", "SD CARD Read disabled until Torvan is Rebooted");
    return r;
}

}  // namespace torvan
