// SPDX-License-Identifier: GPL-3.0-or-later
// The service commands against the simulated instrument over TCP on loopback:
// LED positions and assignment, direction, calibration upload, I/O commands,
// self-tests, trigger mode and test comment. A thin wrapper around the real link
// records the timeouts and the writes, so that the raised timeouts, their
// restoration and the upload's pieces can be checked.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>

#include "ScriptedLink.h"
#include "SimRig.h"
#include "device/Service.h"

using namespace torvan;
using namespace torvan::testing;
using namespace std::chrono_literals;
using sim::FaultKind;

namespace {

// Forwards to the real link and remembers what passed through it.
class SpyLink : public Link {
public:
    explicit SpyLink(std::unique_ptr<Link> real) : real_(std::move(real)) {}
    int write(std::string_view bytes) override
    {
        writes.emplace_back(bytes);
        return real_->write(bytes);
    }
    int readLine(std::string& out, std::size_t maxBytes) override
    {
        readTimeouts.push_back(real_->timeoutMs());
        readLimits.push_back(maxBytes);
        return real_->readLine(out, maxBytes);
    }
    int readRaw(char* buffer, std::size_t n, std::size_t& got) override { return real_->readRaw(buffer, n, got); }
    void setTimeoutMs(int ms) override { real_->setTimeoutMs(ms); }
    int timeoutMs() const override { return real_->timeoutMs(); }
    void clear() override { real_->clear(); }
    void close() override { real_->close(); }

    std::vector<std::string> writes;
    std::vector<int> readTimeouts;
    std::vector<std::size_t> readLimits;

private:
    std::unique_ptr<Link> real_;
};

// A rig whose link is spied on.
struct ServiceRig : SimRig {
    SpyLink* spy = nullptr;
    using SimRig::SimRig;
    ::testing::AssertionResult connect()
    {
        auto r = connectTcp();
        if (!r)
            return r;
        auto link = std::make_unique<SpyLink>(std::move(app.instrumentSession));
        spy = link.get();
        app.instrumentSession = std::move(link);
        return r;
    }
    int timeout() const { return app.instrumentSession ? app.instrumentSession->timeoutMs() : -999; }
};

sim::Fault replaceFields(std::string command, std::string fields)
{
    sim::Fault f;
    f.kind = FaultKind::ReplaceFields;
    f.command = std::move(command);
    f.text = std::move(fields);
    return f;
}

}  // namespace

// ---------------------------------------------------------------- LED positions and assignment

TEST(ServiceLeds, CurrentPositionsArriveWithTheirTimeoutAndAFailedQueryLeavesZeros)
{
    ServiceRig rig(181);
    ASSERT_TRUE(rig.connect());
    std::array<double, MaxLivePositions> values{};
    int count = 0;
    ASSERT_EQ(getPoints(rig.app, rig.op, count, values), 0);
    EXPECT_EQ(count, 54) << "18 LEDs of a WorldSID, 3 coordinates each";
    EXPECT_NE(values[1], 0.0);
    EXPECT_EQ(rig.spy->readTimeouts.back(), servicetimeouts::CurrentPositions);
    EXPECT_EQ(rig.timeout(), linkdefaults::TimeoutMs);

    // The exchange fails (the instrument drops the connection): every value is 0.
    values.fill(7.5);
    rig.sim.injectFault(fault(FaultKind::CloseConnection, "CURRENT_POSITIONS"));
    rig.op.expectMessage("Communication Error");
    EXPECT_EQ(getPoints(rig.app, rig.op, count, values), -1);
    for (double v : values)
        EXPECT_EQ(v, 0.0);
}

TEST(ServiceLeds, AnInvalidPositionReplyIsReportedAndTheTimeoutRestored)
{
    ServiceRig rig(182);
    ASSERT_TRUE(rig.connect());
    rig.sim.injectFault(fault(FaultKind::WrongChecksum, "CURRENT_POSITIONS"));
    rig.op.expectMessage("COMM ERROR");
    std::array<double, MaxLivePositions> values{};
    int count = 0;
    EXPECT_EQ(getPoints(rig.app, rig.op, count, values), -1);
    EXPECT_EQ(rig.op.popups().back().text, "Comm Error getting current positions");
    EXPECT_EQ(rig.timeout(), linkdefaults::TimeoutMs);
}

