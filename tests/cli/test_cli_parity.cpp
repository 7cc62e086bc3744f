// SPDX-License-Identifier: GPL-3.0-or-later
// The window and torvan-cli answer the same questions the same way, for every
// instrument type: the test object and position a fresh screen set-up picks
// from the same isotestobject.txt, the export choices the data set leaves open
// and the reasons given for the closed ones, the channel codes and the bytes of
// the export. The window is the real one, offscreen, driven through its
// buttons, its Plot page's file selection and its Export page.

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <filesystem>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "WindowPath.h"
#include "files/ExportFixtures.h"
#include "files/FileSave.h"
#include "sim/Simulator.h"
#include "ui/ExportPage.h"
#include "ui/PlotPage.h"

using namespace torvan;
using namespace torvan::clitest;
using ui::Ctl;

namespace {

// What the Export page shows for the data set in memory.
struct PageLocks {
    bool zeroingOpen = false;
    int absRel = 0;
    bool filterOpen = false;
    int filter = 0;
    bool notEnoughPreT0 = false;
    bool alreadyZeroed = false;
    bool alreadyFiltered = false;
};

PageLocks pageLocks(const ui::MainWindow& w)
{
    PageLocks p;
    p.zeroingOpen = !w.isDimmed(Ctl::ExportAbsRel);
    p.absRel = w.ring(Ctl::ExportAbsRel)->value().toInt();
    p.filterOpen = !w.isDimmed(Ctl::ExportFilter);
    p.filter = w.ring(Ctl::ExportFilter)->value().toInt();
    p.notEnoughPreT0 = w.isShown(Ctl::NotEnoughPreT0);
    p.alreadyZeroed = w.isShown(Ctl::DataAlreadyRel);
    p.alreadyFiltered = w.isShown(Ctl::AlreadyFiltered);
    return p;
}

// The window's Export page writes the data set in memory to `path` with the
// choices its set-up left in the rings.
::testing::AssertionResult exportThroughPage(Window& win, const std::filesystem::path& path)
{
    win.op.expectFile(std::filesystem::absolute(path).string());
    win.op.expectMessage(ui::exporttext::DoneTitle);
    ui::CB_BtnExport(win.gui);
    if (win.op.pendingExpectations() != 0 || !std::filesystem::exists(path))
        return ::testing::AssertionFailure() << "the Export page wrote no " << path;
    return ::testing::AssertionSuccess();
}

// The character a CSV's header gives after `key`.
char headerCharacter(const std::string& csv, const std::string& key)
{
    const std::size_t at = csv.find(key);
    return at == std::string::npos || at + key.size() >= csv.size() ? '?' : csv[at + key.size()];
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// ---------------------------------------------------------------- test objects

const std::string FirstLineOfOneCharacter = "X\r\nD - Driver dummy\r\nP - Passenger dummy\r\nV - Vehicle\r\n";
const std::string CarriageReturnsOnly = "D - Driver dummy\rP - Passenger dummy\rV - Vehicle\r";
const std::string LongFirstLine = "D - " + std::string(296, 'x') + "\r\nP - Passenger dummy\r\nV - Vehicle\r\n";

// Instruments that hold a recording, each with its own list of test objects:
// every type at least once, and the lists on which the two tools once picked
// different objects for a Polar and for the others.
TEST(CliParity, FreshSetUpPicksTheSameTestObjectAndPositionAndWritesTheSameBytes)
{
    struct Case {
        const char* type;
        const char* serial;
        std::string objects;  // isotestobject.txt; "-": no such file
    };
    const Case cases[] = {
        {"Polar", "15", CarriageReturnsOnly},
        {"Polar", "15", FirstLineOfOneCharacter},
        {"Polar", "15", LongFirstLine},
        {"5th Female", "13", FirstLineOfOneCharacter},
        {"Hybrid III 50th", "12", LongFirstLine},
        {"50th ADJ", "77", CarriageReturnsOnly},
        {"SIDIIs", "57", FirstLineOfOneCharacter},
        {"SIDIIs", "57", "-"},
        {"Ballistic", "16", LongFirstLine},
        {"50th 3D", "14", CarriageReturnsOnly},
        {"WorldSID", "100", FirstLineOfOneCharacter},
        {"WorldSID 5th", "42", LongFirstLine},
    };
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " with " + (c.objects == "-" ? "no list" : "list " + std::to_string(n)));
        WorkFolder dir;
        const std::filesystem::path list = dir.path() / "isotestobject.txt";
        std::filesystem::remove(list);
        if (c.objects != "-")
            std::ofstream(list, std::ios::binary) << c.objects;
        const std::string address = "127.0.18." + std::to_string(n++);
        sim::SimulatorOptions o = holding(address, c.type, c.serial);
        o.recordStartMs = -20;
        o.recordStopMs = 60;
        sim::Simulator simulator(o);
        ASSERT_TRUE(simulator.start()) << simulator.lastError();

        dir.sub("cli");
        LocalTime today = localTimeNow();
        today.hour = 10;
        const CliResult r = cli(dir.path(), {"download", "--address", q(address), "--start", "-20", "--stop", "60",
                                             "--timestamp", q(timestampText(today)), "--out", "cli/T.CSV"});
        ASSERT_EQ(r.exitCode, 0) << r;
        const std::string fromCli = readBytes(dir.path() / "cli" / "T.CSV");

        const InFolder here(dir.path());
        Window win(dir.path(), address);
        ASSERT_TRUE(win.connect());
        const char testObject = static_cast<char>(win.w.ring(Ctl::TESTOBJECT)->value().toInt());
        const char position = static_cast<char>(win.w.ring(Ctl::POSITION)->value().toInt());
        ASSERT_TRUE(win.download(-20, 60));
        dir.sub("window");
        ASSERT_TRUE(exportThroughPage(win, dir.path() / "window" / "T.CSV"));
        const std::string fromWindow = readBytes(dir.path() / "window" / "T.CSV");

        // An empty list selects nothing: the codes keep a blank there.
        EXPECT_EQ(headerCharacter(fromCli, "ISO Test Object code="), testObject == '\0' ? ' ' : testObject);
        EXPECT_EQ(headerCharacter(fromCli, "ISO Position code="), position);
        EXPECT_TRUE(fromCli == fromWindow) << "command line:\n"
                                           << fromCli.substr(0, 400) << "\nwindow:\n"
                                           << fromWindow.substr(0, 400);
    }
}

