// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition workflow on the real window against the simulated instrument
// over TCP on loopback, the scripted operator answering the popups. The status
// timer is ticked by the test, one tick per call, as the event loop would.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "WindowRig.h"
#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "session/Connect.h"
#include "device/Device.h"
#include "device/Service.h"
#include "processing/ConvertWorldsidData.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"
#include "ui/CablePanel.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/Screens.h"
#include "ui/Widgets.h"

using namespace torvan;
using torvan::testing::chooseInCell;
using ui::Ctl;
using namespace std::chrono_literals;

namespace {

// Test fixture that adds to WindowRig the state start-up leaves in the window and two polling
// helpers. The tests call the handlers of `tn` directly, as a button would, and then compare the
// window, the shared `app` state and the simulator's own log. Every test listens on a loopback
// address of its own, so simulators running at the same time do not meet.
struct Rig : torvan::testing::WindowRig {
    explicit Rig(int n, const Configure& configure = {}) : Rig("127.0.0." + std::to_string(n), configure) {}
    explicit Rig(const std::string& address, const Configure& configure = {})
        : WindowRig(address, [](sim::SimulatorOptions& o) { o.eraseSectors = 4; o.eraseSectorMs = 100.0; }, configure)
    {
        // As start-up leaves the window.
        dir.write("isotestobject.txt", "D - Driver dummy\r\nP - Passenger dummy\r\nV - Vehicle\r\n");
        // The file has to be written first, because the choices are read from it here. Its three
        // lines become the entries D, P and V at indexes 0 to 2; later tests count on three
        // entries and on index 2 giving 'V'.
        app::restoreTestObjects(w, dir.path);
        tn.stayWaitMs = 0;
        tn.erasePollMs = 20;
        // Comes after the timing values are set. Tests that act through a widget, such as the
        // click on the notice line, need the wiring; the others call the handlers themselves.
        tn.wire();
    }

