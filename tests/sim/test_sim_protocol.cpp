// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator against the protocol's worked examples, its identity replies and
// its recording state machine.
#include "SimTestSupport.h"

#include <thread>

using namespace simtest;
using torvan::sim::SimulatorOptions;

// Checks the simulator's framing, identity replies, erase, arming and recording states,
// connections and live option changes. Most tests start a simulator, connect a Client and compare
// replies either byte for byte or field by field through ask(), which also checks the frame. Some
// read or drive the simulator object directly, so that its inner state can be compared with what
// the link reports. The status runs from 0 (idle) through 1 (armed) and 2 (triggered) to 3
// (recording stored), and an erase leads back to 0.
TEST(SimFrames, WorkedExamplesOfTheStatusAndDumpInfoReplies)
{
    auto o = options(1);
    o.status = 3;
    o.recordStartMs = -10;
    o.recordStopMs = 400;
    auto sim = startSim(o);
    Client c(o.address);
    ASSERT_TRUE(c.connected());
    EXPECT_EQ(frame("S"), "S#118\r\n");
    EXPECT_EQ(frame("WHO_ARE_YOU"), "WHO_ARE_YOU#164\r\n");
    // The sum here passes 256: the characters up to the last '#' add up to 571, and 571 - 2 x 256
    // = 59.
    EXPECT_EQ(frame("ARM", {0, 2000}), "ARM#0#2000#59\r\n");
    EXPECT_EQ(c.exchange("DUMPINFO#133\r\n"), "DUMPINFO#-10#400#237\r\n");
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#3#204\r\n");
}

TEST(SimFrames, StatusOfAnErasedInstrumentIsTheWorkedExample)
{
    auto o = options(2);
    auto sim = startSim(o);
    Client c(o.address);
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");
    // The counters cover this simulator alone, so one client and one exchange give exactly one of
    // each.
    EXPECT_EQ(sim->commandCount("S"), 1);
    EXPECT_EQ(sim->commandsReceived(), 1);
    EXPECT_EQ(sim->connectionsAccepted(), 1);
}

TEST(SimFrames, CommandWithWrongChecksumOrNoFrameIsAnsweredWithAnError)
{
    auto o = options(3);
    auto sim = startSim(o);
    Client c(o.address);
    // A checksum one too low (118 is right), a line without '#', and a checksum that is not a
    // number. ask() also requires the ERROR reply itself to be a valid frame.
    for (const char* bad : {"S#117\r\n", "HELLO\r\n", "S#x\r\n"}) {
        const Reply r = ask(c, bad);
        EXPECT_EQ(r.name, "ERROR") << bad;
    }
    // The frame is valid here and only the name is unknown, so the refusal has its own text.
    EXPECT_EQ(ask(c, frame("NO_SUCH_COMMAND")).fields.at(0), "UNKNOWN COMMAND");
    // The link still works afterwards.
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");
}

TEST(SimIdentity, RepliesCarryTheConfiguredIdentity)
{
    auto o = options(4);
    o.typeText = "WorldSID 5th";
    o.serialNumber = "120";
    // The carriage return inside the date must survive; readLine ends a line only at '\n'.
    o.calDate = "03-02-2025\rrecalibrated";
    o.firmware = "TN 6.1";
    o.triggerMode = -1;
    // A '#' in the text would split the field, so the reply carries the byte 3 in its place. The
    // expected literal below is cut after \x03, since the hex escape would otherwise take in the
    // digits 12.
    o.testComment = "Test #12, left";
    auto sim = startSim(o);
    Client c(o.address);
    struct Row {
        std::string command, field;
    } rows[] = {
        {"WHO_ARE_YOU#164\r\n", "WorldSID 5th"}, {"SERIAL_NUMBER#11\r\n", "120"},
        {"CAL_DATE#112\r\n", "03-02-2025\rrecalibrated"}, {"FIRMWARE#128\r\n", "TN 6.1"},
        {"GETTRIGGER#23\r\n", "-1"}, {"GETTESTCOMMENT#86\r\n", "Test \x03" "12, left"},
        {"DIRECTION#196\r\n", "LEFT"},
    };
    for (const auto& row : rows) {
        const Reply r = ask(c, row.command);
        ASSERT_EQ(r.fields.size(), 1u) << row.command;
        EXPECT_EQ(r.fields[0], row.field) << row.command;
        // With the '#' added, the reply name must equal the whole command name and not just its
        // beginning.
        EXPECT_EQ(r.name + '#', row.command.substr(0, r.name.size() + 1));
    }
}

