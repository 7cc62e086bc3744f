// SPDX-License-Identifier: GPL-3.0-or-later
// The link, identity, recording control and download against the simulated
// instrument over real TCP on loopback (one address per test, port 3000).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "SimRig.h"

namespace torvan {
namespace {

using testing::SimRig;
using sim::Fault;
using sim::FaultKind;

// Takes the device layer through connecting, identity, arming, erasing and downloading, and checks
// return codes, popups, the lines sent and the state left in the application. Each test sets up
// the simulator's options, connects, may queue faults for chosen commands, and announces the
// popups it expects before the call that raises them. Return value -1 stands for a failed command,
// while a status check gives -2 once the link is lost. Most failures are followed by a plain
// status query, which succeeds only if no part of the bad reply is left in the link.
TEST(DeviceSim, SyncAndIdentityFillDeviceInfoAndTheRecord)
{
    SimRig rig(100, [](sim::SimulatorOptions& o) {
        o.typeText = "WorldSID";
        o.serialNumber = "57";
        // The identity keeps only the text before the carriage return, so "REV B" must not show up
        // in the date.
        o.calDate = "01-15-2026\rREV B";
        o.firmware = "TN 6.0.3";
        o.triggerMode = 3;
        // The comma comes back as an underscore, as in "crash#12_ left".
        o.testComment = "crash#12, left";
    });
    ASSERT_TRUE(rig.connectTcp());
    // The sync at connection already stores the instrument's status, here 0.
    EXPECT_EQ(rig.app.linkStatus, 0);
    EXPECT_EQ(rig.app.connectionType, 1);

    ASSERT_EQ(GetTNinfo(rig.app, rig.op, rig.info), 0);
    EXPECT_EQ(rig.info.typeText, "WorldSID");
    EXPECT_EQ(deviceTypeFromTypeText(rig.info.typeText), WorldSid);
    EXPECT_EQ(rig.info.serialNumber, "57");
    EXPECT_EQ(rig.info.serialValue, 57);
    EXPECT_EQ(rig.info.calDate, "01-15-2026");
    EXPECT_EQ(rig.info.firmware, "TN 6.0.3");
    EXPECT_EQ(rig.info.testComment, "crash#12_ left");
    EXPECT_EQ(rig.info.triggerSelected, 3);
    EXPECT_EQ(rig.info.triggerEntries.size(), 4u);
    EXPECT_EQ(rig.info.triggerColor, colors::Black);
    EXPECT_EQ(rig.app.triggerInvalid, 0);
    // What a download records of the instrument.
    EXPECT_EQ(rig.info.deviceType, WorldSid);
    EXPECT_EQ(rig.info.triggerMode, 3);
    // An erased instrument holds no data: the window opens to +-30000 ms.
    EXPECT_EQ(rig.info.dataStartMs, "0");
    EXPECT_EQ(rig.info.downloadMinMs, -30000);
    EXPECT_EQ(rig.info.downloadMaxMs, 30000);

    // The first line is the sync of the connection and the other seven are the identity queries in
    // their order. The number after the last '#' is the sum of the characters before it, modulo
    // 256: "S#" is 83 + 35 = 118.
    const std::vector<std::string> expected = {"S#118",          "WHO_ARE_YOU#164",   "SERIAL_NUMBER#11",
                                               "CAL_DATE#112",   "FIRMWARE#128",      "GETTRIGGER#23",
                                               "GETTESTCOMMENT#86", "DUMPINFO#133"};
    EXPECT_EQ(rig.lines(), expected);
    EXPECT_TRUE(rig.op.popups().empty());
}

TEST(DeviceSim, TriggerModeValidityDependsOnTheSerialNumber)
{
    struct Case {
        std::string serial;
        int mode;
        bool valid;
        std::size_t entries;  // offered entries, the -1 entry not counted
    };
    // Serial numbers 57 and 99 are offered four trigger modes and 120 only two, so mode 3 is valid
    // for 57 but not for 120. Mode -1 is invalid even where all four are offered.
    const Case cases[] = {
        {"57", 3, true, 4}, {"120", 3, false, 2}, {"57", -1, false, 4}, {"120", 1, true, 2}, {"99", 2, true, 4},
    };
    SimRig rig(101);
    ASSERT_TRUE(rig.connectTcp());
    for (const Case& c : cases) {
        // The options change while the link is open, so each case needs only a new identity read.
        rig.sim.update([&](sim::SimulatorOptions& o) {
            o.serialNumber = c.serial;
            o.triggerMode = c.mode;
        });
        // 9 is no mode used in the cases, so it shows whether the read replaced the value.
        rig.info.triggerMode = 9;
        rig.op.clear();
        if (!c.valid)
            rig.op.expectMessage("Invalid trigger Setting in Torvan");
        // An invalid trigger setting does not fail the read: the result is 0 and the fault shows
        // in triggerInvalid and the popup.
        ASSERT_EQ(GetTNinfo(rig.app, rig.op, rig.info), 0);
        EXPECT_EQ(rig.app.triggerInvalid, c.valid ? 0 : 1) << c.serial << " mode " << c.mode;
        if (c.valid) {
            EXPECT_EQ(rig.info.triggerSelected, c.mode);
            EXPECT_EQ(rig.info.triggerMode, c.mode);
            EXPECT_EQ(rig.info.triggerEntries.size(), c.entries);
            EXPECT_EQ(rig.info.triggerColor, colors::Black);
        } else {
            EXPECT_EQ(rig.op.messages().at(0).text, "Invalid Torvan trigger setting - Reset the Torvan Trigger");
            EXPECT_EQ(rig.info.triggerSelected, -1);
            // An invalid setting puts a warning entry in front of the offered ones, so serial
            // number 120 gets 2 + 1 = 3.
            ASSERT_EQ(rig.info.triggerEntries.size(), c.entries + 1);
            EXPECT_EQ(rig.info.triggerEntries[0].label, "TRIGGER NOT SET !!!!!!!!!!!!!!!!!!");
            EXPECT_EQ(rig.info.triggerColor, colors::Red);
            EXPECT_EQ(rig.info.triggerMode, 9) << "an invalid mode is not taken over";
        }
    }
}

TEST(DeviceSim, DumpInfoLimitsTheDownloadWindowToTheRecordedSpan)
{
    SimRig rig(102, [](sim::SimulatorOptions& o) {
        o.status = 3;
        o.erased = false;
        o.recordStartMs = -10;
        o.recordStopMs = 400;
    });
    ASSERT_TRUE(rig.connectTcp());
    EXPECT_EQ(rig.app.linkStatus, 3);
    ASSERT_EQ(DumpInfo(rig.app, rig.op, rig.info), 0);
    EXPECT_EQ(rig.info.dataStartMs, "-10");
    EXPECT_EQ(rig.info.dataStopMs, "400");
    // With a recording in memory the window is the recorded span, not the +-30000 ms of an erased
    // instrument.
    EXPECT_EQ(rig.info.downloadMinMs, -10);
    EXPECT_EQ(rig.info.downloadMaxMs, 400);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
}

TEST(DeviceSim, ConnectionClosedMidExchangeIsALostLink)
{
    SimRig rig(103);
    ASSERT_TRUE(rig.connectTcp());
    // Set to 0 first, so that the -1 below can only come from the loss of the link.
    rig.app.infoStale = 0;
    rig.sim.injectFault(testing::fault(FaultKind::CloseConnection, "S"));
    rig.op.expectMessage("Communication Error");
    // -2 tells a lost link from a command that failed on a working one, which gives -1.
    EXPECT_EQ(CheckStatus(rig.app, rig.op), -2);
    EXPECT_EQ(rig.op.messages().at(0).text,
              "Connection to the Torvan has been lost.\n Try Reconnnecting\nCheck Torvan power or reboot the Torvan");
    EXPECT_EQ(rig.app.linkStatus, -1);
    EXPECT_EQ(rig.app.infoStale, -1);
    EXPECT_FALSE(rig.app.instrumentSession);
    EXPECT_FALSE(rig.app.resourceManager);
    EXPECT_GE(rig.timerStops, 1);
    // The loss is reported once; later commands fail quietly.
    EXPECT_EQ(CheckStatus(rig.app, rig.op), -2);
    EXPECT_EQ(rig.op.popups().size(), 1u);
}

TEST(DeviceSim, SilentInstrumentAsksContinueOrDisconnect)
{
    SimRig rig(104);
    ASSERT_TRUE(rig.connectTcp());

    // "Continue": the link stays, the command fails, the next one works.
    rig.sim.injectFault(testing::fault(FaultKind::Silence, "S"));
    // The first argument is the button the operator presses: 1 continues and 2 disconnects.
    rig.op.expectTwoButtons(1, "Communication Error");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(CheckStatus(rig.app, rig.op), -1);
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    // The upper limit of two timeouts shows that the silent query is not repeated before the
    // operator is asked.
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
    EXPECT_EQ(rig.op.popups().at(0).text,
              "Communication Error with Torvan\rPress continue to try again, or press Disconnect");
    ASSERT_TRUE(rig.app.instrumentSession);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 0);