    // Ticks the status timer until the workflow reaches `status`.
    bool tickUntil(int status, std::chrono::milliseconds timeout = 3000ms)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // The deadline uses the steady clock, so a change of the system time cannot shorten or
        // stretch the wait. A timeout of zero makes no tick and returns false.
        while (std::chrono::steady_clock::now() < end) {
            // The tick comes before the comparison, so at least one tick runs even when the status
            // already matches. The cable panel test depends on this, since the panel is opened by
            // a tick and not by the arming.
            tn.TIMER_TICK();
            // The match is exact. A status that comes and goes between two ticks is missed, and
            // the loop then runs on to the timeout.
            if (app.linkStatus == status)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // Watches the simulator itself and makes no tick, so the window and `app` stay as they are.
    // That makes it usable before anything is connected.
    bool waitForSim(int status, std::chrono::milliseconds timeout = 3000ms)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (sim.status() == status)
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
};

TEST(Workflow, ConnectingToAnIdleInstrumentReadsItAndSetsTheScreensUp)
{
    Rig r(200, [](sim::SimulatorOptions& o) { o.typeText = "SIDIIs"; });
    ASSERT_TRUE(r.connect());
    EXPECT_EQ(r.app.linkStatus, 0);
    EXPECT_EQ(r.w.string(Ctl::TNtype)->text(), "SIDIIs");
    EXPECT_EQ(r.w.string(Ctl::SERNUM)->text(), "57");
    EXPECT_EQ(r.info.deviceType, SidIIs);
    EXPECT_EQ(r.w.ledTable()->rows(), 6);
    EXPECT_EQ(r.w.statusText(), "Connected - Idle");
    EXPECT_EQ(r.w.label(Ctl::CONNECT), "DISCONNECT");
    // The timer runs in status 0 and 1, where the instrument can still change by itself, and is
    // stopped in status 3 and after a disconnect, as the tests below check.
    EXPECT_TRUE(r.w.timer()->isActive());
    EXPECT_EQ(r.app.infoStale, 0);
    // Disconnecting through the same button.
    r.tn.CONNECT_BUT();
    EXPECT_EQ(r.app.linkStatus, -1);
    EXPECT_EQ(r.w.statusText(), "Disconnected");
    EXPECT_TRUE(r.w.string(Ctl::TNtype)->text().isEmpty());
    EXPECT_FALSE(r.w.timer()->isActive());
}

// Identity is not asked for while the instrument is armed. Connecting leaves the type field empty
// and sends no WHO_ARE_YOU; the tick that finds the recording finished catches up on the reading,
// exactly once.
TEST(Workflow, ConnectingToAnArmedInstrumentWaitsForIdleToReadTheIdentity)
{
    Rig r(201);
    ASSERT_TRUE(r.sim.start());
    r.sim.fireArm();
    // Without this wait the connect could still find the simulator idle and read the identity at
    // once, and the zero count below would fail.
    ASSERT_TRUE(r.waitForSim(1));
    r.tn.CONNECT_BUT();
    EXPECT_EQ(r.app.linkStatus, 1);
    EXPECT_TRUE(r.w.timer()->isActive());
    EXPECT_EQ(r.sim.commandCount("WHO_ARE_YOU"), 0);
    EXPECT_TRUE(r.w.string(Ctl::TNtype)->text().isEmpty());
    EXPECT_EQ(r.w.statusText(), "Collecting Pre-Trigger Data");
    r.sim.fireTrigger();
    ASSERT_TRUE(r.tickUntil(3));
    EXPECT_EQ(r.sim.commandCount("WHO_ARE_YOU"), 1);
    EXPECT_EQ(r.w.string(Ctl::TNtype)->text(), "WorldSID");
    EXPECT_EQ(r.app.infoStale, 0);
    EXPECT_FALSE(r.w.timer()->isActive());
}

TEST(Workflow, ConnectingToAnAddressWithNoInstrumentSaysSo)
{
    Rig r(202);  // never started: nothing listens there
    // Popups are answered while the handler runs, so the expected answer has to be queued before
    // the call that raises it. The same order holds throughout these tests.
    r.op.expectMessage("Error");
    r.tn.CONNECT_BUT();
    EXPECT_EQ(r.app.linkStatus, -1);
    // Guards the next line: back() on an empty list is undefined behaviour, so the test has to
    // stop here if no popup came.
    ASSERT_FALSE(r.op.popups().empty());
    EXPECT_EQ(r.op.popups().back().text, "Could not open the COM port");
    EXPECT_EQ(r.w.statusText(), "Disconnected");
}

// A trigger mode of -1 is reported twice: at connect, with a popup and a red ring, and again at
// ARM_BUT, which gives up before any ARM command goes out and leaves the button's label unchanged.
TEST(Workflow, ArmWithAnInvalidTriggerNeverReachesTheInstrument)
{
    Rig r(203, [](sim::SimulatorOptions& o) { o.triggerMode = -1; });
    r.op.expectMessage("Invalid trigger Setting in Torvan");
    ASSERT_TRUE(r.connect());
    EXPECT_EQ(r.w.ring(Ctl::TRIGGER_SET)->textColor(), colors::Red);
    r.op.expectMessage("Can Not Arm");
    r.tn.ARM_BUT();
    EXPECT_EQ(r.op.popups().back().text, "Fix Trigger Setting");
    EXPECT_EQ(r.sim.commandCount("ARM"), 0);
    EXPECT_EQ(r.w.label(Ctl::ARM_BUT), "ARM");
}

TEST(Workflow, LedErrorsAreCountedAndNoLeavesArm)
{
    Rig r(204, [](sim::SimulatorOptions& o) { o.typeText = "SIDIIs"; });
    ASSERT_TRUE(r.connect());
    // LEDs 2 and 5 report error codes (all coordinates equal).
    r.tn.hooks.getPoints = [](ui::GuiContext&, int& count, std::array<double, 54>& v) {
        // 18 values are six LEDs with three coordinates each, laid out as x, y, z of LED 1, then
        // of LED 2, and so on. Filling them with 10, 11, 12 and up keeps the coordinates of a good
        // LED different from one another.
        count = 18;
        for (int i = 0; i < 18; ++i)
            v[static_cast<std::size_t>(i)] = 10.0 + i;
        // The indexes count from 0, so 1 and 4 are LEDs 2 and 5. Their values 3 to 5 and 12 to 14
        // all become 7.0, and equal coordinates are what marks an error.
        for (int led : {1, 4})
            v[static_cast<std::size_t>(led * 3)] = v[static_cast<std::size_t>(led * 3 + 1)] =
                v[static_cast<std::size_t>(led * 3 + 2)] = 7.0;
        return 0;
    };
    // The scripted answer is No, so the arming stops at the question: the label stays ARM and the
    // instrument gets no command.
    r.op.expectConfirm(false, "LED errors detected!");
    r.tn.ARM_BUT();
    ASSERT_FALSE(r.op.popups().empty());
    EXPECT_EQ(r.op.popups().back().text, session::ledErrorQuestion(2));
    EXPECT_EQ(r.op.popups().back().text.substr(0, 40), " 2 LEDs are reporting error codes \r\nClic");
    EXPECT_EQ(r.w.label(Ctl::ARM_BUT), "ARM");
    EXPECT_EQ(r.sim.commandCount("ARM"), 0);
    // A failed position query leaves every value at 0: every LED counts.
    r.tn.hooks.getPoints = [](ui::GuiContext&, int&, std::array<double, 54>&) { return -1; };
    r.op.expectConfirm(false, "LED errors detected!");
    r.tn.ARM_BUT();
    // With every value at 0, the three coordinates of each LED are equal, so all six LEDs of this
    // type are counted, although the query itself returned -1.
    EXPECT_EQ(r.op.popups().back().text, session::ledErrorQuestion(6));
}

// Walks one instrument through a whole cycle: recording present (3), erased and idle (0), armed
// (1), triggered and recorded again (3). At each stop it checks which buttons are offered, so a
// change to one state's button rules shows up here.
TEST(Workflow, EraseArmTriggerRecordWithTheCablePanelOnce)
{
    Rig r(205, [](sim::SimulatorOptions& o) {
        o.status = 3;
        o.erased = false;
    });
    ASSERT_TRUE(r.connect());
    ASSERT_EQ(r.app.linkStatus, 3);
    // A recording in memory: erase and download offered, arm not.
    EXPECT_FALSE(r.w.isDimmed(Ctl::ERASE_BUT));
    EXPECT_FALSE(r.w.isDimmed(Ctl::DOWNLOAD_BUT));
    EXPECT_TRUE(r.w.isDimmed(Ctl::ARM_BUT));
    EXPECT_EQ(r.w.string(Ctl::DATA_STRT)->text(), "-50");

    // The recording was never downloaded: the question says so (its own test below).
    r.op.expectTwoButtons(1, "Erase Request");
    r.tn.ERASE_BUT();
    // No tick is made between the button and this check, so ERASE_BUT itself follows the erase to
    // its end and returns with the idle state already on the screen.
    EXPECT_EQ(r.app.linkStatus, 0);
    EXPECT_EQ(r.sim.commandCount("ERASE"), 1);
    EXPECT_EQ(r.w.statusText(), "Connected - Idle");
    EXPECT_TRUE(r.w.isDimmed(Ctl::ERASE_BUT));
    EXPECT_FALSE(r.w.isDimmed(Ctl::ARM_BUT));
    EXPECT_TRUE(r.w.timer()->isActive());

    r.tn.ARM_BUT();
    // The label, the trigger button and the status line change within ARM_BUT, ahead of the first
    // tick that sees the instrument in status 1.
    EXPECT_EQ(r.w.label(Ctl::ARM_BUT), "DISARM");
    EXPECT_TRUE(r.w.isShown(Ctl::TRIGGER_BUT));
    EXPECT_EQ(r.op.lastStatus(), "Collecting Pre-Trigger Data");
    EXPECT_EQ(r.op.lastStatusColor(), colors::DarkRed);
    const auto log = r.sim.commandLog();
    // The ARM line carries the stop time and then the post-trigger time, separated by '#'. A
    // circular buffer sends 0 as its stop time. rfind with position 0 is a prefix test, so the
    // fields that follow are left unchecked.
    bool armSent = false;
    for (const auto& c : log)
        armSent = armSent || c.line.rfind("ARM#0#2000#", 0) == 0;
    EXPECT_TRUE(armSent) << "circular buffer: no stop time";

    // Arming alone opens no panel. It appears on the tick that first reads status 1, which is why
    // the pointer is null here and set after tickUntil.
    EXPECT_EQ(r.tn.cablePanel(), nullptr);
    ASSERT_TRUE(r.tickUntil(1));
    ASSERT_NE(r.tn.cablePanel(), nullptr);
    EXPECT_TRUE(r.tn.cablePanel()->isVisible());
    EXPECT_EQ(r.tn.cablePanel()->windowTitle(), "Dummy Cable Disconnect");
    // Closes the panel and keeps the link, so the timer has to go on running to notice the trigger
    // later.
    r.tn.STAY_CONN_BUTT();
    EXPECT_EQ(r.tn.cablePanel(), nullptr);
    EXPECT_TRUE(r.w.timer()->isActive());
    r.tn.TIMER_TICK();
    EXPECT_EQ(r.tn.cablePanel(), nullptr) << "shown once, on the first tick of status 1";

    r.tn.TRIGGER_BUT();
    EXPECT_EQ(r.sim.commandCount("T"), 1);
    ASSERT_TRUE(r.tickUntil(3));
    EXPECT_FALSE(r.w.timer()->isActive());
    EXPECT_FALSE(r.w.isDimmed(Ctl::ERASE_BUT));
    EXPECT_FALSE(r.w.isDimmed(Ctl::DOWNLOAD_BUT));
    EXPECT_TRUE(r.w.isDimmed(Ctl::ARM_BUT));
    EXPECT_FALSE(r.w.isShown(Ctl::TRIGGER_BUT));
}

TEST(Workflow, CablePanelDisconnectLeavesTheInstrumentArmed)
{
    Rig r(206);
    ASSERT_TRUE(r.connect());
    r.tn.ARM_BUT();
    ASSERT_TRUE(r.tickUntil(1));
    ASSERT_NE(r.tn.cablePanel(), nullptr);
    // Taken just before the disconnect. An unchanged count afterwards proves that DISC_BUTTON
    // drops the link without sending anything, a disarm included, and so the instrument stays in
    // status 1 with its cable off.
    const int before = r.sim.commandsReceived();
    r.tn.DISC_BUTTON();
    EXPECT_EQ(r.tn.cablePanel(), nullptr);
    EXPECT_EQ(r.app.linkStatus, -1);
    EXPECT_EQ(r.w.statusText(), "Disconnected");
    EXPECT_EQ(r.sim.commandsReceived(), before);
    EXPECT_EQ(r.sim.status(), 1);
}

// The stop time is visible only if the switch is on linear and the instrument is idle. Both
// conditions are tried: the switch off while idle, and the switch on while armed.
TEST(Workflow, LinearShowsItsStopTimeOnlyWhileIdle)
{
    Rig r(207);
    ASSERT_TRUE(r.connect());
    ui::Switch* buffer = r.w.switchCtl(Ctl::CIRC_LIN_BUT);
    buffer->setOn(true);
    // The test moves the switch and then runs its handler itself; the visibility is checked after
    // the handler, which decides it from the switch and the link status.
    r.tn.CIRC_LIN_BUT();
    EXPECT_TRUE(r.w.isShown(Ctl::TSTOP));
    EXPECT_TRUE(r.w.isShown(Ctl::LIN_BUF_LABEL));
    buffer->setOn(false);
    r.tn.CIRC_LIN_BUT();
    EXPECT_FALSE(r.w.isShown(Ctl::TSTOP));
    r.tn.ARM_BUT();
    ASSERT_TRUE(r.tickUntil(1));
    buffer->setOn(true);
    r.tn.CIRC_LIN_BUT();
    EXPECT_FALSE(r.w.isShown(Ctl::TSTOP)) << "not while armed";
    EXPECT_FALSE(r.w.isShown(Ctl::LIN_BUF_LABEL));
}

TEST(Workflow, LinearArmSendsTheStopTime)
{
    Rig r(208);
    ASSERT_TRUE(r.connect());
    r.w.switchCtl(Ctl::CIRC_LIN_BUT)->setOn(true);
    r.w.numeric(Ctl::TSTOP)->setValue(20000);
    r.w.numeric(Ctl::TPOST)->setValue(2000);
    r.tn.ARM_BUT();
    // Waits until the simulator has received the ARM command, so that the log read next is sure to
    // hold it.
    ASSERT_TRUE(r.sim.waitForCommand("ARM", 1));
    bool sent = false;
    for (const auto& c : r.sim.commandLog())
        sent = sent || c.line.rfind("ARM#20000#2000#", 0) == 0;
    EXPECT_TRUE(sent);
}

TEST(Workflow, DownloadWithUnsavedLedEditsIsRefused)
{
    Rig r(209, [](sim::SimulatorOptions& o) { o.status = 3; });
    ASSERT_TRUE(r.connect());
    int downloads = 0;
    // Stands in for the real download: the comma expression counts the call and returns 0 for
    // success. No data is transferred, which is why only the counter tells whether a download was
    // started.
    r.tn.hooks.getTorvanData = [&downloads](ui::GuiContext&) { return ++downloads, 0; };
    // Showing the save button is enough to make edits count as unsaved; the download handler goes
    // by its visibility, so no cell has to be changed here.
    r.w.setShown(Ctl::SAVE_LED_INFO, true);
    r.op.expectMessage("NOTE:");
    r.tn.DOWNLOAD_BUT();
    EXPECT_EQ(r.op.popups().back().text, "Save or Cancel the LED settings");
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(r.sim.commandCount("DUMPBINA"), 0);
    // Once saved, the download runs and the Export page comes up.
    r.w.setShown(Ctl::SAVE_LED_INFO, false);
    r.tn.DOWNLOAD_BUT();
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(r.w.activePage(), ui::tabs::Export);
}

TEST(Workflow, DownloadFillsTheDataSetAndOpensTheExportPage)
{
    Rig r(214, [](sim::SimulatorOptions& o) {
        o.typeText = "SIDIIs";
        o.status = 3;
    });
    ASSERT_TRUE(r.connect());
    int plotSetUps = 0;
    r.gui.hooks.setupPlotScreen = [&plotSetUps](ui::GuiContext&) { ++plotSetUps; };
    r.w.numeric(Ctl::DL_START_TIME)->setValue(-10);
    r.w.numeric(Ctl::DL_STOP_TIME)->setValue(400);
    r.tn.DOWNLOAD_BUT();
    EXPECT_EQ(r.sim.commandCount("DUMPBINA"), 1);
    EXPECT_EQ(r.record.deviceType, SidIIs);
    // 22 columns: one for time, three coordinates for each of the six LEDs, and three more after
    // them.
    EXPECT_EQ(r.record.columnCount, 1 + 6 * 3 + 3);
    EXPECT_GT(r.record.sampleCount, 4000);
    // Column 0 holds the time, and the first row starts at the chosen start time, -10.
    EXPECT_FLOAT_EQ(r.record.at(0, 0), -10.0f);
    // The codes begin with the first LED's X and have no entry for the time column. The table's
    // "XYZ" becomes one code per axis, and the spaces are gone.
    EXPECT_EQ(r.record.isoCodes[0], "D1SHRI00MIS2DSX0");
    EXPECT_EQ(r.record.isoCodes[1], "D1SHRI00MIS2DSY0");
    EXPECT_EQ(r.record.serialNumber, "57");
    EXPECT_EQ(plotSetUps, 1);
    EXPECT_EQ(r.w.activePage(), ui::tabs::Export);
    EXPECT_FALSE(r.w.isDimmed(Ctl::BtnExport));
    EXPECT_EQ(r.w.string(Ctl::StrStatus)->text(), "Downloaded Torvan Data in Memory");
    // The recording stays in the instrument.
    EXPECT_EQ(r.app.linkStatus, 3);
    // The window controls cannot leave the recorded span.
    EXPECT_EQ(r.w.numeric(Ctl::DL_STOP_TIME)->maximum(), 2000);
    EXPECT_EQ(r.w.numeric(Ctl::DL_START_TIME)->minimum(), -50);
    // An empty window is refused and leaves the data set as it was.
    const int rows = r.record.sampleCount;
    // Equal start and stop count as empty. The refusal comes before any transfer, so the DUMPBINA
    // count stays at 1 and the earlier rows are kept.
    r.w.numeric(Ctl::DL_START_TIME)->setValue(100);
    r.w.numeric(Ctl::DL_STOP_TIME)->setValue(100);
    r.op.expectMessage("Download Error");
    r.tn.DOWNLOAD_BUT();
    ASSERT_FALSE(r.op.popups().empty());
    EXPECT_EQ(r.op.popups().back().text, "Start Time >= Stop Time");
    EXPECT_EQ(r.record.sampleCount, rows);
    EXPECT_EQ(r.sim.commandCount("DUMPBINA"), 1);
}

TEST(Workflow, RawDownloadWritesTheDumpFileAndLeavesTheDataSet)
{
    Rig r(215, [](sim::SimulatorOptions& o) {
        o.typeText = "SIDIIs";
        o.status = 3;
    });
    ASSERT_TRUE(r.connect());
    // Marker values that a download into the data set would overwrite; finding 7 and 3 again
    // afterwards shows that the raw dump went to the file alone.
    r.record.sampleCount = 7;
    r.record.columnCount = 3;
    // Pretends that the I/O check is running. RAWDOWNLOAD has to end it, clearing the flag and
    // giving the button its "Check I/O" label back.
    r.app.ioCheckRunning = 1;
    r.w.numeric(Ctl::DL_START_TIME)->setValue(0);
    r.w.numeric(Ctl::DL_STOP_TIME)->setValue(10);
    const std::string path = (r.dir.path / "dump.csv").string();
    r.op.expectFile(path, "Save Data File");
    r.tn.RAWDOWNLOAD();
    EXPECT_EQ(r.sim.commandCount("RAWDUMP"), 1);
    EXPECT_EQ(r.app.ioCheckRunning, 0);
    EXPECT_EQ(r.w.label(Ctl::CHECKIOBUT), "Check I/O");
    EXPECT_EQ(r.record.sampleCount, 7);
    EXPECT_EQ(r.record.columnCount, 3);
    const std::string dump = r.dir.read("dump.csv");
    EXPECT_EQ(dump.rfind("Torvan Type:SIDIIs\r", 0), 0u) << dump.substr(0, 40);
    EXPECT_GT(std::count(dump.begin(), dump.end(), '\r'), 100);
}

TEST(Workflow, NoticeLineOpensDiagnosticsOnlyWhileConnected)
{
    Rig r(216);
    r.tn.COPYWRITEBUT();
    EXPECT_FALSE(r.w.isPageShown(ui::tabs::Diagnostics));
    ASSERT_TRUE(r.connect());
    EXPECT_FALSE(r.w.isPageShown(ui::tabs::Diagnostics));
    // Goes through the widget's click, so it also covers the wiring between the button and its
    // handler; the call before the connect goes to the handler directly and must do nothing.
    r.w.button(Ctl::COPYWRITEBUT)->click();
    EXPECT_TRUE(r.w.isPageShown(ui::tabs::Diagnostics));
    r.tn.CONNECT_BUT();
    EXPECT_FALSE(r.w.isPageShown(ui::tabs::Diagnostics));
}

TEST(Workflow, AdjustableFiftiethShowsTheAssignmentStoredInTheInstrument)
{
    Rig r(217, [](sim::SimulatorOptions& o) { o.typeText = "50th ADJ"; });
    ASSERT_TRUE(r.connect());
    const auto ribs = r.sim.ledRibs();
    const auto posns = r.sim.ledPositions();
    EXPECT_EQ(r.sim.commandCount("SHOW_LEDRIB"), 1);
    // Table rows count from 1 and the simulator's arrays from 0, so row 1 is compared with entry
    // 0. The rib is compared as text, the position as the index of the choice.
    for (int led = 1; led <= 12; ++led) {
        EXPECT_EQ(r.w.ledTable()->cellText(led, ui::ledcol::Rib), QString::number(ribs[static_cast<std::size_t>(led - 1)]));
        EXPECT_EQ(r.w.ledTable()->cellIndex(led, ui::ledcol::Position), posns[static_cast<std::size_t>(led - 1)]);
        EXPECT_TRUE(r.w.ledTable()->isCellEditable(led, ui::ledcol::Rib));
    }
}

TEST(Workflow, WorldSidAbove100ReportsItsOwnSide)
{
    Rig r(218, [](sim::SimulatorOptions& o) {
        o.serialNumber = "120";
        o.leftSide = false;
    });
    // Set before the connect, because connecting is what fills the table from these codes.
    r.config.wsidLeftCodes[0] = "SHRI 00 LE";
    r.config.wsidRightCodes[0] = "SHRI 00 RI";
    ASSERT_TRUE(r.connect());
    EXPECT_GE(r.sim.commandCount("DIRECTION"), 1);
    EXPECT_EQ(r.info.directionLabel, "Right Side");
    EXPECT_EQ(r.w.ring(Ctl::TN_DIRECTION)->value().toString(), "RI");
    EXPECT_TRUE(r.w.isShown(Ctl::TN_DIRECTION));
    // Skips the four characters "D 1 " of test object and position; the ten that follow are the
    // configured code of the right side.
    EXPECT_EQ(r.w.ledTable()->cellText(1, ui::ledcol::IsoCodes).mid(4, 10), "SHRI 00 RI");
}

// A raw WorldSID that does not answer the side query: the popup says so, and the
// download is refused rather than converted with the calibration of the side the
// ring happens to show; once the instrument answers, the download goes ahead.
TEST(Workflow, AnUnansweredSideQueryIsNotTakenForASide)
{
    Rig r("127.0.24.30", [](sim::SimulatorOptions& o) {
        o.serialNumber = "120";
        o.leftSide = false;
        o.status = 3;
        o.erased = false;
        o.recordStartMs = -20;
        o.recordStopMs = 60;
    });
    ASSERT_TRUE(r.sim.start());
    // Screen set-up and screen control each ask at connect.
    for (int i = 0; i < 2; ++i) {
        sim::Fault fault;
        fault.command = "DIRECTION";
        r.sim.injectFault(fault);
        r.op.expectMessage("COMM ERROR");
    }
    r.tn.CONNECT_BUT();
    ASSERT_EQ(r.app.linkStatus, 3);
    EXPECT_EQ(r.sim.pendingFaults(), 0);
    ASSERT_EQ(r.op.messages().size(), 2u);
    EXPECT_EQ(r.op.messages()[0].text, DirectionErrorText);

    r.w.numeric(Ctl::DL_START_TIME)->setValue(-10);
    r.w.numeric(Ctl::DL_STOP_TIME)->setValue(40);
    r.op.expectMessage("COMM ERROR");
    // No fault is pending any more, so a new query would have been answered. The refusal therefore
    // rests on the side still being unknown from the connect, and RAWDUMP is not sent.
    r.tn.DOWNLOAD_BUT();
    EXPECT_EQ(r.op.messages().back().text, std::string(DirectionErrorText) + " - download aborted");
    EXPECT_EQ(r.sim.commandCount("RAWDUMP"), 0);
    EXPECT_EQ(r.record.sampleCount, 0);

    // The next redraw asks again, and this time the side is the instrument's.
    ui::CtrlScreens(r.gui);
    EXPECT_EQ(r.w.ring(Ctl::TN_DIRECTION)->value().toString(), "RI");
    // No calibration file lies here: the download is tried, and its conversion says so.
    r.op.expectMessage(CalFileErrorTitle);
    r.tn.DOWNLOAD_BUT();
    EXPECT_EQ(r.sim.commandCount("RAWDUMP"), 1);
    // Nothing left in the queue means that the calibration popup really was shown, and not merely
    // allowed for.
    EXPECT_EQ(r.op.pendingExpectations(), 0u);
}

TEST(Workflow, IsoChoicesRewriteTheLedCodes)
{
    Rig r(219, [](sim::SimulatorOptions& o) { o.typeText = "SIDIIs"; });
    ASSERT_TRUE(r.connect());
    ui::LedTable* t = r.w.ledTable();
    EXPECT_EQ(t->cellText(3, ui::ledcol::IsoCodes), "D 1 THRI 02 MI S2 DS XYZ ");
    // Index 2 is the V entry. The object is character 0 of a code and the position character 2, so
    // "D 1 THRI..." becomes "V 3 THRI..." while the rest of the code stays as it was.
    r.w.ring(Ctl::TESTOBJECT)->setIndex(2);
    r.tn.TESTOBJECT();
    r.w.ring(Ctl::POSITION)->setIndex(3);
    r.tn.POSITION();
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(t->cellText(row, ui::ledcol::IsoCodes)[0], 'V');
        EXPECT_EQ(t->cellText(row, ui::ledcol::IsoCodes)[2], '3');
    }
    EXPECT_EQ(t->cellText(3, ui::ledcol::IsoCodes), "V 3 THRI 02 MI S2 DS XYZ ");
}

TEST(Workflow, RightClickOnTheTestObjectAddsOne)
{
    Rig r(220, [](sim::SimulatorOptions& o) { o.typeText = "SIDIIs"; });
    ASSERT_TRUE(r.connect());
    const std::string before = r.dir.read("isotestobject.txt");
    r.op.expectPrompt(std::string("AB"), "ADD ISO TEST OBJECT");
    r.tn.TESTOBJECT_RIGHT_CLICK();
    EXPECT_EQ(r.w.ring(Ctl::TESTOBJECT)->count(), 3) << "two characters add nothing";
    r.op.expectPrompt(std::string("1 - Vehicle 1"), "ADD ISO TEST OBJECT");
    r.tn.TESTOBJECT_RIGHT_CLICK();
    const ui::Ring* objects = r.w.ring(Ctl::TESTOBJECT);
    ASSERT_EQ(objects->count(), 4);
    EXPECT_EQ(objects->label(), "1 - Vehicle 1");
    // The ring stores the character code of the entry's first character as its value, 49 for '1'.
    // That character is also what goes to the front of the LED codes.
    EXPECT_EQ(objects->value().toInt(), '1');
    EXPECT_EQ(r.dir.read("isotestobject.txt"), before + "\n1 - Vehicle 1");
    EXPECT_EQ(r.w.ledTable()->cellText(1, ui::ledcol::IsoCodes)[0], '1');
}

TEST(Workflow, LedTableEditsAreSavedOrCancelled)
{
    Rig r(221, [](sim::SimulatorOptions& o) {
        o.typeText = "50th ADJ";
        o.status = 3;
    });
    ASSERT_TRUE(r.connect());
    ui::LedTable* t = r.w.ledTable();
    const auto ribs = r.sim.ledRibs();
    // Picks a rib that surely differs from the stored one: 5 if the instrument holds 4, otherwise
    // 4. Choosing the stored rib would not count as an edit.
    const int newRib = ribs[2] == 4 ? 5 : 4;
    // Choosing the same rib again rewrites the code digit but is no change.
    t->item(2, ui::ledcol::IsoCodes - 1)->setText("D 1 RIBS 09 LE H3 DS X/Y ");
    // item() counts rows and columns from 0 while cellText and chooseInCell count from 1, so row 2
    // above is row 3 here. The digit 9 planted in the code shows that it is rewritten even though
    // the rib stays the same.
    chooseInCell(t, 3, ui::ledcol::Rib, QString::number(ribs[2]));
    EXPECT_FALSE(r.w.isShown(Ctl::SAVE_LED_INFO));
    EXPECT_EQ(t->cellText(3, ui::ledcol::IsoCodes)[10], QChar('0' + ribs[2]));
    // Another rib: the code follows and the assignment waits to be saved.
    chooseInCell(t, 3, ui::ledcol::Rib, QString::number(newRib));
    EXPECT_EQ(t->cellText(3, ui::ledcol::IsoCodes)[10], QChar('0' + newRib));
    EXPECT_TRUE(r.w.isShown(Ctl::SAVE_LED_INFO));
    EXPECT_TRUE(r.w.isShown(Ctl::CANCEL_LED_CHANGES));
    EXPECT_TRUE(r.w.isDimmed(Ctl::DOWNLOAD_BUT));
    // A sternum position turns the main location into STRN and fine location 2 into LE.
    chooseInCell(t, 3, ui::ledcol::Position, "LEFT STERNUM");
    const QString code = t->cellText(3, ui::ledcol::IsoCodes);
    EXPECT_EQ(code.mid(4, 4), "STRN");
    EXPECT_EQ(code.mid(12, 2), "LE");

    // Cancelling puts the instrument's own rib back and offers the download again. The edit is
    // then repeated below, as saving needs a pending change.
    r.tn.CANCEL_LED_CHANGES();
    EXPECT_FALSE(r.w.isShown(Ctl::SAVE_LED_INFO));
    EXPECT_FALSE(r.w.isDimmed(Ctl::DOWNLOAD_BUT));
    EXPECT_EQ(t->cellText(3, ui::ledcol::Rib), QString::number(ribs[2]));

    chooseInCell(t, 3, ui::ledcol::Rib, QString::number(newRib));
    ASSERT_TRUE(r.w.isShown(Ctl::SAVE_LED_INFO));
    r.tn.SAVE_LED_INFO();
    // Checks the saved copy in the simulator; together with the single SAVE command and
    // `gui.ledRib` below, it shows that instrument and window agree after saving.
    EXPECT_EQ(r.sim.savedLedRibs()[2], newRib);
    EXPECT_EQ(r.sim.commandCount("SAVE"), 1);
    EXPECT_FALSE(r.w.isShown(Ctl::SAVE_LED_INFO));
    EXPECT_FALSE(r.w.isDimmed(Ctl::DOWNLOAD_BUT));
    EXPECT_EQ(r.gui.ledRib[2], newRib);
}

TEST(Workflow, CurrentPositionsFillTheTable)
{
    Rig r(222, [](sim::SimulatorOptions& o) { o.typeText = "Ballistic"; });
    ASSERT_TRUE(r.connect());
    std::array<double, MaxLivePositions> direct{};
    int count = 0;
    // A separate reading to compare with. GET_CUR_POS makes its own query later, so the two may
    // differ slightly, hence the tolerance of 1.0 below.
    ASSERT_EQ(getPoints(r.app, r.op, count, direct), 0);
    ASSERT_EQ(count, 9);
    r.tn.GET_CUR_POS();
    ui::LedTable* t = r.w.ledTable();
    for (int led = 0; led < 3; ++led) {
        // The Ballistic fixture shows its first coordinate as Y and its second as X.
        EXPECT_NEAR(t->cellText(led + 1, ui::ledcol::Y).toDouble(), direct[static_cast<std::size_t>(led * 3)], 1.0);
        EXPECT_NEAR(t->cellText(led + 1, ui::ledcol::X).toDouble(), direct[static_cast<std::size_t>(led * 3 + 1)], 1.0);
        EXPECT_NEAR(t->cellText(led + 1, ui::ledcol::Z).toDouble(), direct[static_cast<std::size_t>(led * 3 + 2)], 1.0);
    }
}

TEST(Workflow, TestCommentIsCleanedAndStored)
{
    Rig r(223);
    ASSERT_TRUE(r.connect());
    r.w.string(Ctl::TESTINFO)->setText("Test #12, left seat");
    r.op.expectMessage("note");
    r.tn.TESTINFO();
    EXPECT_EQ(r.op.popups().back().text, "ATD information changed in Torvan");
    EXPECT_EQ(r.w.string(Ctl::TESTINFO)->text(), "Test #12_ left seat");
    // A '#' separates the fields of a command, so it travels as the byte 3 and is shown as '#' in
    // the window; the comma becomes '_' in both. The literal is split because "\x0312" would be
    // read as one hex escape.
    EXPECT_EQ(r.sim.testComment(), "Test \x03" "12_ left seat");
    // Typed length and kept length: 80 characters stay whole, while anything longer, such as 85,
    // is cut to 79 and not to 80.
    const std::pair<int, int> lengths[] = {{85, 79}, {80, 80}};
    for (const auto& [typed, kept] : lengths) {
        r.w.string(Ctl::TESTINFO)->setText(QString(typed, 'a'));
        r.op.expectMessage("note");
        r.tn.TESTINFO();
        EXPECT_EQ(r.w.string(Ctl::TESTINFO)->text().size(), kept);
    }
}

TEST(Workflow, TriggerSettingIsSentAndReadBack)
{
    Rig r(224);
    ASSERT_TRUE(r.connect());
    ui::Ring* trigger = r.w.ring(Ctl::TRIGGER_SET);
    ASSERT_EQ(trigger->count(), 4) << "serial 57 offers four modes";
    trigger->setIndex(1);
    r.op.expectMessage("note");
    r.tn.TRIGGER_SET();
    EXPECT_EQ(r.op.popups().back().text, "Trigger Setting changed in Torvan");
    EXPECT_EQ(r.sim.triggerMode(), 1);
    EXPECT_EQ(trigger->value().toInt(), 1);
    // One query from the connect and a second after the change: the ring shows what the instrument
    // reports back, not just what was chosen.
    EXPECT_EQ(r.sim.commandCount("WHO_ARE_YOU"), 2);
}

// One row of the self-test table: what the simulated instrument reports, which test is started and
// the popup it must lead to.
struct SelfTestCase {
    const char* name;
    std::function<void(sim::SimulatorOptions&)> configure;
    int button;  // 0 ram, 1 flash, 2 SD card
    const char* title;
    const char* text;  // nullptr: no popup
    int address;       // 127.0.0.N of its own: the cases may run at the same time
};

// The case as test listings name it (the default would be its bytes).
void PrintTo(const SelfTestCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelfTests : public ::testing::TestWithParam<SelfTestCase> {};

TEST_P(SelfTests, ShowTheirResult)
{
    const SelfTestCase& c = GetParam();
    Rig r(c.address, c.configure);
    ASSERT_TRUE(r.connect());
    // Set as if the I/O check were running, since each of the three self-tests has to end it
    // whatever its result.
    r.app.ioCheckRunning = 1;
    if (c.text)
        r.op.expectMessage(c.title);
    switch (c.button) {
    case 0: r.tn.RAMTEST(); break;
    case 1: r.tn.FLASHTEST(); break;
    default: r.tn.SDCARDTEST(); break;
    }
    EXPECT_EQ(r.app.ioCheckRunning, 0);
    if (c.text) {
        ASSERT_FALSE(r.op.popups().empty());
        EXPECT_EQ(r.op.popups().back().text, c.text);
    } else {
        // An unknown SD card result shows no popup at all, so the list must be empty and not
        // merely lack a certain text.
        EXPECT_TRUE(r.op.popups().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Results, SelfTests,
    ::testing::Values(
        SelfTestCase{"RamGood", {}, 0, "Ram Check", "Ram is OK", 243},
        SelfTestCase{"RamBad", [](sim::SimulatorOptions& o) { o.ramTestResult = 0x1F00; }, 0, "Ram Check",
                     "Ram Failed at address 1F00", 244},
        SelfTestCase{"FlashBad",
                     [](sim::SimulatorOptions& o) {
                         o.flashTestResult = 1;
                         // The address is shown in hexadecimal, so 4096 appears as 1000. The good
                         // flash case sets the same address and expects it to be ignored, because
                         // the result alone decides.
                         o.flashTestAddress = 4096;
                     },
                     1, "Flash Check", "Flash Failed at address 1000", 245},
        SelfTestCase{"FlashGoodIgnoresAddress", [](sim::SimulatorOptions& o) { o.flashTestAddress = 4096; }, 1,
                     "Flash Check", "Flash is OK", 246},
        SelfTestCase{"SdStatus", [](sim::SimulatorOptions& o) { o.sdCardTestResult = 1; }, 2, "SD Card Check",
                     "Failed Status Check ", 247},
        SelfTestCase{"SdRead", [](sim::SimulatorOptions& o) { o.sdCardTestResult = 4; }, 2, "SD Card Check",
                     "Block Read Failed", 248},
        SelfTestCase{"SdUnknownShowsNothing", [](sim::SimulatorOptions& o) { o.sdCardTestResult = 5; }, 2, "", nullptr, 249}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Workflow, CommandsWhileRecordingAreIgnoredSilently)
{
    Rig r(210);
    ASSERT_TRUE(r.connect());
    r.tn.ARM_BUT();
    ASSERT_TRUE(r.tickUntil(1));
    // Closes the panel and keeps the link, so the commands below meet a connected, armed
    // instrument.
    r.tn.STAY_CONN_BUTT();
    int downloads = 0;
    r.tn.hooks.getTorvanData = [&downloads](ui::GuiContext&) { return ++downloads, 0; };
    r.tn.DOWNLOAD_BUT();
    // The answer on offer is yes, so if no ERASE goes out, that cannot be put down to the operator
    // having declined.
    r.op.expectConfirm(true, "Erase Request");
    r.tn.ERASE_BUT();
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(r.sim.commandCount("ERASE"), 0);
    // DISARM is the armed state's button.
    r.tn.ARM_BUT();
    EXPECT_EQ(r.sim.commandCount("D"), 1);
    EXPECT_EQ(r.w.label(Ctl::ARM_BUT), "ARM");
}

TEST(Workflow, ClosingWhileConnectedDisconnectsAndSavesTheAddresses)
{
    Rig r(211);
    ASSERT_TRUE(r.connect());
    // Closing the window has to take the link down and release the session as the disconnect
    // button would, and also write the address file, one address per line with the connected one
    // last.
    r.w.close();
    EXPECT_EQ(r.app.linkStatus, -1);
    EXPECT_EQ(r.app.instrumentSession, nullptr);
    EXPECT_EQ(r.dir.read("reinit.txt"), "192.168.1.100\r\n127.0.0.211\r\n");
}

TEST(Workflow, LostConnectionStopsTheTimerAndShowsDisconnected)
{
    Rig r(212);
    ASSERT_TRUE(r.connect());
    // The simulator drops the connection at the status query that the tick sends. One failed tick
    // is enough: the window goes to disconnected and stops the timer, so no further ticks repeat
    // the popup.
    r.sim.injectFault({sim::FaultKind::CloseConnection, "S", 0, {}});
    r.op.expectMessage("Communication Error");
    r.tn.TIMER_TICK();
    EXPECT_EQ(r.app.linkStatus, -1);
    EXPECT_FALSE(r.w.timer()->isActive());
    EXPECT_EQ(r.w.statusText(), "Disconnected");
}

TEST(Workflow, SerialChoiceShowsThePortInsteadOfTheAddress)
{
    Rig r(213);
    r.w.ring(Ctl::CONNECTION)->setIndex(1);
    r.tn.CONNECT_TYPE();
    EXPECT_TRUE(r.w.isShown(Ctl::COMPORT));
    EXPECT_FALSE(r.w.isShown(Ctl::IPADDRESS));
    EXPECT_FALSE(r.w.isShown(Ctl::IPSELECT));
    EXPECT_FALSE(r.w.isShown(Ctl::LISTEN));
    r.w.ring(Ctl::CONNECTION)->setIndex(0);
    r.tn.CONNECT_TYPE();
    EXPECT_FALSE(r.w.isShown(Ctl::COMPORT));
    EXPECT_TRUE(r.w.isShown(Ctl::IPADDRESS));
    // Choosing a known address copies it into the address field.
    r.w.ring(Ctl::IPSELECT)->insert(0, "10.9.9.9", QString("10.9.9.9"));
    r.w.ring(Ctl::IPSELECT)->setIndex(0);
    r.tn.IPSELECT();
    EXPECT_EQ(r.w.string(Ctl::IPADDRESS)->text(), "10.9.9.9");
}

}  // namespace