TEST(ServiceLeds, TheAssignmentIsReadWrittenAndSaved)
{
    ServiceRig rig(183, [](sim::SimulatorOptions& o) { o.typeText = "50th ADJ"; });
    ASSERT_TRUE(rig.connect());
    LedValues ribs{}, posns{};
    ASSERT_EQ(GetLedInfo(rig.app, rig.op, ribs, posns), 0);
    EXPECT_EQ(ribs, rig.sim.ledRibs());
    EXPECT_EQ(posns, rig.sim.ledPositions());

    LedValues newRibs{}, newPosns{};
    for (std::size_t i = 0; i < newRibs.size(); ++i) {
        newRibs[i] = static_cast<int>(6 - i % 6);
        newPosns[i] = static_cast<int>((i + 1) % 4);
    }
    ASSERT_EQ(SetLedInfo(rig.app, rig.op, newRibs, newPosns, ribs, posns), 0);
    EXPECT_EQ(ribs, newRibs);
    EXPECT_EQ(posns, newPosns);
    EXPECT_EQ(rig.sim.savedLedRibs(), newRibs);
    EXPECT_EQ(rig.sim.savedLedPositions(), newPosns);
    EXPECT_EQ(rig.sim.commandCount("SAVE"), 1);
    EXPECT_EQ(rig.spy->writes[rig.spy->writes.size() - 2], formatCommand("LED_POSN", {12, newPosns[11]}));
}

TEST(ServiceLeds, AWrongEchoIsAFailedTry)
{
    ServiceRig rig(184, [](sim::SimulatorOptions& o) { o.typeText = "50th ADJ"; });
    ASSERT_TRUE(rig.connect());
    // Setting LED 3 to rib 4 is answered with rib 5.
    rig.sim.injectFault(replaceFields("LED_RIB", "3#5"));
    EXPECT_EQ(SetLedRib(rig.app, rig.op, 3, 4), -1);
    EXPECT_EQ(SetLedRib(rig.app, rig.op, 3, 4), 0) << "the echo agrees again";

    // One wrong echo inside the save is retried; three end it with the popup.
    LedValues ribs{}, posns{}, shownRibs{}, shownPosns{};
    ribs.fill(2);
    posns.fill(1);
    rig.sim.injectFault(replaceFields("LED_RIB", "1#5"));
    ASSERT_EQ(SetLedInfo(rig.app, rig.op, ribs, posns, shownRibs, shownPosns), 0);

    ribs.fill(3);
    shownRibs.fill(9);
    for (int i = 0; i < 3; ++i)
        rig.sim.injectFault(replaceFields("LED_RIB", "1#5"));
    rig.op.expectMessage("Communication Error");
    EXPECT_EQ(SetLedInfo(rig.app, rig.op, ribs, posns, shownRibs, shownPosns), -1);
    EXPECT_EQ(rig.op.popups().back().text,
              "Could not set LED RIB information in Torvan.  Dsconnect and check communication cables");
    EXPECT_EQ(shownRibs[0], 9) << "the LED the instrument refused keeps its old value";
    EXPECT_EQ(rig.sim.commandCount("SAVE"), 1) << "nothing saved after the refusal";
}

