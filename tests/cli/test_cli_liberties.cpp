// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli against an instrument that takes the liberties the protocol allows,
// one at a time (127.0.19.N): where the program copes, the command exits 0 with
// the very file (or output) of a run without it; where it cannot, it exits 1 with
// the one message that says why and writes nothing.

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <functional>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "device/Connection.h"
#include "sim/Simulator.h"

using namespace torvan;
using namespace torvan::clitest;

namespace {

sim::Fault fault(sim::FaultKind kind, const std::string& command, long long value = 0, long long at = 0)
{
    sim::Fault f;
    f.kind = kind;
    f.command = command;
    f.value = value;
    f.at = at;
    return f;
}

struct Case {
    const char* name;
    const char* command;  // "download", "erase" or "info"
    std::function<void(sim::SimulatorOptions&)> options;
    std::vector<sim::Fault> faults;
    int exitCode;
    std::vector<std::string> messages;  // the lines on standard error, when it fails
};

const std::string Lost = std::string(linktext::CommErrorTitle) + ": " +
                         "Connection to the Torvan has been lost.\n Try Reconnnecting\nCheck Torvan power or reboot the Torvan";
// Nobody is there to press "Continue": the command gives up on the link.
const std::string GaveUp = std::string(linktext::CommErrorTitle) + ": " +
                           "Communication Error with Torvan\nPress continue to try again, or press Disconnect [Disconnect]";

const Case Cases[] = {
    {"LineFeedOnly", "download", [](sim::SimulatorOptions& o) { o.lineEnd = "\n"; }, {}, 0, {}},
    {"InPieces", "download",
     [](sim::SimulatorOptions& o) {
         o.replyPieces = 3;
         o.replyPieceDelayMs = 30;
     },
     {}, 0, {}},
    {"PlusSigns", "download", [](sim::SimulatorOptions& o) { o.plusSigns = o.longestPositions = true; }, {}, 0, {}},
    {"SlowLine", "download", [](sim::SimulatorOptions& o) { o.byteRate = 400'000; }, {}, 0, {}},
    {"StallWithinTheTimeout", "download", {}, {fault(sim::FaultKind::StreamPause, "DUMPBINA", 1500, 100)}, 0, {}},
    {"StallPastTheTimeout", "download", {}, {fault(sim::FaultKind::StreamPause, "DUMPBINA", 2500, 100)}, 1,
     {"COMM ERROR: in data download - download aborted"}},
    {"UnreadableAnnouncement", "download", {}, {fault(sim::FaultKind::WrongChecksum, "DUMPBINA")}, 1,
     {"COMM ERROR: in download"}},
    {"LateAnnouncement", "download", {}, {fault(sim::FaultKind::SlowReply, "DUMPBINA", 2300)}, 1, {GaveUp}},
    {"DroppedAtTheDownload", "download", {}, {fault(sim::FaultKind::DropLink, "DUMPBINA")}, 1, {GaveUp}},
    {"LostDuringTheIdentity", "download", {}, {fault(sim::FaultKind::CloseConnection, "CAL_DATE")}, 1, {Lost}},
    // 3.5 s of "every sector erased" against the program's one-second polls.
    {"EraseLingersAtEveryErased", "erase", [](sim::SimulatorOptions& o) { o.eraseHoldMs = 350'000; }, {}, 0, {}},
    {"EraseAnswersUnasked", "erase", [](sim::SimulatorOptions& o) { o.eraseAnswerUnprompted = true; }, {}, 0, {}},
    {"InfoLineFeedOnly", "info", [](sim::SimulatorOptions& o) { o.lineEnd = "\n"; }, {}, 0, {}},
    {"InfoLostDuringTheIdentity", "info", {}, {fault(sim::FaultKind::CloseConnection, "FIRMWARE")}, 1, {Lost}},
};

QStringList arguments(const Case& c, const std::string& address)
{
    QStringList a{c.command, "--address", QString::fromStdString(address)};
    if (std::string(c.command) == "download")
        a << "--start" << "-10" << "--stop" << "40" << "--out" << "out/T1.CSV" << "--timestamp"
          << "2026-01-15 10:20:30";
    return a;
}

// What standard error holds for the program's messages: one "Title: text" line each.
std::string messagesText(const std::vector<std::string>& messages)
{
    std::string out;
    for (const auto& m : messages)
        out += m + "\n";
    return out;
}

class CliLiberties : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CliLiberties, ExitCodeMessagesAndFileAsWithoutOrNothingWritten)
{
    const Case& c = Cases[GetParam()];
    const std::string address = "127.0.19." + std::to_string(40 + GetParam());
    WorkFolder dir;
    std::filesystem::create_directories(dir.path() / "out");

    // The same instrument without the liberty first: what a good run gives.
    CliResult plain;
    std::string plainFile;
    {
        sim::Simulator simulator(holding(address, "SIDIIs", "57"));
        ASSERT_TRUE(simulator.start()) << simulator.lastError();
        plain = cli(dir.path(), arguments(c, address));
        ASSERT_EQ(plain.exitCode, 0) << plain;
        plainFile = readBytes(dir.path() / "out" / "T1.CSV");
        std::filesystem::remove_all(dir.path() / "out");
        std::filesystem::create_directories(dir.path() / "out");
    }

    sim::SimulatorOptions o = holding(address, "SIDIIs", "57");
    if (c.options)
        c.options(o);
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    for (const sim::Fault& f : c.faults)
        simulator.injectFault(f);
    const CliResult r = cli(dir.path(), arguments(c, address));
    EXPECT_EQ(simulator.pendingFaults(), 0) << "the liberty was not reached";
    ASSERT_EQ(r.exitCode, c.exitCode) << r;
    if (c.exitCode == 0) {
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, plain.err);
        if (std::string(c.command) == "download") {
            ASSERT_FALSE(plainFile.empty());
            EXPECT_EQ(readBytes(dir.path() / "out" / "T1.CSV"), plainFile) << "not the file of a good run";
        }
    } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, messagesText(c.messages));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out")) << "nothing is written";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCase, CliLiberties, ::testing::Range<std::size_t>(0, std::size(Cases)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(Cases[info.param].name);
                         });

}  // namespace