    // "Disconnect": flags cleared, link closed, the page shows it.
    rig.app.demoRunning = 1;
    rig.app.ioCheckRunning = 1;
    rig.app.linkStatus = 1;
    rig.sim.injectFault(testing::fault(FaultKind::Silence, "S"));
    rig.op.expectTwoButtons(2, "Communication Error");
    // The result is -1 and not -2, because here the operator ended the link and it was not lost.
    EXPECT_EQ(CheckStatus(rig.app, rig.op), -1);
    EXPECT_FALSE(rig.app.instrumentSession);
    EXPECT_EQ(rig.app.linkStatus, -1);
    EXPECT_EQ(rig.app.demoRunning, 0);
    EXPECT_EQ(rig.app.ioCheckRunning, 0);
    EXPECT_EQ(rig.disconnectedShown, 1);
}

TEST(DeviceSim, SyncGivesUpAfterFiveBadReplies)
{
    SimRig rig(105);
    // The simulator is started by itself, because connectTcp() would already run the sync that is
    // to be counted.
    ASSERT_TRUE(rig.sim.start());
    // Four bad replies: the fifth attempt succeeds.
    for (int i = 0; i < 4; ++i)
        rig.sim.injectFault(testing::fault(FaultKind::WrongChecksum, "S"));
    ASSERT_EQ(ConnectEthernet(rig.app, rig.address()), 0);
    EXPECT_EQ(EthernetSync(rig.app, rig.op), 0);
    // Opening the connection sends no status query, so the five counted here are the four rejected
    // attempts and the good one.
    EXPECT_EQ(rig.sim.commandCount("S"), 5);

    // The replies are now bad in their name instead of their checksum, and both kinds count as a
    // failed attempt.
    for (int i = 0; i < 5; ++i)
        rig.sim.injectFault(testing::fault(FaultKind::WrongName, "S"));
    rig.op.expectMessage("Comm Error");
    EXPECT_EQ(EthernetSync(rig.app, rig.op), -1);
    EXPECT_EQ(rig.op.messages().at(0).text, "could not synch with Torvan");
    // Five more queries and no sixth: the sync gives up and closes the link.
    EXPECT_EQ(rig.sim.commandCount("S"), 10);
    EXPECT_FALSE(rig.app.instrumentSession);
}

TEST(DeviceSim, ConnectEthernetRefusesWhatIsNotAnAddressAndAnEmptyPort)
{
    AppState app;
    EXPECT_EQ(ConnectEthernet(app, "127.0.0.106"), -1) << "nobody listens there";
    // Only a plain numeric address is taken. A text with a port and suffix, a host name and an
    // empty text are all refused.
    EXPECT_EQ(ConnectEthernet(app, "127.0.0.1::4000::SOCKET"), -1);
    EXPECT_EQ(ConnectEthernet(app, "localhost"), -1);
    EXPECT_EQ(ConnectEthernet(app, ""), -1);
    EXPECT_FALSE(app.instrumentSession);
}

// "127.0.24.010" is the instrument at .10, not the one at .8 that an octal
// reading would reach: the Connect page's field and the command line both come here.
TEST(DeviceSim, AZeroPaddedAddressReachesTheInstrumentItNames)
{
    sim::SimulatorOptions ten;
    ten.address = "127.0.24.10";
    ten.log = false;
    // Copied from the first set, so the two simulators differ in nothing but the address.
    sim::SimulatorOptions eight = ten;
    eight.address = "127.0.24.8";
    sim::Simulator at10(ten);
    sim::Simulator at8(eight);
    ASSERT_TRUE(at10.start()) << at10.lastError();
    ASSERT_TRUE(at8.start()) << at8.lastError();
    AppState app;
    testing::FakeOperator op;
    ASSERT_EQ(ConnectEthernet(app, "127.0.24.010"), 0);
    EXPECT_EQ(CheckStatus(app, op), 0);
    Disconnect(app);
    EXPECT_EQ(at10.commandCount("S"), 1);
    // No connection at all may reach .8, which is where 010 read as octal would lead.
    EXPECT_EQ(at8.connectionsAccepted(), 0);
    EXPECT_EQ(ConnectEthernet(app, "127.0.24.0010"), -1) << "more than three digits";
    // Hexadecimal parts are refused too, although 0x7f would be 127.
    EXPECT_EQ(ConnectEthernet(app, "0x7f.0.24.10"), -1);
}

TEST(DeviceSim, ArmVerdictsInTheirOrderWorldSid)
{
    SimRig rig(107, [](sim::SimulatorOptions& o) {
        o.typeText = "WorldSID";
        o.status = 3;
        o.erased = false;
    });
    ASSERT_TRUE(rig.connectTcp());
    struct Case {
        // The settings are, in order, whether the buffer is linear, the linear stop time and the
        // time to collect after the trigger.
        ArmSettings settings;
        std::string sent;
        std::string popup;  // "" when the arm succeeds
    };
    const Case cases[] = {
        // Not erased wins even though the post-trigger time is bad too.
        {{false, 5000, 25000}, "ARM#0#25000#", "Torvan Flash Memory not Erased, ARM Aborted"},
    };
    for (const Case& c : cases) {
        rig.op.expectMessage("ERROR");
        EXPECT_EQ(Arm(rig.app, rig.op, c.settings, WorldSid), -1);
        EXPECT_EQ(rig.op.messages().back().text, c.popup);
        // Checking the line sent shows that the refusal came from the instrument and not from a
        // check in the program. The checksum is left out of the comparison.
        EXPECT_EQ(rig.lines().back().substr(0, c.sent.size()), c.sent);
    }

    // Erase, then the instrument's checks of the two times.
    rig.sim.update([](sim::SimulatorOptions& o) { o.eraseSectors = 2; });
    // The first refusal was about memory that is not erased and hides the other two, so the memory
    // has to be empty before the times can be tested.
    ASSERT_EQ(Erase(rig.app, rig.op), 0);
    ASSERT_EQ(EraseStatus(rig.app, rig.op, rig.info, 20), 0);
    // The first case has a linear stop time of 30000 that is refused. In the second the
    // post-trigger time is exactly 25000, and the limit itself is already too much.
    const Case afterErase[] = {
        {{true, 30000, 2000}, "ARM#30000#2000#", "Linear Buffer stop time must be greater than 0, Arm Aborted"},
        {{false, 0, 25000}, "ARM#0#25000#",
         "Data to collect after Trigger must be greater than 0 and less than 25000, Arm Aborted"},
    };
    for (const Case& c : afterErase) {
        rig.op.expectMessage("ERROR");
        EXPECT_EQ(Arm(rig.app, rig.op, c.settings, WorldSid), -1);
        EXPECT_EQ(rig.op.messages().back().text, c.popup);
        EXPECT_EQ(rig.lines().back().substr(0, c.sent.size()), c.sent);
    }

    // Circular: TSTOP is not sent.
    EXPECT_EQ(Arm(rig.app, rig.op, {false, 5000, 2000}, WorldSid), 0);
    // The stop time of 5000 goes out as 0 because the buffer is circular. The characters up to the
    // last '#' add up to 571, and 571 - 2 x 256 = 59.
    EXPECT_EQ(rig.lines().back(), "ARM#0#2000#59");
    EXPECT_EQ(rig.op.lastStatus(), "Collecting Pre-Trigger Data");
    EXPECT_EQ(rig.op.lastStatusColor(), colors::DarkRed);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 1);
}