// ---------------------------------------------------------------- export locks

// A data set of the type on disk as our CSV writer writes it, in one of the
// states the Export page tells apart.
enum class State { Open, ShortBeforeTrigger, RelativeAndFiltered, UnknownFilterLetter };

void writeDataSet(const std::filesystem::path& file, DeviceType type, State state)
{
    DataSet r = torvan::testing::makeRecord(type, 150);
    if (state == State::ShortBeforeTrigger) {
        r.startTimeMs = -5.0f;
        for (int i = 0; i < r.sampleCount; ++i)
            r.at(i, 0) = static_cast<float>(-5.0 + 0.1 * i);
    }
    ExportChoice choice{0, 0, 0};
    if (state == State::RelativeAndFiltered)
        choice = {0, 180, 1};
    if (state == State::UnknownFilterLetter) {
        r.filterCode = 'Z';
        for (int k = 0; k + 1 < r.columnCount; ++k)
            r.isoCodes[static_cast<std::size_t>(k)].setFilterLetter('Z');
    }
    torvan::testing::FakeOperator op;
    ASSERT_EQ(FileSaveTo(op, Config{}, r, choice, file.string(), LocalTime{2026, 12, 31, 7, 8, 9}), 0);
}

TEST(CliParity, ExportLocksAndTheirReasonsAreThePagesForEveryType)
{
    const State states[] = {State::Open, State::ShortBeforeTrigger, State::RelativeAndFiltered,
                            State::UnknownFilterLetter};
    for (const InstrumentProfile& profile : instrumentProfiles()) {
        for (State state : states) {
            SCOPED_TRACE(std::string(profile.name) + ", state " + std::to_string(static_cast<int>(state)));
            WorkFolder dir;
            writeDataSet(dir.path() / "IN.CSV", profile.type, state);
            if (::testing::Test::HasFatalFailure())
                return;

            // The window: the Plot page reads the file, the Export page sets itself up.
            const InFolder here(dir.path());
            Window win(dir.path(), "127.0.18.100");
            win.op.expectFile((dir.path() / "IN.CSV").string());
            ASSERT_EQ(ui::FILESELECT(win.gui, ui::windowFileReadHooks(win.gui)), 0);
            ASSERT_EQ(win.record.deviceType, profile.type);
            const PageLocks page = pageLocks(win.w);
            dir.sub("window");
            ASSERT_TRUE(exportThroughPage(win, dir.path() / "window" / "OUT.CSV"));

            // The command line: the same file with the page's defaults, then with
            // each flag the page might keep closed.
            dir.sub("cli");
            const CliResult plain = cli(dir.path(), {"convert", "IN.CSV", "cli/OUT.CSV"});
            ASSERT_EQ(plain.exitCode, 0) << plain;
            EXPECT_TRUE(readBytes(dir.path() / "cli" / "OUT.CSV") == readBytes(dir.path() / "window" / "OUT.CSV"));

            const CliResult relative = cli(dir.path(), {"convert", "IN.CSV", "cli/R.CSV", "--relative"});
            const CliResult absolute = cli(dir.path(), {"convert", "IN.CSV", "cli/A.CSV", "--absolute"});
            const CliResult filtered = cli(dir.path(), {"convert", "IN.CSV", "cli/F.CSV", "--filter", "60"});
            // A refusal names the indicator the page shows for it.
            auto refusedFor = [&](const CliResult& r, Ctl indicator) {
                return r.exitCode == 1 && r.err.rfind("Export Problem: " + win.w.label(indicator).toStdString(), 0) == 0;
            };
            if (page.zeroingOpen) {
                EXPECT_EQ(relative.exitCode, 0) << relative;
                EXPECT_EQ(absolute.exitCode, 0) << absolute;
                EXPECT_FALSE(page.notEnoughPreT0 || page.alreadyZeroed);
            } else if (page.absRel == 1) {
                EXPECT_TRUE(page.alreadyZeroed);
                EXPECT_EQ(relative.exitCode, 0) << relative;
                EXPECT_TRUE(refusedFor(absolute, Ctl::DataAlreadyRel)) << absolute;
            } else {
                EXPECT_TRUE(page.notEnoughPreT0);
                EXPECT_EQ(absolute.exitCode, 0) << absolute;
                EXPECT_TRUE(refusedFor(relative, Ctl::NotEnoughPreT0)) << relative;
            }
            if (page.filterOpen) {
                EXPECT_FALSE(page.alreadyFiltered);
                EXPECT_EQ(filtered.exitCode, 0) << filtered;
            } else {
                EXPECT_TRUE(page.alreadyFiltered);
                EXPECT_TRUE(refusedFor(filtered, Ctl::AlreadyFiltered)) << filtered;
                if (state == State::RelativeAndFiltered) {
                    EXPECT_EQ(page.filter, 180);
                    const CliResult own = cli(dir.path(), {"convert", "IN.CSV", "cli/C.CSV", "--filter", "180"});
                    EXPECT_EQ(own.exitCode, 0) << own;
                }
            }
        }
    }
}

}  // namespace