TEST(ServiceLeds, NoAnswerToShowLedRibThreeTimesGivesRibOneEverywhere)
{
    ServiceRig rig(185, [](sim::SimulatorOptions& o) { o.typeText = "50th ADJ"; });
    ASSERT_TRUE(rig.connect());
    for (int i = 0; i < 3; ++i)
        rig.sim.injectFault(fault(FaultKind::WrongChecksum, "SHOW_LEDRIB"));
    LedValues ribs{}, posns{};
    ribs.fill(4);
    posns.fill(2);
    rig.op.expectMessage("Communication Error");
    EXPECT_EQ(GetLedInfo(rig.app, rig.op, ribs, posns), -1);
    EXPECT_EQ(rig.op.popups().back().text,
              "Could not read LED RIB information from Torvan.  Dsconnect and check communication cables");
    for (int r : ribs)
        EXPECT_EQ(r, 1);
    EXPECT_EQ(rig.sim.commandCount("SHOW_LEDRIB"), 3);
    EXPECT_EQ(rig.sim.commandCount("SHOW_LEDPOSN"), 0);

    // Two failures are still a success at the third try.
    for (int i = 0; i < 2; ++i)
        rig.sim.injectFault(fault(FaultKind::WrongChecksum, "SHOW_LEDPOSN"));
    EXPECT_EQ(GetLedInfo(rig.app, rig.op, ribs, posns), 0);
    EXPECT_EQ(posns, rig.sim.ledPositions());
}

// ---------------------------------------------------------------- direction and calibration

TEST(ServiceDirection, TheSideIsReadAndAnInvalidReplyLeavesItAlone)
{
    ServiceRig rig(186, [](sim::SimulatorOptions& o) { o.leftSide = false; });
    ASSERT_TRUE(rig.connect());
    bool left = true;
    ASSERT_EQ(Direction(rig.app, rig.op, left), 0);
    EXPECT_FALSE(left);
    rig.sim.update([](sim::SimulatorOptions& o) { o.leftSide = true; });
    rig.sim.injectFault(fault(FaultKind::WrongChecksum, "DIRECTION"));
    rig.op.expectMessage("COMM ERROR");
    EXPECT_EQ(Direction(rig.app, rig.op, left), -1);
    EXPECT_FALSE(left);
    EXPECT_EQ(rig.op.popups().back().text, "Communication error getting Torvan Direction");
}

namespace {
std::string calPattern(std::size_t size)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return data;
}
}  // namespace

TEST(ServiceCalibration, AWorldSidFileGoesInTenPiecesWithItsSum)
{
    ServiceRig rig(187, [](sim::SimulatorOptions& o) { o.serialNumber = "150"; });
    ASSERT_TRUE(rig.connect());
    const std::string data = calPattern(2'447'480);
    int shown = 0, hidden = 0;
    WaitPanel wait{[&] {
                       ++shown;
                       EXPECT_FALSE(rig.op.progressIsOpen()) << "the progress popup is closed first";
                   },
                   [&] { ++hidden; }};
    rig.op.expectMessage("Cal Load Response");
    ASSERT_EQ(SendCal(rig.app, rig.op, data, 1, wait), 0);
    EXPECT_EQ(rig.op.popups().back().text, "OK");

    const auto& w = rig.spy->writes;
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w[0], formatCommand("CALLOADRIGHT", {2'447'480, calDataSum(data)}));
    for (std::size_t i = 1; i < w.size(); ++i)
        EXPECT_EQ(w[i].size(), 244'748u) << "piece " << i;
    EXPECT_EQ(rig.op.progressTitles(), std::vector<std::string>{"File Upload Status"});
    EXPECT_EQ(rig.op.progressValues(), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(rig.spy->readLimits, (std::vector<std::size_t>{126, 126}));
    EXPECT_EQ(rig.spy->readTimeouts.back(), servicetimeouts::CalUpload);
    EXPECT_EQ(rig.timeout(), linkdefaults::TimeoutMs);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);

    const sim::CalUpload up = rig.sim.lastCalUpload();
    EXPECT_TRUE(up.right);
    EXPECT_EQ(up.receivedSize, 2'447'480);
    EXPECT_EQ(up.receivedSum, up.announcedSum);
    EXPECT_TRUE(up.accepted);
    EXPECT_FALSE(rig.sim.leftSide());
}