TEST(DeviceSim, ArmOfOtherTypesAndUnreadableArmReply)
{
    SimRig rig(108, [](sim::SimulatorOptions& o) { o.typeText = "50th"; });
    ASSERT_TRUE(rig.connectTcp());

    rig.op.expectMessage("ERROR");
    // The limit depends on the device type: 30000 for this one where the WorldSID has 25000. Again
    // the limit itself is refused.
    EXPECT_EQ(Arm(rig.app, rig.op, {false, 0, 30000}, Hybrid50th), -1);
    EXPECT_EQ(rig.op.messages().back().text,
              "Data to collect after Trigger must be greater than 0 and less than 30000, Arm Aborted");

    // An arm reply that does not check: popup, and a disarm to be sure.
    rig.sim.injectFault(testing::fault(FaultKind::WrongChecksum, "ARM"));
    rig.op.expectMessage("COMM ERROR");
    EXPECT_EQ(Arm(rig.app, rig.op, {true, 25000, 2000}, Hybrid50th), -1);
    EXPECT_EQ(rig.op.messages().back().text, "Bad Response to Arm command, Arm Aborted");
    const auto lines = rig.lines();
    ASSERT_GE(lines.size(), 2u);
    // The program cannot tell from an unreadable reply whether the instrument is armed, so the
    // disarm must come directly after the arm.
    EXPECT_EQ(lines[lines.size() - 2], "ARM#25000#2000#2");
    EXPECT_EQ(lines.back(), "D#103");
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 0);

    // Linear arm, software trigger, then the recording is stored.
    ASSERT_EQ(Arm(rig.app, rig.op, {true, 25000, 2000}, Hybrid50th), 0);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 1);
    EXPECT_EQ(Trigger(rig.app, rig.op), 0);
    EXPECT_EQ(rig.lines().back(), "T#119");
    // The recording may already be stored when the status is read, so 2 and 3 are both accepted.
    const int afterTrigger = CheckStatus(rig.app, rig.op);
    EXPECT_TRUE(afterTrigger == 2 || afterTrigger == 3) << afterTrigger;
}

