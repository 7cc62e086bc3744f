// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link against the simulator on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <chrono>

#include "SimRig.h"

namespace torvan {
namespace {

// Qt's serial port wants an application object, as the program has one.
class QtApplication : public ::testing::Environment {
public:
    // GoogleTest calls this before the first test, so the application object exists before a port
    // is opened.
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    // QCoreApplication keeps references to argc and argv, so they are members that outlive it.
    // app_ is declared last and is therefore destroyed first.
    int argc_ = 1;
    char name_[12] = "test_serial";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};
// The environment has to be registered before the tests run, which the initialisation of this
// global does. GoogleTest takes ownership of the object, so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const qtApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

using testing::SimRig;
using sim::FaultKind;

// The simulator with only its pseudo-terminal (no TCP listener), holding a recording.
struct SerialRig : SimRig {
    SerialRig()
        : SimRig(0, [](sim::SimulatorOptions& o) {
              o.port = 0;
              o.pty = true;
              o.typeText = "SIDIIs";
              o.status = 3;
              o.erased = false;
              o.recordStartMs = -50;
              o.recordStopMs = 2000;
          })
    {
    }
    ::testing::AssertionResult startSim()
    {
        // Returns an AssertionResult, so a failing ASSERT_TRUE prints the reason. The path of the
        // terminal is checked only after the start.
        if (!sim.start())
            return ::testing::AssertionFailure() << "simulator did not start: " << sim.lastError();
        if (sim.ptyPath().empty())
            return ::testing::AssertionFailure() << "no pseudo-terminal";
        return ::testing::AssertionSuccess();
    }
};

TEST(DeviceSerial, IdentityStatusAndDownloadOverAPseudoTerminal)
{
    SerialRig rig;
    ASSERT_TRUE(rig.startSim());
    ASSERT_EQ(ConnectSerialDevice(rig.app, rig.sim.ptyPath()), 0);
    // 0 marks a serial link; a TCP link sets 1.
    EXPECT_EQ(rig.app.connectionType, 0);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
    ASSERT_EQ(GetTNinfo(rig.app, rig.op, rig.info), 0);
    EXPECT_EQ(rig.info.typeText, "SIDIIs");
    EXPECT_EQ(rig.info.dataStartMs, "-50");
    EXPECT_EQ(rig.info.dataStopMs, "2000");
    // 100 ms at 10 records per ms give 1000 records, and with 21 columns each that makes 21000
    // words.
    ASSERT_EQ(Download(rig.app, rig.op, rig.record, {ConvertedDownload, 0, 100, "-50", "2000"}), 0);
    EXPECT_EQ(rig.record.sampleCount, 1000);
    EXPECT_EQ(rig.record.columnCount, 21);  // 6 LEDs x 3 + 3 ambient
    EXPECT_GE(rig.record.rawWords.size(), 21000u);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
    EXPECT_TRUE(rig.op.popups().empty());
}

TEST(DeviceSerial, APortThatCannotBeOpenedWritesItsDiagnosticLine)
{
    AppState app;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ConnectSerialDevice(app, "/dev/torvan-no-such-port"), -1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Only the text before the status code is fixed, because the code depends on the system.
    EXPECT_EQ(out.rfind("Could not open /dev/torvan-no-such-port, status = 0x", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    EXPECT_FALSE(app.instrumentSession);
}

TEST(DeviceSerial, SilentInstrumentTimesOutAfterTwoSeconds)
{
    SerialRig rig;
    ASSERT_TRUE(rig.startSim());
    ASSERT_EQ(ConnectSerialDevice(rig.app, rig.sim.ptyPath()), 0);
    // The fault silences a single status reply, so the query at the end of the test is answered
    // again.
    rig.sim.injectFault(testing::fault(FaultKind::Silence, "S"));
    // Button 1 is "continue", which keeps the link open.
    rig.op.expectTwoButtons(1, "Communication Error");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(CheckStatus(rig.app, rig.op), -1);
    // The limit is 100 ms under the 2000 ms timeout, as a margin for timer accuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1900));
    ASSERT_TRUE(rig.app.instrumentSession);
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
}

TEST(DeviceSerial, OverCapacityAnnouncementKeepsTheSerialLinkUsable)
{
    SerialRig rig;
    ASSERT_TRUE(rig.startSim());
    ASSERT_EQ(ConnectSerialDevice(rig.app, rig.sim.ptyPath()), 0);
    rig.record.rawWords.assign(4, 1);
    // The reply announces 2000 words per record, above the limit of 1023, so the download is
    // refused. Unlike a TCP link, which is closed in this case, the serial link stays open.
    rig.sim.injectFault(testing::fault(FaultKind::AnnounceWords, "DUMPBINA", 2000));
    rig.op.expectMessage("COMM ERROR");
    EXPECT_EQ(Download(rig.app, rig.op, rig.record, {ConvertedDownload, 0, 100, "-50", "2000"}), -1);
    EXPECT_NE(rig.op.messages().at(0).text.find("words per record: 2000 is more than the program can hold (limit 1023)"),
              std::string::npos)
        << rig.op.messages().at(0).text;
    ASSERT_TRUE(rig.app.instrumentSession);
    EXPECT_EQ(rig.record.rawWords, std::vector<std::uint16_t>(4, 1));
    EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
}

TEST(DeviceSerial, AStreamThatStallsOrStopsShortLeavesTheSerialLinkUsable)
{
    // Stalled past the timeout and going on; and stopped for good, short of its length.
    struct Case {
        int pauseMs;
    };
    // With the timeout cut to 300 ms both pauses fail the download. After 450 ms the stream goes
    // on and its rest has to be dropped; 5000 ms is long enough to look like a stream that has
    // ended.
    for (const Case c : {Case{450}, Case{5000}}) {
        SCOPED_TRACE(c.pauseMs);
        SerialRig rig;
        ASSERT_TRUE(rig.startSim());
        ASSERT_EQ(ConnectSerialDevice(rig.app, rig.sim.ptyPath()), 0);
        rig.app.instrumentSession->setTimeoutMs(300);
        // Four known words show whether the failed download touched the record.
        rig.record.rawWords.assign(4, 1);
        sim::Fault pause = testing::fault(FaultKind::StreamPause, "DUMPBINA", c.pauseMs);
        pause.at = 100;
        rig.sim.injectFault(pause);
        rig.op.expectMessage("COMM ERROR");
        EXPECT_EQ(Download(rig.app, rig.op, rig.record, {ConvertedDownload, 0, 100, "-50", "2000"}), -1);
        ASSERT_EQ(rig.op.popups().size(), 1u);
        EXPECT_EQ(rig.op.popups()[0].text, "in data download - download aborted");
        EXPECT_EQ(rig.record.rawWords, std::vector<std::uint16_t>(4, 1));
        // A serial line is not closed: what was read is dropped, the line is cleared.
        ASSERT_TRUE(rig.app.instrumentSession);
        // The status is queried only after the short pause, since in the other case the simulator
        // is still in the middle of its 5 s pause.
        if (c.pauseMs < 1000) {
            EXPECT_EQ(CheckStatus(rig.app, rig.op), 3);
            // The count is still 1, so the status query has added no popup to that of the
            // download.
            EXPECT_EQ(rig.op.popups().size(), 1u);
        }
        rig.sim.stop();
    }
}

}  // namespace
}  // namespace torvan