TEST(ServiceCalibration, TheLastPieceTakesTheRemainderAndARefusalIsReported)
{
    ServiceRig rig(188, [](sim::SimulatorOptions& o) {
        o.typeText = "WorldSID 5th";
        o.serialNumber = "150";
        o.calUploadAccepts = false;
    });
    ASSERT_TRUE(rig.connect());
    const std::string data = calPattern(1'711'072);
    rig.op.expectMessage("Calibration File Load ERROR");
    EXPECT_EQ(SendCal(rig.app, rig.op, data, 0), -1);
    const auto& w = rig.spy->writes;
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w[0].rfind("CALLOADLEFT#1711072#", 0), 0u);
    EXPECT_EQ(w[9].size(), 171'107u);
    EXPECT_EQ(w[10].size(), 171'109u);
    EXPECT_EQ(rig.op.popups().back().text,
              "CAlibration file did not load properly - Torvan reports:\r\nERROR flash write failed\r\n Try loading the "
              "calbration file again !\r\nDO NOT USE the Torvan until a calibration file is sucessfully loaded");
    EXPECT_EQ(rig.timeout(), linkdefaults::TimeoutMs);
    EXPECT_FALSE(rig.sim.lastCalUpload().accepted);
}

// ---------------------------------------------------------------- I/O

TEST(ServiceIo, OutputsInputsManualArmAndSensorSignals)
{
    ServiceRig rig(189, [](sim::SimulatorOptions& o) { o.serialNumber = "150"; });
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(ClearOutputs(rig.app, rig.op, 0xFFFF), 0);
    EXPECT_EQ(SetOutputs(rig.app, rig.op, 0x1002), 0);
    EXPECT_EQ(rig.sim.outputs(), 0x1002);
    rig.sim.setInput(sim::IoInput::Trigger, true);
    const int word = GetIO(rig.app, rig.op);
    EXPECT_EQ(word & 0x1002, 0x1002);
    const IoIndicators lit = revDIndicators(word);
    EXPECT_TRUE(lit.triggerIn);
    EXPECT_FALSE(lit.armIn);

    EXPECT_EQ(ManualArmCtrl(rig.app, rig.op, 0), 0);
    EXPECT_FALSE(rig.sim.manualArmEnabled());
    EXPECT_EQ(ManualArmCtrl(rig.app, rig.op, 1), 0);
    EXPECT_TRUE(rig.sim.manualArmEnabled());

    std::array<int, MaxLedAdValues> values{};
    ASSERT_EQ(LedAD(rig.app, rig.op, 3, 40 * 50, 12, values), 0);
    EXPECT_GT(values[11], 0);
    EXPECT_EQ(rig.spy->writes.back(), formatCommand("LEDAD", {3, 2000}));

    rig.sim.injectFault(fault(FaultKind::WrongChecksum, "GETIO"));
    rig.op.expectMessage("COMM ERROR");
    EXPECT_EQ(GetIO(rig.app, rig.op), -1);
    EXPECT_EQ(rig.op.popups().back().text, "Error getting io info from the Torvan");
}

TEST(ServiceIo, BitLayoutsOfBothGenerations)
{
    // Older generation, multiplexer off, sensor switch 1 off, everything else at 0:
    // sensors 1 and 2 (bits 0x02, 0x08) are in neither mask and keep their state.
    RevBCSwitches s;
    s.s1Kill = 1;
    const OutputMasks m = revBCMasks(s);
    EXPECT_EQ(m.clear, 0x20 | 0x10 | 0x800 | 0x400 | 0x1000);
    EXPECT_EQ(m.set, 0x04);
    s.muxOn = true;
    s.s3Kill = 1;
    s.s1Kill = 0;
    const OutputMasks on = revBCMasks(s);
    EXPECT_EQ(on.set, 0x20 | 0x08);
    EXPECT_EQ(on.clear, 0x02 | 0x800 | 0x400 | 0x1000);

    // Newer generation: input word 0x0400 with 0x800, 0x2000 and 0x4000 set.
    const IoIndicators i = revDIndicators(0x0400 | 0x0800 | 0x2000 | 0x4000);
    EXPECT_TRUE(i.triggerIn);
    EXPECT_FALSE(i.armIn);
    EXPECT_FALSE(i.otherIn);
    EXPECT_FALSE(i.chargeOn);
    const IoIndicators older = revBCIndicators(0x0100);
    EXPECT_TRUE(older.triggerIn);
    EXPECT_TRUE(older.armIn);
    EXPECT_TRUE(older.otherIn);

    RevDSwitches d;
    d.kill = {1, 0, 1, 0, 0, 1};
    d.armOut = 1;
    d.batteryOn = 1;
    const int word = revDOutputWord(d);
    EXPECT_EQ(word, 0x02 | 0x08 | 0x40 | 0x100 | 0x1000);
    const RevDSwitches back = revDSwitchesFromWord(word | 0x0400);
    EXPECT_EQ(back.kill, d.kill);
    EXPECT_EQ(back.armOut, 1);
    EXPECT_EQ(back.triggerOut, 0);
    EXPECT_EQ(back.batteryOn, 1);
}

// ---------------------------------------------------------------- self-tests, trigger, comment

TEST(ServiceSelfTests, ResultsTimeoutsAndInvalidReplies)
{
    ServiceRig rig(190);
    ASSERT_TRUE(rig.connect());
    struct Case {
        int result, address;
        int expected;
    };
    for (const Case c : {Case{0, 4096, 0}, Case{1, 4096, 4096}}) {
        rig.sim.update([&](sim::SimulatorOptions& o) {
            o.flashTestResult = c.result;
            o.flashTestAddress = c.address;
        });
        EXPECT_EQ(FlashTest(rig.app, rig.op), c.expected) << c.result << ", " << c.address;
        EXPECT_EQ(rig.spy->readTimeouts.back(), servicetimeouts::FlashTest);
        EXPECT_EQ(rig.timeout(), linkdefaults::TimeoutMs);
    }
    rig.sim.update([](sim::SimulatorOptions& o) {
        o.ramTestResult = 0x1F00;
        o.sdCardTestResult = 5;
    });
    EXPECT_EQ(RamTest(rig.app, rig.op), 0x1F00);
    EXPECT_EQ(rig.spy->readTimeouts.back(), servicetimeouts::RamTest);
    EXPECT_EQ(SDCardTest(rig.app, rig.op), 5);
    EXPECT_EQ(rig.spy->readTimeouts.back(), servicetimeouts::SdCardTest);
    EXPECT_EQ(rig.timeout(), linkdefaults::TimeoutMs);

    const struct {
        const char* command;
        int (*run)(AppState&, Operator&);
        const char* text;
    } invalid[] = {
        {"RAMTEST", RamTest, "Error getting ram test result from the Torvan"},
        {"FLASHTEST", FlashTest, "Error getting flash test result from the Torvan"},
        {"SDCARDTEST", SDCardTest, "Error getting SD Card test result from the Torvan"},
    };
    for (const auto& k : invalid) {
        rig.sim.injectFault(fault(FaultKind::WrongChecksum, k.command));
        rig.op.expectMessage("COMM ERROR");
        EXPECT_EQ(k.run(rig.app, rig.op), -1) << k.command;
        EXPECT_EQ(rig.op.popups().back().text, k.text);
        EXPECT_EQ(rig.timeout(), linkdefaults::TimeoutMs) << k.command;
    }
}

TEST(ServiceSelfTests, AnAnswerAfterTwentySecondsStillCountsAndTheNextCommandTimesOutAfterTwo)
{
    ServiceRig rig(191, [](sim::SimulatorOptions& o) { o.selfTestDelayMs = 20'000; });
    ASSERT_TRUE(rig.connect());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(RamTest(rig.app, rig.op), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 20s);

    rig.sim.injectFault(fault(FaultKind::SlowReply, "S", 4000));
    rig.op.expectTwoButtons(1, "Communication Error");  // "Continue"
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_LT(CheckStatus(rig.app, rig.op), 0);
    const auto waited = std::chrono::steady_clock::now() - t1;
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 3500ms);
}

TEST(ServiceTrigger, ModeSetAndRefusal)
{
    ServiceRig rig(192, [](sim::SimulatorOptions& o) { o.serialNumber = "150"; });
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(TriggerSet(rig.app, rig.op, 1), 0);
    EXPECT_EQ(rig.sim.triggerMode(), 1);
    EXPECT_EQ(rig.spy->writes.back(), formatCommand("TRIGGERSET", {1}));
    // Serial numbers above 100 take modes 0 and 1 only: TRIGGERSET#BAD#.
    rig.op.expectMessage("COMM ERROR");
    EXPECT_EQ(TriggerSet(rig.app, rig.op, 3), -1);
    EXPECT_EQ(rig.op.popups().back().text, "Error setting Torvan Trigger");
    EXPECT_EQ(rig.sim.triggerMode(), 1);
}

TEST(ServiceComment, HashTravelsAsByteThreeWithACarriageReturn)
{
    ServiceRig rig(193);
    ASSERT_TRUE(rig.connect());
    ASSERT_EQ(SetTestComment(rig.app, rig.op, "Test #12"), 0);
    const auto& w = rig.spy->writes;
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 2], "SETTESTCOMMENT#98\r\n");
    EXPECT_EQ(w.back(), std::string("Test \x03" "12\r"));
    EXPECT_EQ(rig.sim.testComment(), std::string("Test \x03" "12"));
    EXPECT_EQ(rig.spy->readTimeouts[rig.spy->readTimeouts.size() - 1], servicetimeouts::TestComment);
    EXPECT_EQ(rig.spy->readTimeouts[rig.spy->readTimeouts.size() - 2], servicetimeouts::TestComment);
    EXPECT_EQ(rig.timeout(), linkdefaults::TimeoutMs);
}