TEST(DeviceSim, TriggerDisarmAndFlashOnlyReplies)
{
    SimRig rig(109);
    ASSERT_TRUE(rig.connectTcp());
    struct Case {
        std::string command;
        std::string text;
        // Trigger and Disarm have the same signature, so a function pointer lets one loop test
        // both.
        int (*call)(AppState&, Operator&);
    };
    const Case cases[] = {{"T", "in trigger", Trigger}, {"D", "in disarm", Disarm}};
    for (const Case& c : cases) {
        rig.sim.injectFault(testing::fault(FaultKind::WrongChecksum, c.command));
        rig.op.expectMessage("COMM ERROR");
        EXPECT_EQ(c.call(rig.app, rig.op), -1);
        EXPECT_EQ(rig.op.messages().back().text, c.text);
    }
    EXPECT_EQ(Disarm(rig.app, rig.op), 0);
    EXPECT_EQ(rig.lines().back(), "D#103");

    // This popup is a notice and no error, and the call still returns 0.
    rig.op.expectMessage("FLASH USE");
    EXPECT_EQ(NORFLASH(rig.app, rig.op, rig.info), 0);
    EXPECT_EQ(rig.op.messages().back().text, "SD CARD Read disabled until Torvan is Rebooted");
    EXPECT_TRUE(rig.sim.norFlashOnly());
    const auto lines = rig.lines();
    EXPECT_EQ(lines[lines.size() - 2], "NORFLASH#128");
    // The recorded span is read again after the change to flash.
    EXPECT_EQ(lines.back(), "DUMPINFO#133");
}

