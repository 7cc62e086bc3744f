// SPDX-License-Identifier: GPL-3.0-or-later
// The soak: arm -> trigger -> download cycles against the simulated instrument
// through the core, a reconnect every 20 cycles, the same export every cycle and
// no growth of memory. 200 cycles unless TORVAN_SOAK_CYCLES says otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "session/LedCodes.h"
#include "config/Config.h"
#include "device/Device.h"
#include "files/FileSave.h"
#include "files/ReadRawFile.h"
#include "session/Download.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"
#include "support/FileBytes.h"

namespace torvan {
namespace {

namespace fs = std::filesystem;
using testing::FakeOperator;
using testing::readBytes;

// AddressSanitizer keeps freed memory in quarantine (256 MB by default), so the
// resident size of a sanitized build grows whatever the program does.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the sanitizer with a macro, Clang through __has_feature. That call sits in its own
// nested #if because a preprocessor without __has_feature could not parse it, even behind a
// defined() test on the same line.
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

// Resident and peak resident memory of this process in kB (0 where unknown).
struct Memory {
    long rssKb = 0;
    // The kernel's high-water mark never falls on its own, so it also catches a spike that was
    // freed before the sample.
    long peakKb = 0;
};
Memory memoryNow()
{
    Memory m;
#if defined(__linux__)
    std::ifstream in("/proc/self/status");
    std::string key;
    // Reads word by word. After a matched number the unit "kB" is left over; it is taken as the
    // next key, matches nothing, and the ignore then skips to the next line.
    while (in >> key) {
        if (key == "VmRSS:")
            in >> m.rssKb;
        else if (key == "VmHWM:")
            in >> m.peakKb;
        else
            in.ignore(1 << 12, '\n');
    }
#endif
    return m;
}

// atoi gives 0 for text that is no number, so "abc", "0" and "-5" all fall back to 200, while "50"
// gives 50.
int cyclesWanted()
{
    const char* env = std::getenv("TORVAN_SOAK_CYCLES");
    const int n = env ? std::atoi(env) : 200;
    return n > 0 ? n : 200;
}

TEST(Soak, ArmTriggerDownloadCyclesGiveTheSameFilesWithoutGrowingMemory)
{
    sim::SimulatorOptions o;
    o.address = "127.0.9.250";
    o.log = false;
    o.timeScale = 200.0;
    o.eraseSectors = 2;
    o.eraseSectorMs = 1.0;
    sim::Simulator sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();

    const fs::path dir = fs::temp_directory_path() / ("torvan_soak_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);

    // These objects outlive the cycles and are reused by each one, so anything they pile up shows
    // in the memory figures and anything stale shows in the export.
    AppState app;
    FakeOperator op;
    DeviceInfo info;
    DataSet record;
    ConversionState state;
    Workspace workspace;
    Config config;
    for (int n = 0; n < 18; ++n)
        config.wsidLeftCodes[n] = "TRRI 01 LE";

    // A failed ASSERT returns from this lambda only, not from the test, so the caller has to look
    // at HasFatalFailure afterwards.
    auto connect = [&] {
        ASSERT_EQ(ConnectEthernet(app, o.address), 0);
        app.linkStatus = EthernetSync(app, op);
        ASSERT_GE(app.linkStatus, 0);
        ASSERT_EQ(GetTNinfo(app, op, info), 0);
    };

    const int cycles = cyclesWanted();
    std::string firstExport;
    Memory afterFirstBlock, last;
    const auto started = std::chrono::steady_clock::now();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // True at cycles 0, 20, 40 and so on; at cycle 0 there is no session yet to disconnect.
        if (cycle % 20 == 0) {
            if (app.instrumentSession)
                Disconnect(app);
            connect();
            if (::testing::Test::HasFatalFailure())
                return;
        }
        ASSERT_EQ(Erase(app, op), 0);
        ASSERT_EQ(EraseStatus(app, op, info, 2), 0);
        ASSERT_EQ(Arm(app, op, ArmSettings{false, 0, 200}, WorldSid), 0);
        ASSERT_EQ(CheckStatus(app, op), 1);
        ASSERT_EQ(Trigger(app, op), 0);
        // Polls until status 3, with at most 400 sleeps of 2 ms, about 0.8 s; on a timeout the
        // last status read reaches the assertion below.
        int status = -1;
        for (int i = 0; i < 400 && (status = CheckStatus(app, op)) != 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(status, 3);
        ASSERT_EQ(DumpInfo(app, op, info), 0);

        session::DownloadInputs in;
        in.directionValue = "LE";
        in.directionLabel = "Left Side";
        in.serialNumber = info.serialNumber;
        in.testComment = "soak";
        in.startTimeMs = -10;
        in.stopTimeMs = 40;
        in.dataStartText = info.dataStartMs;
        in.dataStopText = info.dataStopMs;
        for (int led = 0; led < 18; ++led)
            in.ledCodeCells.push_back(session::ledCodeCell(config, WorldSid, false, 'D', '0', led + 1));
        in.deviceType = info.deviceType;
        in.calDate = info.calDate;
        in.triggerMode = info.triggerMode;
        in.connectSerialValue = info.serialValue;
        // The date here and the LocalTime given to FileSaveTo are constants, since a real clock
        // would make the exports differ between cycles.
        in.testDate = "12-31-2026";
        ASSERT_EQ(session::GetTorvanData(app, op, record, state, in, workspace), 0);
        // The window from -10 to 40 ms is 50 ms long, so 500 samples means ten per millisecond.
        ASSERT_EQ(record.sampleCount, 500);

        // Two names alternate, so the directory holds at most two exports however long the soak;
        // from cycle 2 on, each save meets an existing file.
        const fs::path file = dir / ("C" + std::to_string(cycle % 2) + ".CSV");
        ASSERT_EQ(FileSaveTo(op, config, record, {0, 0, 0}, file.string(), LocalTime{2026, 12, 31, 7, 8, 9}, workspace), 0);
        const std::string bytes = readBytes(file);
        // Compared inside ASSERT_TRUE so that a mismatch does not print both whole files.
        if (cycle == 0)
            firstExport = bytes;
        else
            ASSERT_TRUE(bytes == firstExport) << "the export of cycle " << cycle << " differs from the first";
        // Cycle 19 ends the first block, before the first reconnect, so the baseline already
        // includes the warm-up allocations.
        if (cycle == 19)
            afterFirstBlock = memoryNow();
        ASSERT_TRUE(op.popups().empty()) << op.popups()[0].title << ": " << op.popups()[0].text;
    }
    last = memoryNow();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("soak: %d cycles in %.1f s, %d connections; resident %ld kB after 20 cycles, %ld kB at the end; "
                "peak %ld kB after 20 cycles, %ld kB at the end\n",
                cycles, seconds, sim.connectionsAccepted(), afterFirstBlock.rssKb, last.rssKb, afterFirstBlock.peakKb,
                last.peakKb);
    // Rounds up to whole blocks of 20: 200 cycles give 219 / 20 = 10 connections, 21 give 2.
    EXPECT_EQ(sim.connectionsAccepted(), (cycles + 19) / 20);
    // Needs a cycle after the baseline and a platform that reports memory; a resident size of 0
    // means unknown.
    if (cycles > 20 && afterFirstBlock.rssKb > 0 && !AddressSanitized) {
        // Everything is sized once per data set: later cycles must not add to it.
        EXPECT_LE(last.peakKb, afterFirstBlock.peakKb + 8 * 1024);
        // The allowance is 8 MB, as the figures are in kB.
        EXPECT_LE(last.rssKb, afterFirstBlock.rssKb + 8 * 1024);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace torvan