TEST(ServiceComment, LongCommentsAreCutAndCommasReplaced)
{
    const std::string eighty(80, 'a');
    EXPECT_EQ(cleanTestComment(eighty), eighty);
    EXPECT_EQ(cleanTestComment(std::string(85, 'b')), std::string(79, 'b'));
    EXPECT_EQ(cleanTestComment(std::string(81, 'c')).size(), 79u);
    EXPECT_EQ(cleanTestComment("WorldSID, left, 50th"), "WorldSID_ left_ 50th");
    // Characters, not bytes: 85 two-byte characters keep 79 of them whole.
    std::string umlauts;
    for (int i = 0; i < 85; ++i)
        umlauts += "\xC3\xA4";
    EXPECT_EQ(cleanTestComment(umlauts).size(), 79u * 2);
    EXPECT_EQ(testCommentBytes("a#b"), std::string("a\x03" "b\r"));
}

TEST(ServiceComment, AnInstrumentThatDoesNotAskForTheTextGetsNone)
{
    AppState app;
    auto owned = std::make_unique<ScriptedLink>();
    ScriptedLink* link = owned.get();
    app.instrumentSession = std::move(owned);
    app.resourceManager = true;
    app.connectionType = 1;
    app.linkStatus = 3;
    link->answer = [](const std::string&) { return std::string("BUSY#") + std::to_string(frameChecksum("BUSY#")) + "\r\n"; };
    FakeOperator op;
    op.expectMessage("COMM ERROR");
    EXPECT_EQ(SetTestComment(app, op, "Dummy 7"), -1);
    EXPECT_EQ(op.popups().back().text, "ATD not set in Torvan");
    EXPECT_EQ(link->written, std::vector<std::string>{"SETTESTCOMMENT#98\r\n"}) << "the text is not sent";
    ASSERT_FALSE(link->timeouts.empty());
    EXPECT_EQ(link->timeouts.front(), servicetimeouts::TestComment);
    EXPECT_EQ(link->timeouts.back(), linkdefaults::TimeoutMs);
}