TEST(DeviceSim, EraseFollowsProgressAndRestoresTheTimeout)
{
    SimRig rig(110, [](sim::SimulatorOptions& o) {
        o.status = 3;
        o.erased = false;
        o.eraseSectors = 40;
        o.eraseSectorMs = 100.0;  // 4000 instrument ms, 40 real ms
    });
    ASSERT_TRUE(rig.connectTcp());
    ASSERT_EQ(Erase(rig.app, rig.op), 0);
    EXPECT_EQ(rig.op.lastStatus(), "ERASING FLASH MEMORY");
    EXPECT_EQ(EraseStatus(rig.app, rig.op, rig.info, 10), 0);
    // The erase lasts only about 40 real ms, so there may be few progress values or none. Those
    // that exist must stay below 100 and never go back.
    for (std::size_t i = 0; i < rig.op.progressValues().size(); ++i) {
        EXPECT_LT(rig.op.progressValues()[i], 100);
        if (i > 0) {
            EXPECT_GE(rig.op.progressValues()[i], rig.op.progressValues()[i - 1]);
        }
    }
    EXPECT_FALSE(rig.op.progressIsOpen());
    EXPECT_EQ(rig.op.lastStatus(), "Connected - Idle");
    // The erase puts the link's timeout back to 2000 ms when it is done.
    EXPECT_EQ(rig.app.instrumentSession->timeoutMs(), 2000);
    // The recorded span is queried last, so the download window follows the memory that is now
    // empty.
    EXPECT_EQ(rig.lines().back(), "DUMPINFO#133");
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 0) << "nothing of the erase is left in the link";

    // An erase with a sector that did not erase returns its count.
    rig.sim.update([](sim::SimulatorOptions& o) { o.eraseResult = 2; });
    ASSERT_EQ(Erase(rig.app, rig.op), 0);
    // The result is the number of sectors that failed, so a positive value is neither success nor
    // a communication error.
    EXPECT_EQ(EraseStatus(rig.app, rig.op, rig.info, 10), 2);
}

TEST(DeviceSim, MalformedStatusRepliesAreRejected)
{
    SimRig rig(117);
    ASSERT_TRUE(rig.connectTcp());
    // The faults cover a wrong checksum or name, too many fields, and parts that are longer than
    // expected.
    const FaultKind kinds[] = {FaultKind::WrongChecksum, FaultKind::WrongName,     FaultKind::ExtraFields,
                               FaultKind::OverlongField, FaultKind::OverlongName, FaultKind::OverlongChecksum};
    for (FaultKind kind : kinds) {
        rig.sim.injectFault(testing::fault(kind, "S"));
        rig.op.expectMessage("COMM ERROR");
        EXPECT_EQ(CheckStatus(rig.app, rig.op), -1) << static_cast<int>(kind);
        EXPECT_EQ(rig.op.messages().back().text, "in check status");
        // This query gets a good reply only if the whole bad line was taken out of the link,
        // including the excess of the overlong ones.
        EXPECT_EQ(CheckStatus(rig.app, rig.op), 0) << "the link is still in step";
    }
}

