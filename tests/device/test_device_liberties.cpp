// SPDX-License-Identifier: GPL-3.0-or-later
// The link against an instrument that takes the liberties the protocol allows:
// a download stream that stalls, an erase that reports every sector erased for
// seconds before its answer, numbers written with '+' or beyond what their type
// holds. Real TCP against the simulator on 127.0.19.N, with the real timeouts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SimRig.h"
#include "device/Service.h"

namespace torvan {
namespace {

using sim::FaultKind;
using testing::SimRig;

// Drives the device calls through slow, stalled and oddly written replies, and checks both the
// result and that the link still works afterwards. Each test builds a rig from this address and a
// set of simulator options, connects, queues faults and then makes the calls. A fault applies to
// one reply, so the call after it shows whether the link is still in step. The stall and erase
// tests wait in real time and take seconds.
std::string address(int n) { return "127.0.19." + std::to_string(n); }

void recorded(sim::SimulatorOptions& o)
{
    o.status = 3;
    o.erased = false;
    o.recordStartMs = -50;
    o.recordStopMs = 2000;
}

// -10 .. 40 ms: 500 records of 60 words.
DownloadRequest window500()
{
    // The recording holds 10 records per ms, so the 50 ms from -10 to 40 give 500 records. The two
    // texts repeat the span set in recorded().
    DownloadRequest r;
    r.mode = ConvertedDownload;
    r.startMs = -10;
    r.stopMs = 40;
    r.dataStartText = "-50";
    r.dataStopText = "2000";
    return r;
}

sim::Fault pauseAfter(long long records, long long ms)
{
    // The fault's value is the length of the pause in ms, and its position is the number of
    // records sent before it.
    sim::Fault f = testing::fault(FaultKind::StreamPause, "DUMPBINA", ms);
    f.at = records;
    return f;
}

TEST(DeviceLiberties, AStreamThatStallsPastTheTimeoutFailsOnceAndLeavesTheLinkUsable)
{
    // 2.5 s after record 100 of 500, with the link's own 2000 ms timeout.
    SimRig rig(address(20), recorded);
    ASSERT_TRUE(rig.connectTcp());
    // Recognisable contents are put in the record first, so that a failed download writing even
    // part of its data would show.
    rig.record.sampleCount = 7;
    rig.record.rawWords.assign(10, 42);
    const DataSet before = rig.record;

    rig.sim.injectFault(pauseAfter(100, 2500));
    rig.op.expectMessage("COMM ERROR");
    EXPECT_EQ(Download(rig.app, rig.op, rig.record, window500()), -1);
    // The stall gives one popup, not one for each read that fails.
    ASSERT_EQ(rig.op.popups().size(), 1u);
    EXPECT_EQ(rig.op.popups()[0].text, "in data download - download aborted");
    EXPECT_EQ(rig.record.sampleCount, before.sampleCount);
    EXPECT_EQ(rig.record.rawWords, before.rawWords);
    EXPECT_FALSE(rig.op.progressIsOpen());

    // The rest of the stream has been read: the next status query is answered.
    ASSERT_TRUE(rig.app.instrumentSession);
    // Clearing the old popup makes the emptiness check below count new ones only.
    rig.op.clear();
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
    EXPECT_TRUE(rig.op.popups().empty());
    EXPECT_EQ(Download(rig.app, rig.op, rig.record, window500()), 0) << "and the next download too";
    EXPECT_EQ(rig.record.sampleCount, 500);
}

TEST(DeviceLiberties, AStreamThatStallsWithinTheTimeoutIsReadWhole)
{
    SimRig rig(address(21), recorded);
    ASSERT_TRUE(rig.connectTcp());
    // 1500 ms is below the 2000 ms timeout, so the same pause that failed above is only a delay
    // here.
    rig.sim.injectFault(pauseAfter(100, 1500));
    EXPECT_EQ(Download(rig.app, rig.op, rig.record, window500()), 0);
    EXPECT_TRUE(rig.op.popups().empty());
    EXPECT_EQ(rig.record.sampleCount, 500);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
}

TEST(DeviceLiberties, AnEraseThatReportsFortyOfFortyForSevenSecondsSucceeds)
{
    // The instrument's own clock and the program's one-second polls and 10 s wait.
    SimRig rig(address(22), [](sim::SimulatorOptions& o) {
        // With a scale of 1.0 the 40 sectors take 40 x 2 = 80 ms, and then the instrument repeats
        // "40 of 40" for 7 s before it gives its answer.
        o.timeScale = 1.0;
        o.eraseSectors = 40;
        o.eraseSectorMs = 2.0;
        o.eraseHoldMs = 7000.0;
    });
    ASSERT_TRUE(rig.connectTcp());
    ASSERT_EQ(Erase(rig.app, rig.op), 0);
    EXPECT_EQ(EraseStatus(rig.app, rig.op, rig.info), 0);
    EXPECT_TRUE(rig.op.popups().empty());
    // One poll each second over the 7 s hold gives at least 7 queries.
    EXPECT_GE(rig.sim.commandCount("E"), 7) << "seven seconds of 40 of 40";
    for (int p : rig.op.progressValues())
        EXPECT_LT(p, 100) << "done = total does not move the bar";
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 0);
    // The erase must put the link's normal timeout back, or later commands would wait for the
    // wrong time.
    EXPECT_EQ(rig.app.instrumentSession->timeoutMs(), linkdefaults::TimeoutMs);
}

// Everything a session reads that is a number, as the program keeps it.
struct SessionReadings {
    // Results start at -9, which no check below expects, so a reading that was never taken cannot
    // pass for a successful 0.
    int status = -9;
    DeviceInfo info;
    int positions = 0;
    std::array<double, MaxLivePositions> xyz{};
    LedValues ribs{}, posns{};
    int io = 0;
    std::array<int, MaxLedAdValues> signals{};
    int ram = -9, flash = -9, erase = -9, arm = -9, download = -9;
    std::vector<std::uint16_t> words;
    int samples = 0;
};

// Runs one whole session in the order the instrument needs: identity and sensor readings, memory
// tests, erase, arm, trigger, and a download once the recording is stored. Two rigs taken through
// the same steps can then be compared field by field.
SessionReadings readEverything(SimRig& rig)
{
    SessionReadings r;
    EXPECT_TRUE(rig.connectTcp());
    r.status = CheckStatus(rig.app, rig.op);
    EXPECT_EQ(GetTNinfo(rig.app, rig.op, rig.info), 0);
    r.info = rig.info;
    EXPECT_EQ(getPoints(rig.app, rig.op, r.positions, r.xyz), 0);
    EXPECT_EQ(GetLedInfo(rig.app, rig.op, r.ribs, r.posns), 0);
    r.io = GetIO(rig.app, rig.op);
    EXPECT_EQ(LedAD(rig.app, rig.op, 3, 200, 8, r.signals), 0);
    r.ram = RamTest(rig.app, rig.op);
    r.flash = FlashTest(rig.app, rig.op);
    r.erase = Erase(rig.app, rig.op);
    // Erase() only starts the erase; the outcome comes from EraseStatus(), which replaces the
    // start result.
    if (r.erase == 0)
        r.erase = EraseStatus(rig.app, rig.op, rig.info, 5, 1000);
    // Collecting 100 ms after the trigger covers the download window, which ends at 40 ms.
    r.arm = Arm(rig.app, rig.op, ArmSettings{false, 0, 100}, WorldSid);
    Trigger(rig.app, rig.op);
    // Waits at most 200 rounds of 5 ms for status 3, so a recording that never finishes cannot
    // hang the test.
    for (int i = 0; i < 200 && CheckStatus(rig.app, rig.op) != 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The recorded span is new since the identity was read, and the request below takes its limits
    // from it.
    DumpInfo(rig.app, rig.op, rig.info);
    DownloadRequest request;
    request.startMs = -10;
    request.stopMs = 40;
    request.dataStartText = rig.info.dataStartMs;
    request.dataStopText = rig.info.dataStopMs;
    r.download = Download(rig.app, rig.op, rig.record, request);
    // Only the first sampleCount x 60 words are compared, because the buffer may be longer than
    // the data.
    r.words.assign(rig.record.rawWords.begin(),
                   rig.record.rawWords.begin() + static_cast<std::ptrdiff_t>(rig.record.sampleCount) * 60);
    r.samples = rig.record.sampleCount;
    // The popup texts are evaluated only if the check fails, so indexing the empty list is no
    // problem on success.
    EXPECT_TRUE(rig.op.popups().empty()) << rig.op.popups()[0].title << ": " << rig.op.popups()[0].text;
    return r;
}

TEST(DeviceLiberties, NumbersWithAPlusSignAndTheLongestPositionListReadAsWithout)
{
    auto options = [](bool liberties) {
        return [liberties](sim::SimulatorOptions& o) {
            // The flash test is made to fail at address 4096, so that FlashTest() has a number to
            // read and return.
            o.flashTestResult = 1;
            o.flashTestAddress = 4096;
            o.plusSigns = liberties;
            o.longestPositions = liberties;
        };
    };
    SimRig plain(address(23), options(false));
    SimRig signed_(address(24), options(true));
    const SessionReadings a = readEverything(plain);
    const SessionReadings b = readEverything(signed_);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.info.serialValue, a.info.serialValue);
    EXPECT_EQ(b.info.triggerMode, a.info.triggerMode);
    EXPECT_EQ(b.info.downloadMinMs, a.info.downloadMinMs);
    EXPECT_EQ(b.info.downloadMaxMs, a.info.downloadMaxMs);
    // The counts are asserted first because the loop below indexes both arrays by them.
    ASSERT_EQ(b.positions, a.positions);
    ASSERT_EQ(a.positions, 54);
    for (int i = 0; i < a.positions; ++i)  // a live LED wobbles by a little
        EXPECT_NEAR(b.xyz[static_cast<std::size_t>(i)], a.xyz[static_cast<std::size_t>(i)], 1.0) << i;
    // Two arrays of zeros would agree as well, so one value is checked to be a real reading.
    EXPECT_NE(a.xyz[0], 0.0);
    EXPECT_EQ(b.ribs, a.ribs);
    EXPECT_EQ(b.posns, a.posns);
    EXPECT_EQ(b.io, a.io);
    EXPECT_EQ(b.signals, a.signals);
    EXPECT_NE(a.signals[0], 0);
    EXPECT_EQ(b.ram, a.ram);
    EXPECT_EQ(b.flash, 4096);
    EXPECT_EQ(a.flash, 4096);
    EXPECT_EQ(b.erase, 0);
    EXPECT_EQ(b.arm, 0);
    EXPECT_EQ(b.download, 0);
    EXPECT_EQ(b.samples, 500);
    EXPECT_EQ(b.words, a.words);
}

TEST(DeviceLiberties, AReplyNumberBeyondItsTypeIsNoNumber)
{
    SimRig rig(address(25));
    ASSERT_TRUE(rig.connectTcp());
    // Queues one reply to the command with its fields replaced by the given text.
    auto replace = [&](const std::string& command, const std::string& fields) {
        sim::Fault f = testing::fault(FaultKind::ReplaceFields, command);
        f.text = fields;
        rig.sim.injectFault(f);
    };

    // Sensor signals: the list is read up to the first text that is no int.
    struct Case {
        std::string fields;
        std::array<int, 4> values;
    };
    // Fractions are cut towards zero, so +13.9 reads as 13 and -14.9 as -14. After the first text
    // that is no int the remaining values are 0, even where later fields are good: "5,-3e10,8,9,"
    // gives 5, 0, 0, 0.
    const Case cases[] = {
        {"1e20,7,8,9,", {0, 0, 0, 0}},
        {"5,-3e10,8,9,", {5, 0, 0, 0}},
        {"+12,+13.9,-14.9,15,", {12, 13, -14, 15}},
        {"2147483647,-2147483648,2147483648,1,", {2147483647, -2147483647 - 1, 0, 0}},
        {"nan,1,", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::array<int, MaxLedAdValues> values;
        // Filling with -1 shows that the zeros expected below were written by LedAD() and not left
        // over.
        values.fill(-1);
        replace("LEDAD", c.fields);
        // A list that is cut short still counts as success.
        EXPECT_EQ(LedAD(rig.app, rig.op, 1, 40, 4, values), 0) << c.fields;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(values[i], c.values[i]) << c.fields << " value " << i;
    }

    // A rib list with a number beyond int is no list: the try fails.
    LedValues ribs{};
    replace("SHOW_LEDRIB", "12#1,2,3,4,5,6,1,2,3,4e12,5,6,");
    EXPECT_EQ(ShowLedRib(rig.app, rig.op, 12, ribs), -1);
    replace("SHOW_LEDRIB", "12#+1,+2,+3,+4,+5,+6,+1,+2,+3,+4,+5,+6,");
    EXPECT_EQ(ShowLedRib(rig.app, rig.op, 12, ribs), 0);
    EXPECT_EQ(ribs, (LedValues{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
    // An echo with signs is the same echo; one beyond int is none.
    replace("LED_RIB", "+3#+4");
    EXPECT_EQ(SetLedRib(rig.app, rig.op, 3, 4), 0);
    replace("LED_RIB", "3#4294967300");
    // 4294967300 is 2^32 + 4, so a reading that wrapped to 32 bits would give 4 and wrongly accept
    // the echo.
    EXPECT_EQ(SetLedRib(rig.app, rig.op, 3, 4), -1);
    EXPECT_TRUE(rig.op.popups().empty());
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 0);
}

}  // namespace
}  // namespace torvan
