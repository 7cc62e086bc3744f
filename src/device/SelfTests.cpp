// SPDX-License-Identifier: GPL-3.0-or-later
// The memory self-tests, the trigger mode and the test comment.

#include <string>

#include "device/Connection.h"
#include "device/Frame.h"
#include "device/Service.h"
#include "device/ServiceSupport.h"

namespace torvan {

using service::CommErrorTitle;

namespace {

// A self-test answers when it is done: the reply timeout is raised for it.
int selfTest(AppState& app, Operator& op, std::string_view command, std::string_view name, int timeoutMs,
             std::string_view rejectText, std::string& first, std::string& second)
{
    // The scope must be declared before the exchange: its constructor raises the timeout,
    // askInstrument then waits under it, and its destructor restores the normal value after the
    // result is known, on failure too.
    const service::TimeoutScope timeout(app, timeoutMs);
    return askInstrument(app, op, std::string(command), name, rejectText, first, second) == Answer::Received ? 0 : -1;
}

}  // namespace

int RamTest(AppState& app, Operator& op)
{
    std::string first, second;
    if (selfTest(app, op, commands::RamTest, "RAMTEST", servicetimeouts::RamTest,
                 "Error getting ram test result from the Torvan", first, second) != 0)
        return -1;
    // Only the first field makes the result; the second is received because the exchange fills
    // both.
    return leadingValue(first);
}

int FlashTest(AppState& app, Operator& op)
{
    std::string first, second;
    if (selfTest(app, op, commands::FlashTest, "FLASHTEST", servicetimeouts::FlashTest,
                 "Error getting flash test result from the Torvan", first, second) != 0)
        return -1;
    // The first field decides. At 0 the second is not looked at; otherwise the second supplies the
    // result, so fields 1 and 4096 give 4096.
    return leadingValue(first) == 0 ? 0 : leadingValue(second);
}

int SDCardTest(AppState& app, Operator& op)
{
    std::string first, second;
    if (selfTest(app, op, commands::SdCardTest, "SDCARDTEST", servicetimeouts::SdCardTest,
                 "Error getting SD Card test result from the Torvan", first, second) != 0)
        return -1;
    return leadingValue(first);
}

int TriggerSet(AppState& app, Operator& op, int mode)
{
    std::string first, second;
    // No reject text is passed, because an invalid reply and a "BAD" field share the single popup
    // below.
    const Answer answer = askInstrument(app, op, formatCommand("TRIGGERSET", {mode}), "TRIGGERSET", {}, first, second);
    if (answer == Answer::NotExchanged)
        return -1;
    if (answer == Answer::Rejected || contains(first, "BAD")) {
        op.message(CommErrorTitle, "Error setting Torvan Trigger");
        return -1;
    }
    return 0;
}

// The result is one byte longer than the input: "A#1" becomes A, byte 3, 1, CR. Length and commas
// are left alone here; cleanTestComment deals with those.
std::string testCommentBytes(std::string_view comment)
{
    std::string bytes(comment);
    for (char& c : bytes)
        if (c == '#')
            c = '\x03';  // '#' would end a field in the instrument
    bytes += '\r';
    return bytes;
}

std::string cleanTestComment(std::string_view text)
{
    // Counted in characters: a UTF-8 continuation byte does not start one.
    auto characters = [](std::string_view s) {
        std::size_t n = 0;
        // The top two bits of a continuation byte are 10, so masking with 0xC0 gives 0x80. "é" is
        // the bytes C3 A9 and counts once.
        for (char c : s)
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        return n;
    };
    std::string out(text);
    if (characters(out) > 80) {
        std::size_t kept = 0, at = 0;
        for (; at < out.size(); ++at) {
            if ((static_cast<unsigned char>(out[at]) & 0xC0) != 0x80) {
                // Stops on the first byte of the 80th character, so the cut never splits a
                // multi-byte one. A text of 80 characters stays whole, one of 81 becomes 79.
                if (kept == 79)
                    break;
                ++kept;
            }
        }
        out.resize(at);
    }
    // Replacing byte by byte is sound in UTF-8, where a comma's value never occurs inside a
    // multi-byte character.
    for (char& c : out)
        if (c == ',')
            c = '_';
    return out;
}

// Two exchanges run under one raised timeout. `buffer` carries the command out and the reply back,
// so it is checked for the prompt before the text overwrites it.
int SetTestComment(AppState& app, Operator& op, std::string_view comment)
{
    const service::TimeoutScope timeout(app, servicetimeouts::TestComment);
    std::string buffer(commands::SetTestComment);
    if (sendRcv(app, op, buffer) != 0)
        return -1;
    if (!contains(buffer, "COMMENT")) {
        op.message(CommErrorTitle, "ATD not set in Torvan");
        return -1;
    }
    // The text goes as it is, without name, checksum or line feed; its answer only ends the exchange.
    buffer = testCommentBytes(comment);
    return sendRcv(app, op, buffer) == 0 ? 0 : -1;
}

}  // namespace torvan