TEST(DeviceSim, InvalidIdentityRepliesStopTheReadExceptTheTriggerQuery)
{
    SimRig rig(118);
    ASSERT_TRUE(rig.connectTcp());
    struct Case {
        std::string command;
        std::string text;
        // The expected return value of GetTNinfo(); 0 means that it carries on after the bad
        // reply.
        int result;
    };
    const Case cases[] = {
        {"WHO_ARE_YOU", "Communication error getting Torvan type", -1},
        {"SERIAL_NUMBER", "Communication error getting Torvan serial number", -1},
        {"CAL_DATE", "Communication error getting Torvan calibration date", -1},
        {"FIRMWARE", "Communication error getting Torvan firmware version", -1},
        {"GETTRIGGER", "Communication error getting Torvan trigger setting", 0},
        {"GETTESTCOMMENT", "Communication error getting Torvan TEST COMMENT", -1},
    };
    for (const Case& c : cases) {
        // The same record serves all cases, so it is reset or values of the last round could hide
        // a query that was skipped.
        rig.info = DeviceInfo{};
        // The comment is the last query before DUMPINFO. A read that stops at or before it leaves
        // this text in place.
        rig.info.testComment = "previous";
        rig.sim.injectFault(testing::fault(FaultKind::WrongChecksum, c.command));
        // The simulator counts over the whole test, so only the difference to this value belongs
        // to the case.
        const int dumpsBefore = rig.sim.commandCount("DUMPINFO");
        rig.op.expectMessage("COMM ERROR");
        EXPECT_EQ(GetTNinfo(rig.app, rig.op, rig.info), c.result) << c.command;
        EXPECT_EQ(rig.op.messages().back().text, c.text);
        // A rejected query ends the read at once; the trigger query does not.
        EXPECT_EQ(rig.sim.commandCount("DUMPINFO") - dumpsBefore, c.result == 0 ? 1 : 0) << c.command;
        if (c.result == 0) {
            EXPECT_TRUE(rig.info.triggerEntries.empty()) << "the ring keeps what it had";
            // The read went on past the failed trigger query and fetched the simulator's own
            // comment.
            EXPECT_EQ(rig.info.testComment, "WorldSID 50th");
        } else {
            EXPECT_EQ(rig.info.testComment, "previous");
        }
    }
}

TEST(DeviceSim, LinkLostDuringTheIdentityReadSkipsTheRestAndClosesTheLink)
{
    SimRig rig(119);
    ASSERT_TRUE(rig.connectTcp());
    rig.sim.injectFault(testing::fault(FaultKind::CloseConnection, "CAL_DATE"));
    rig.op.expectMessage("Communication Error");
    // Failed exchanges skip their queries; the caller sees the link closed.
    EXPECT_EQ(GetTNinfo(rig.app, rig.op, rig.info), 0);
    EXPECT_EQ(rig.op.popups().size(), 1u) << "the loss is reported once";
    // The serial number is asked for before the calibration date, so it had been read when the
    // link closed. With a result of 0, a caller has to look at the session to notice the loss.
    EXPECT_EQ(rig.info.serialNumber, "57");
    EXPECT_FALSE(rig.app.instrumentSession);
}

TEST(DeviceSim, LinkLostDuringAnEraseClosesTheProgressAndTheLink)
{
    SimRig rig(125, [](sim::SimulatorOptions& o) {
        o.status = 3;
        o.erased = false;
    });
    ASSERT_TRUE(rig.connectTcp());
    rig.sim.injectFault(testing::fault(FaultKind::CloseConnection, "E"));
    // Erase() succeeds although its command makes the instrument close the connection. The loss
    // comes to light only in EraseStatus(), so the popup is expected there.
    ASSERT_EQ(Erase(rig.app, rig.op), 0);
    rig.op.expectMessage("Communication Error");
    EXPECT_EQ(EraseStatus(rig.app, rig.op, rig.info, 10), -1);
    EXPECT_FALSE(rig.op.progressIsOpen());
    EXPECT_FALSE(rig.app.instrumentSession);
    EXPECT_EQ(rig.app.linkStatus, -1);
}