TEST(SimErase, ProgressOncePerQueryThenTheFinalAnswerAndOneMoreLine)
{
    auto o = options(5);
    o.status = 3;
    o.eraseSectors = 8;
    o.eraseSectorMs = 50.0;
    o.timeScale = 2.0;  // 8 x 50 ms of instrument time in 200 ms
    o.eraseResult = 2;
    auto sim = startSim(o);
    Client c(o.address);
    c.send("ERASE#147\r\n");
    // The erase takes 200 ms of real time, so a 150 ms read ends before it and must find nothing.
    EXPECT_EQ(c.readLine(150), "") << "the erase is answered only when it has finished";
    int progress = 0;
    Reply final;
    // The number of queries is limited so that an erase that never finishes fails the test instead
    // of hanging it.
    for (int i = 0; i < 200; ++i) {
        const Reply r = ask(c, "E#104\r\n");
        if (r.name == "ERASE") {
            final = r;
            break;
        }
        ASSERT_EQ(r.name, "E");
        ASSERT_EQ(r.fields.size(), 2u);
        EXPECT_EQ(r.fields[1], "8");
        // While progress is reported the count stays below 8; once all sectors are done the final
        // ERASE answer comes instead.
        EXPECT_LT(std::stoi(r.fields[0]), 8);
        ++progress;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(progress, 1);
    ASSERT_EQ(final.name, "ERASE");
    EXPECT_EQ(final.fields, std::vector<std::string>{"2"});
    // The query that brought the final answer is also owed its own E line. Left unread, it would
    // be taken for the reply to S.
    const Reply extra = splitReply(c.readLine());
    EXPECT_TRUE(extra.checksumOk);
    EXPECT_EQ(extra.name, "E");
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");
    EXPECT_EQ(c.exchange("DUMPINFO#133\r\n"), "DUMPINFO#0#0#43\r\n");
    // Sectors that did not erase leave the memory unusable for a recording.
    EXPECT_EQ(ask(c, frame("ARM", {0, 2000})).fields.at(0), "NOT ERASED");
}

// One ARM request and its outcome: stop and post are sent in that order, first and second are the
// verdicts on them, and statusAfter is 1 if the instrument armed.
struct ArmCase {
    const char* type;
    bool erased;
    long long stop, post;
    const char* first;
    const char* second;
    int statusAfter;
};

TEST(SimArm, VerdictsOnBothArguments)
{
    // One refused argument keeps the instrument unarmed, while the other is still echoed: -5 and
    // 2000 give BAD and 2000 with status 0. The limit of the second argument depends on the type,
    // as 25000 is refused for WorldSID and accepted for Hybrid III 50th, which in turn refuses
    // 30000.
    const ArmCase cases[] = {
        {"WorldSID", true, 0, 2000, "0", "2000", 1},
        {"WorldSID", true, 25000, 2000, "25000", "2000", 1},
        {"WorldSID", false, 0, 0, "NOT ERASED", "BAD", 0},
        {"WorldSID", true, -5, 2000, "BAD", "2000", 0},
        {"WorldSID", true, 0, 0, "0", "BAD", 0},
        {"WorldSID", true, 0, 25000, "0", "BAD", 0},
        {"Hybrid III 50th", true, 0, 25000, "0", "25000", 1},
        {"Hybrid III 50th", true, 0, 30000, "0", "BAD", 0},
    };
    int n = 10;
    for (const auto& k : cases) {
        // Each case gets the next address, from 10 to 17.
        auto o = options(n++);
        o.typeText = k.type;
        o.erased = k.erased;
        auto sim = startSim(o);
        Client c(o.address);
        const Reply r = ask(c, frame("ARM", {k.stop, k.post}));
        EXPECT_EQ(r.name, "ARM");
        ASSERT_EQ(r.fields.size(), 2u);
        EXPECT_EQ(r.fields[0], k.first) << k.type << ' ' << k.stop << ' ' << k.post;
        EXPECT_EQ(r.fields[1], k.second) << k.type << ' ' << k.stop << ' ' << k.post;
        EXPECT_EQ(sim->status(), k.statusAfter);
    }
}

TEST(SimRecording, ArmTriggerAndPostTriggerTimeLeadToAStoredRecording)
{
    auto o = options(20);
    o.timeScale = 20.0;  // 2000 ms after the trigger pass in 100 ms
    o.preTriggerMs = 50;
    auto sim = startSim(o);
    Client c(o.address);
    EXPECT_EQ(ask(c, frame("ARM", {0, 2000})).fields.at(1), "2000");
    EXPECT_EQ(ask(c, "S#118\r\n").fields.at(0), "1");
    // No recording exists yet while armed, so the window is 0 to 0.
    EXPECT_EQ(ask(c, "DUMPINFO#133\r\n").fields, (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(ask(c, "T#119\r\n").fields.size(), 0u);
    EXPECT_EQ(ask(c, "S#118\r\n").fields.at(0), "2");
    std::string status;
    // Polls for at least 2 s, far more than the 100 ms the recording needs, and stops as soon as
    // status 3 is seen.
    for (int i = 0; i < 200 && status != "3"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = ask(c, "S#118\r\n").fields.at(0);
    }
    EXPECT_EQ(status, "3");
    // The window starts at the 50 ms of pre-trigger time from the options and ends at the 2000
    // given to ARM.
    EXPECT_EQ(ask(c, "DUMPINFO#133\r\n").fields, (std::vector<std::string>{"-50", "2000"}));
    // A recording in memory must be erased before the next arm.
    EXPECT_EQ(ask(c, frame("ARM", {0, 2000})).fields.at(0), "NOT ERASED");
}

TEST(SimRecording, DisarmInputsAndManualArmControl)
{
    auto o = options(21);
    auto sim = startSim(o);
    Client c(o.address);
    ask(c, frame("ARM", {0, 2000}));
    EXPECT_EQ(sim->status(), 1);
    EXPECT_EQ(ask(c, "D#103\r\n").name, "D");
    EXPECT_EQ(sim->status(), 0);
    // The arm push-button works while manual arm is enabled.
    sim->fireArm();
    EXPECT_EQ(sim->status(), 1);
    sim->fireTrigger();
    EXPECT_EQ(sim->status(), 2);
    // Disarming after the trigger keeps what was recorded and gives status 3, whereas disarming
    // before it went back to 0.
    ask(c, "D#103\r\n");
    EXPECT_EQ(sim->status(), 3);

    // The first simulator now holds a recording, so the push-button check starts from a fresh one.
    auto o2 = options(22);
    auto sim2 = startSim(o2);
    Client c2(o2.address);
    EXPECT_EQ(ask(c2, frame("MANARMENABLE", {0})).name, "MANARMENABLE");
    EXPECT_FALSE(sim2->manualArmEnabled());
    sim2->fireArm();
    EXPECT_EQ(sim2->status(), 0) << "a disabled push-button does not arm";
    // A trigger while not armed changes nothing.
    EXPECT_EQ(ask(c2, "T#119\r\n").name, "T");
    EXPECT_EQ(sim2->status(), 0);
}

TEST(SimRecording, NorFlashAndTriggerSetting)
{
    // Mode 3 is accepted for serial number 57 but refused for 120. The first row spells out the
    // tuple type, and the braced rows take it over.
    for (const auto& [serial, mode, ok] : {std::tuple{"57", 3, true}, {"120", 3, false}, {"120", 1, true}, {"57", -1, false}}) {
        auto o = options(23);
        o.serialNumber = serial;
        auto sim = startSim(o);
        Client c(o.address);
        const Reply r = ask(c, frame("TRIGGERSET", {mode}));
        EXPECT_EQ(r.fields.at(0), ok ? "OK" : "BAD") << serial << ' ' << mode;
        // A refused mode leaves the earlier setting, 0, in place.
        EXPECT_EQ(ask(c, "GETTRIGGER#23\r\n").fields.at(0), std::to_string(ok ? mode : 0));
        EXPECT_EQ(ask(c, "NORFLASH#128\r\n").name, "NORFLASH");
        EXPECT_TRUE(sim->norFlashOnly());
    }
}

TEST(SimLinks, OneClientAtATime)
{
    auto o = options(24);
    auto sim = startSim(o);
    Client first(o.address);
    // The completed exchange proves that the first client is being served before the second one
    // connects.
    ASSERT_EQ(first.exchange("S#118\r\n"), "S#0#201\r\n");
    Client second(o.address);
    // The second connection may open before it is dropped, so the test waits for the close instead
    // of checking connected().
    EXPECT_TRUE(second.waitClosed(2000)) << "a second client is turned away";
    EXPECT_EQ(first.exchange("S#118\r\n"), "S#0#201\r\n");
}

TEST(SimLinks, ReconnectAfterTheClientLeaves)
{
    auto o = options(25);
    auto sim = startSim(o);
    {
        // Leaving this scope closes the socket and frees the simulator for the next client.
        Client c(o.address);
        ASSERT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");
    }
    Client again(o.address);
    EXPECT_EQ(again.exchange("S#118\r\n"), "S#0#201\r\n");
    // Commands are counted across connections: one S from each client makes two.
    EXPECT_TRUE(sim->waitForCommand("S", 2));
    EXPECT_EQ(sim->connectionsAccepted(), 2);
}

TEST(SimControl, UpdateAppliesOnlyWhatItChanges)
{
    auto o = options(26);
    auto sim = startSim(o);
    Client c(o.address);
    // Changes the mode over the link, so the update below would undo it if it applied the starting
    // options again.
    EXPECT_EQ(ask(c, frame("TRIGGERSET", {1})).fields.at(0), "OK");
    sim->update([](torvan::sim::SimulatorOptions& x) { x.firmware = "TN 7.0"; });
    EXPECT_EQ(ask(c, "FIRMWARE#128\r\n").fields.at(0), "TN 7.0");
    EXPECT_EQ(ask(c, "GETTRIGGER#23\r\n").fields.at(0), "1") << "the mode set over the link stays";
    sim->update([](torvan::sim::SimulatorOptions& x) {
        x.status = 3;
        x.recordStartMs = -20;
        x.recordStopMs = 300;
    });
    EXPECT_EQ(ask(c, "S#118\r\n").fields.at(0), "3");
    EXPECT_EQ(ask(c, "DUMPINFO#133\r\n").fields, (std::vector<std::string>{"-20", "300"}));
    // Overrides the number sent in the reply to S; the actual state stays 3, as the last check
    // shows.
    sim->update([](torvan::sim::SimulatorOptions& x) { x.reportedStatus = 7; });
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#7#208\r\n");
    EXPECT_EQ(sim->status(), 3) << "only the report is changed";
}

TEST(SimRecording, TriggerInputFiresOnTheEdgeOfTheTriggerMode)
{
    // In mode 0 the trigger fires when the input goes active, in mode 1 when it is released. After
    // the release both end at status 2, because in mode 0 the second edge changes nothing. Both
    // rounds can use address 27, as each simulator is destroyed before the next starts.
    for (const auto& [mode, edgeActive] : {std::pair{0, true}, {1, false}}) {
        auto o = options(27);
        o.triggerMode = mode;
        auto sim = startSim(o);
        sim->setInput(torvan::sim::IoInput::Arm, true);
        EXPECT_EQ(sim->status(), 1) << "the arm input arms";
        sim->setInput(torvan::sim::IoInput::Arm, false);
        sim->setInput(torvan::sim::IoInput::Trigger, true);
        EXPECT_EQ(sim->status(), edgeActive ? 2 : 1) << "mode " << mode;
        sim->setInput(torvan::sim::IoInput::Trigger, false);
        EXPECT_EQ(sim->status(), 2) << "mode " << mode;
    }
}
