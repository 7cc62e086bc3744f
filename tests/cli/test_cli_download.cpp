// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli erase, arm, trigger, wait and download against the simulator over
// loopback TCP: the files it writes in each format are the very bytes the
// window writes for the same recording, for instruments that convert on board
// and for a WorldSID that sends raw sensor words (with a calibration file made
// by torvan-sim make-cal).

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <filesystem>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "WindowPath.h"
#include "files/ExportTime.h"
#include "sim/Simulator.h"

using namespace torvan;
using namespace torvan::clitest;

namespace {

// Today at a fixed time of day: the window stamps today's date as the test
// date, the command line is told the same moment.
LocalTime fixedMoment()
{
    LocalTime t = localTimeNow();
    t.hour = 10;
    t.minute = 20;
    t.second = 30;
    return t;
}

sim::SimulatorOptions instrument(const std::string& address, const std::string& type, const std::string& serial)
{
    sim::SimulatorOptions o;
    o.address = address;
    o.log = false;
    o.timeScale = 100.0;
    o.typeText = type;
    o.serialNumber = serial;
    o.calDate = "01-15-2026";
    o.testComment = "sled 12, run 3";
    o.eraseSectors = 4;
    return o;
}

QStringList link(const std::string& address) { return {"--address", QString::fromStdString(address)}; }

struct Export {
    const char* name;  // file name; the extension picks the format
    int filter;
    bool relative;
};
const Export Exports[] = {{"T1.CSV", 0, false}, {"T1.DAT", 600, true}, {"T1.MME", 180, false}};

QStringList exportArgs(const Export& e)
{
    QStringList a{"--out", QString("out/") + e.name, "--filter", QString::number(e.filter)};
    if (e.relative)
        a << "--relative";
    return a;
}

// For each format: the command line's download into out/, set aside, then the
// window's download and export of the same window into out/; both trees must be
// the same, file by file. `extra` are the command line's side and code flags,
// `side` the window's ring choice matching them (nullptr: as set up).
void downloadsMatchTheWindow(const WorkFolder& dir, const std::string& address, int startMs, int stopMs,
                             const QStringList& extra = {}, const char* side = nullptr)
{
    const LocalTime now = fixedMoment();
    const std::filesystem::path out = dir.path() / "out";
    for (const Export& e : Exports) {
        SCOPED_TRACE(e.name);
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        QStringList args = QStringList{"download"} + link(address) +
                           QStringList{"--start", QString::number(startMs), "--stop", QString::number(stopMs),
                                       "--timestamp", QString::fromStdString(timestampText(now))} +
                           exportArgs(e) + extra;
        const CliResult r = cli(dir.path(), args);
        ASSERT_EQ(r.exitCode, 0) << r;
        EXPECT_EQ(r.out, "");
        const std::filesystem::path fromCli = dir.path() / (std::string("cli-") + e.name);
        std::filesystem::remove_all(fromCli);
        std::filesystem::rename(out, fromCli);
        std::filesystem::create_directories(out);

        const InFolder here(dir.path());
        Window window(dir.path(), address);
        ASSERT_TRUE(window.connect());
        if (side)
            window.chooseSide(side);
        ASSERT_TRUE(window.download(startMs, stopMs));
        ASSERT_EQ(window.exportTo(out / e.name, e.filter, e.relative, now), 0);
        EXPECT_TRUE(window.op.messages().empty()) << window.op.messages().front().title;
        EXPECT_TRUE(sameTrees(fromCli, out));
    }
}

TEST(CliDownload, EraseArmTriggerWaitDownloadOfAConvertingInstrument)
{
    WorkFolder dir;
    const std::string address = "127.0.5.20";
    sim::Simulator simulator(instrument(address, "SIDIIs", "57"));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();

    CliResult r = cli(dir.path(), QStringList{"erase"} + link(address));
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "status: 0\n");
    EXPECT_EQ(r.err, "") << "no progress bar when standard error is not a terminal";
    r = cli(dir.path(), QStringList{"arm"} + link(address) + QStringList{"--post", "300"});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "status: 1\n");
    r = cli(dir.path(), QStringList{"trigger"} + link(address));
    ASSERT_EQ(r.exitCode, 0) << r;
    r = cli(dir.path(), QStringList{"wait"} + link(address) + QStringList{"--timeout", "10"});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "status: 3\n");
    EXPECT_EQ(simulator.status(), 3);

    downloadsMatchTheWindow(dir, address, -10, 250);
    // The other side, chosen on the command line and on the window's ring.
    downloadsMatchTheWindow(dir, address, -20, 100, {"--direction", "right"}, "RI");
}

TEST(CliDownload, EraseArmTriggerWaitDownloadOfARawWorldSid)
{
    WorkFolder dir;
    const std::string address = "127.0.5.21";
    sim::SimulatorOptions o = instrument(address, "WorldSID", "123");
    o.leftSide = false;  // mounted on the right: the window asks the instrument
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();

    const CliResult cal = runProgram(QString::fromLatin1(TORVAN_SIM),
                                     {"make-cal", "--serial", "123", "--cal-date", "01-15-2026", "--side", "Right Side"},
                                     dir.path());
    ASSERT_EQ(cal.exitCode, 0) << cal;
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "SN123_01-15-2026_Right Side_cal.bin")) << cal;

    for (const char* command : {"erase", "arm", "trigger"}) {
        const CliResult r = cli(dir.path(), QStringList{command} + link(address));
        ASSERT_EQ(r.exitCode, 0) << command << ": " << r;
    }
    const CliResult r = cli(dir.path(), QStringList{"wait"} + link(address));
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "status: 3\n");

    // The raw data file lands beside each export, as after the window's first export.
    downloadsMatchTheWindow(dir, address, -10, 120);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "cli-T1.CSV" / "T1.RDF"));
}

// Instruments that hold a recording already, one of each other layout: the LED
// table the window sets up (read from the instrument for the adjustable 50th,
// the third test object for the Polar) is the one the command line codes with.
TEST(CliDownload, EveryLayoutMatchesTheWindow)
{
    struct Case {
        const char* type;
        const char* serial;
    };
    const Case cases[] = {{"50th ADJ", "77"},        {"Hybrid III 50th", "12"}, {"5th Female", "13"},
                          {"50th 3D", "14"},         {"Polar", "15"},           {"Ballistic", "16"},
                          {"WorldSID 5th", "42"},    {"WorldSID Female", "43"}, {"WorldSID", "100"}};
    int n = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        WorkFolder dir;
        const std::string address = "127.0.5." + std::to_string(n++);
        sim::SimulatorOptions o = instrument(address, c.type, c.serial);
        o.status = 3;
        o.erased = false;
        o.recordStartMs = -20;
        o.recordStopMs = 60;
        sim::Simulator simulator(o);
        ASSERT_TRUE(simulator.start()) << simulator.lastError();
        downloadsMatchTheWindow(dir, address, -20, 60);
    }
}

}  // namespace