// A rig whose instrument holds a recording from -50 to 2000 ms, for the download tests. The option
// callback refers to the constructor's arguments, so it may run only while the constructor does.
struct Recorded : SimRig {
    explicit Recorded(int n, const std::string& type = "50th", const std::string& serial = "57")
        : SimRig(n, [&](sim::SimulatorOptions& o) {
              o.typeText = type;
              o.serialNumber = serial;
              o.status = 3;
              o.erased = false;
              o.recordStartMs = -50;
              o.recordStopMs = 2000;
          })
    {
    }
    // Builds a request inside the recording, with the recorded span as the limits. Only the mode
    // is required; the default window covers 410 ms.
    DownloadRequest window(int mode, int start = -10, int stop = 400) const
    {
        return {mode, start, stop, "-50", "2000"};
    }
};

TEST(DeviceSim, ConvertedDownloadFillsTheRecord)
{
    Recorded rig(111);
    ASSERT_TRUE(rig.connectTcp());
    ASSERT_EQ(Download(rig.app, rig.op, rig.record, rig.window(ConvertedDownload)), 0);
    // The checksum covers the minus sign as well: the characters up to the last '#' add up to 987,
    // and 987 - 3 x 256 = 219.
    EXPECT_EQ(rig.lines().back(), "DUMPBINA#-10#400#219");
    // From -10 to 400 are 410 ms, which at 10 records per ms give 4100 records.
    EXPECT_EQ(rig.record.sampleCount, 4100);
    EXPECT_EQ(rig.record.columnCount, 26);  // 12 LEDs x 2 + 2 ambient
    // The buffer may be larger than the data, so sizes are checked as a minimum and contents only
    // over the first 4100 x 26 words.
    ASSERT_GE(rig.record.rawWords.size(), 4100u * 26u);
    EXPECT_EQ(rig.op.progressTitles(), std::vector<std::string>{"Download Status"});
    EXPECT_EQ(rig.op.progressValues().back(), 99);
    // Events are handled once for every 102 records, which keeps the display alive: 4100 / 102
    // gives 40 in whole numbers.
    EXPECT_EQ(rig.op.eventsProcessed(), 4100 / 102);
    // The same window again gives the same words, and the link is at a line boundary.
    const std::vector<std::uint16_t> first(rig.record.rawWords.begin(), rig.record.rawWords.begin() + 4100 * 26);
    ASSERT_EQ(Download(rig.app, rig.op, rig.record, rig.window(ConvertedDownload)), 0);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), rig.record.rawWords.begin()));
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
}

TEST(DeviceSim, BadRecordChecksumFailsTheDownloadAndKeepsTheDataSet)
{
    Recorded rig(112);
    ASSERT_TRUE(rig.connectTcp());
    // A good download comes first, so that there is a real data set to lose.
    ASSERT_EQ(Download(rig.app, rig.op, rig.record, rig.window(ConvertedDownload)), 0);
    const std::vector<std::uint16_t> kept = rig.record.rawWords;

    rig.sim.injectFault(testing::fault(FaultKind::BadRecordChecksum, "DUMPBINA", 17));
    rig.op.expectMessage("COMM ERROR");
    // The window differs from the first one. Its 320 ms would give 3200 records, so a data set
    // that had been replaced would show in the count of 4100.
    EXPECT_EQ(Download(rig.app, rig.op, rig.record, rig.window(ConvertedDownload, -20, 300)), -1);
    EXPECT_EQ(rig.op.messages().back().text, "in data download - download aborted");
    EXPECT_EQ(rig.record.rawWords, kept);
    EXPECT_EQ(rig.record.sampleCount, 4100);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3) << "every record was read before the verdict";
}

TEST(DeviceSim, RawDownloadsForThePcAndForTheDumpFile)
{
    Recorded rig(113, "WorldSID", "120");
    ASSERT_TRUE(rig.connectTcp());
    ASSERT_EQ(Download(rig.app, rig.op, rig.record, rig.window(RawDownload)), 0);
    EXPECT_EQ(rig.lines().back(), "RAWDUMP#-10#400#171");
    // A raw record has 120 words but counts as 60 columns, so the buffer size is not sampleCount
    // times columnCount.
    EXPECT_EQ(rig.record.columnCount, 60);
    EXPECT_EQ(rig.record.sampleCount, 4100);
    EXPECT_GE(rig.record.rawWords.size(), 4100u * 120u);

    // The diagnostic dump leaves the data set alone.
    const std::vector<std::uint16_t> kept = rig.record.rawWords;
    RawDump dump;
    // With a dump passed in, the records go there: 100 ms give 1000 records of 120 words, 120000
    // in all.
    ASSERT_EQ(Download(rig.app, rig.op, rig.record, rig.window(DiagnosticRawDownload, 0, 100), &dump), 0);
    EXPECT_EQ(dump.records, 1000);
    EXPECT_EQ(dump.wordsPerRecord, 120);
    EXPECT_EQ(dump.data.size(), 120000u);
    EXPECT_EQ(rig.record.rawWords, kept);
    EXPECT_EQ(rig.record.columnCount, 60);
    EXPECT_EQ(rig.record.sampleCount, 4100);
}

TEST(DeviceSim, InstrumentRefusesTheWindow)
{
    Recorded rig(114);
    ASSERT_TRUE(rig.connectTcp());
    struct Case {
        DownloadRequest request;
        std::string text;
    };
    // The limits given with each request are wider than the recording from -50 to 2000 ms, so the
    // requests lie inside them. The instrument then refuses the start at -100 and the stop at
    // 2500.
    const Case cases[] = {
        {{ConvertedDownload, -100, 400, "-200", "2000"}, "bad start time - download aborted"},
        {{ConvertedDownload, -10, 2500, "-50", "3000"}, "bad stop time - download aborted"},
    };
    for (const Case& c : cases) {
        rig.op.expectMessage("ERROR");
        EXPECT_EQ(Download(rig.app, rig.op, rig.record, c.request), -1);
        EXPECT_EQ(rig.op.messages().back().text, c.text);
    }
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
}

TEST(DeviceSim, OverCapacityAnnouncementsCloseTheTcpLinkBeforeAnythingIsRead)
{
    Recorded rig(115, "WorldSID", "120");
    struct Case {
        FaultKind kind;
        long long value;
    };
    // 1024 words is one more than the limit of 1023 per record. The second case announces too many
    // records instead.
    const Case cases[] = {{FaultKind::AnnounceWords, 1024}, {FaultKind::AnnounceRecords, 250002}};
    for (const Case& c : cases) {
        // The first round starts the simulator and later ones find it running. Each round connects
        // anew because the round before ended with a closed link.
        if (!rig.sim.running()) {
            ASSERT_TRUE(rig.sim.start());
        }
        ASSERT_EQ(ConnectEthernet(rig.app, rig.address()), 0);
        ASSERT_EQ(EthernetSync(rig.app, rig.op), 3);
        rig.record.rawWords.assign(4, 1);
        rig.record.sampleCount = 1;
        rig.record.columnCount = 4;
        rig.op.clear();
        rig.sim.injectFault(testing::fault(c.kind, "RAWDUMP", c.value));
        // Two popups are expected in this order: the reason for the refusal, then the loss of the
        // link.
        rig.op.expectMessage("COMM ERROR");
        rig.op.expectMessage("Communication Error");
        EXPECT_EQ(Download(rig.app, rig.op, rig.record, rig.window(RawDownload)), -1);
        EXPECT_NE(rig.op.messages().at(0).text.find("is more than the program can hold"), std::string::npos)
            << rig.op.messages().at(0).text;
        // The refusal comes before the progress display is opened, so there is no title.
        EXPECT_TRUE(rig.op.progressTitles().empty());
        EXPECT_FALSE(rig.app.instrumentSession);
        EXPECT_EQ(rig.app.linkStatus, -1);
        EXPECT_EQ(rig.record.rawWords, std::vector<std::uint16_t>(4, 1));
        EXPECT_EQ(rig.record.columnCount, 4);
    }
}

TEST(DeviceSim, ConnectionClosedMidStreamLeavesTheDataSet)
{
    Recorded rig(116);
    ASSERT_TRUE(rig.connectTcp());
    rig.record.rawWords.assign(4, 1);
    // 4100 records of 26 two-byte words take 213200 bytes, so closing after 10000 falls well
    // inside the stream.
    rig.sim.injectFault(testing::fault(FaultKind::CloseAfterBytes, "DUMPBINA", 10000));
    // A closed connection is reported as a lost link, without the popup for an aborted download.
    rig.op.expectMessage("Communication Error");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Download(rig.app, rig.op, rig.record, rig.window(ConvertedDownload)), -1);
    // The closed connection has to end the download promptly and not after a series of read
    // timeouts.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_FALSE(rig.app.instrumentSession);
    EXPECT_FALSE(rig.op.progressIsOpen());
    EXPECT_EQ(rig.record.rawWords, std::vector<std::uint16_t>(4, 1));
}

}  // namespace
}  // namespace torvan
