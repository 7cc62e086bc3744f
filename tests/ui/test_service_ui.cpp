// SPDX-License-Identifier: GPL-3.0-or-later
// The mounting-direction change with its calibration upload and the I/O check of
// the Diagnostics page, on the real window against the simulated instrument over
// TCP on loopback. The scripted operator answers the popups and stands in for the
// event processing of the I/O check loop, where the test stops it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <bit>
#include <cstdint>

#include "WindowRig.h"
#include "app/ServiceCommands.h"
#include "app/TnMain.h"
#include "device/Device.h"
#include "device/Service.h"
#include "processing/Calibration.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/ServicePanel.h"
#include "ui/Widgets.h"

using namespace torvan;
using torvan::testing::chooseInCell;
using ui::Ctl;
namespace col = ui::ledcol;

namespace {

// Ten characters come out for a one-letter side and an index from 0 to 99: code10("L", 4) gives
// "L04 SIDE  " with two trailing spaces. The index stays readable in the code, so a test can tell
// from a cell which configured entry landed in which row.
std::string code10(const char* side, int i)
{
    return std::string(side) + (i < 10 ? "0" : "") + std::to_string(i) + " SIDE  ";  // 10 characters
}

// Puts the start-up controller and the service panel on the window rig, so that button clicks and
// ring commits in the tests run the program's own handlers. The panel is built from the base's gui
// and dir, which exist by then because base classes are constructed before members. A test usually
// makes a Rig, connects, queues the popups it expects, triggers a control, then compares the
// table, the simulator's command log and the shared state.
struct Rig : torvan::testing::WindowRig {
    ui::ServicePanel panel{gui, dir.path};

    // The number becomes the last part of a loopback address: Rig(131) talks to 127.0.0.131. Each
    // test that uses this form passes its own number, so no two of them share an address.
    explicit Rig(int n, const Configure& configure = {}) : Rig("127.0.0." + std::to_string(n), configure) {}
    explicit Rig(const std::string& address, const Configure& configure = {}) : WindowRig(address, {}, configure)
    {
        // The left and right code sets differ in their first letter and carry the index, so both a
        // wrong side and a wrong order show up. They are filled before any test connects.
        for (int i = 0; i < 18; ++i) {
            config.wsidLeftCodes[static_cast<std::size_t>(i)] = code10("L", i);
            config.wsidRightCodes[static_cast<std::size_t>(i)] = code10("R", i);
        }
        tn.wire();
        panel.wire();
    }

    ui::LedTable* table() const { return w.ledTable(); }
    // Skips the four leading characters and returns the ten location characters: "D 0 STRN 04 LE
    // OU DS X/Y " gives "STRN 04 LE". The cell must hold at least four characters, because substr
    // throws std::out_of_range for a start beyond the end. Rows count from 1 here.
    std::string fields(int row) const { return table()->cellText(row, col::IsoCodes).toStdString().substr(4, 10); }
    // The operator picks a TN_DIRECTION entry.
    void chooseSide(const char* value)
    {
        // The selection and the commit are separate steps: the value is set first, so that the
        // handler of committed() already finds the new side in the ring.
        w.ring(Ctl::TN_DIRECTION)->selectValue(QString(value));
        emit w.ring(Ctl::TN_DIRECTION)->committed();
    }
    std::vector<std::string> commandsNamed(const std::string& name) const
    {
        // Returns whole command lines in the order the simulator logged them, checksum included.
        // Tests use the size to count tries and the text to check arguments and sequence.
        std::vector<std::string> out;
        for (const auto& c : sim.commandLog())
            if (c.name == name)
                out.push_back(c.line);
        return out;
    }
    // A calibration file of the instrument for `side` in the program's folder.
    std::string writeCalibration(const std::string& side, std::size_t values)
    {
        // Each value takes four bytes, so 611'870 values make a file of 2'447'480 bytes. The
        // serial number and calibration date in the file name come from info, so the tests call
        // this after connecting. The bytes are returned for comparing checksums with what the
        // simulator received.
        std::string bytes(values * 4, '\0');
        for (std::size_t i = 0; i < values; ++i) {
            // The floats run 0, 0.25, 0.5 and so on, starting over after 5000 values. Shifting the
            // bit pattern writes them low byte first whatever the host's byte order: 0.25f is
            // 0x3E800000 and is stored as 00 00 80 3E.
            const auto u = std::bit_cast<std::uint32_t>(static_cast<float>(i % 5000) * 0.25f);
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + static_cast<std::size_t>(b)] = static_cast<char>((u >> (8 * b)) & 0xFF);
        }
        dir.write(calibrationFileName(info.serialNumber, info.calDate, side), bytes);
        return bytes;
    }
    // Stops the I/O check after `passes` turns of its event processing.
    void stopAfter(int passes)
    {
        // The counter lives inside the mutable lambda, so every call of stopAfter starts again
        // from zero and replaces the earlier handler. The click comes from within the loop's own
        // event processing, which is how the operator would press the same button a second time.
        // With passes = 2, the first turn only checks the timer and the second one also clicks.
        op.onProcessEvents = [this, passes, n = 0]() mutable {
            EXPECT_FALSE(w.timer()->isActive()) << "the status timer is off while the check runs";
            if (++n >= passes)
                w.button(Ctl::CHECKIOBUT)->click();
        };
    }
};

sim::Fault faultOn(sim::FaultKind kind, std::string command, std::string text = {})
{
    // The text matters for ReplaceFields, where it stands for the fields of the reply. One
    // injected fault spoils one reply, so a test that wants every retry to fail injects as many
    // faults as there are tries.
    return sim::Fault{kind, std::move(command), 0, std::move(text)};
}

void adjustable(sim::SimulatorOptions& o)
{
    // Has the signature of the rig's configure callback, so the LED table tests can pass it by
    // name.
    o.typeText = "50th ADJ";
    o.status = 3;
}

}  // namespace

// ---------------------------------------------------------------- LED table

TEST(LedTable, ASternumChoiceRewritesOnlyTheLocationFields)
{
    Rig r(131, adjustable);
    ASSERT_TRUE(r.connect());
    ui::LedTable* t = r.table();
    ASSERT_EQ(t->cellIndex(4, col::Position), 0) << "LED 4 starts on the left rib";
    // item() counts rows from 0 while cellText() counts from 1, so row 3 here is LED 4. The
    // planted code says RI although the LED sits on the left rib; the LE expected next can
    // therefore only come from the operator's choice.
    t->item(3, col::IsoCodes - 1)->setText("D 0 RIBS 04 RI OU DS X/Y ");
    // Two fields are rewritten, RIBS to STRN and RI to LE. The LED number 04 between them and the
    // text on both sides have to survive, and the later choice of RIGHT RIB must lead back to
    // exactly the planted code.
    chooseInCell(t, 4, col::Position, "LEFT STERNUM");
    EXPECT_EQ(t->cellText(4, col::IsoCodes), "D 0 STRN 04 LE OU DS X/Y ");
    EXPECT_TRUE(r.w.isShown(Ctl::SAVE_LED_INFO));
    chooseInCell(t, 4, col::Position, "RIGHT RIB");
    EXPECT_EQ(t->cellText(4, col::IsoCodes), "D 0 RIBS 04 RI OU DS X/Y ");
}

TEST(LedTable, AnAssignmentThatCannotBeReadShowsRibOneEverywhere)
{
    Rig r(132, adjustable);
    ASSERT_TRUE(r.sim.start()) << r.sim.lastError();
    // The connection itself asks for the ribs, so the faults have to be queued before CONNECT_BUT.
    // Three of them spoil all three tries; with fewer, a later try would succeed and no popup
    // would appear.
    for (int i = 0; i < 3; ++i)
        r.sim.injectFault(faultOn(sim::FaultKind::WrongChecksum, "SHOW_LEDRIB"));
    r.op.expectMessage("Communication Error");
    r.tn.CONNECT_BUT();
    // Failing to read the ribs doesn't cost the link: the connection stays up and falls back to
    // rib 1 for every LED.
    ASSERT_GE(r.app.linkStatus, 0);
    EXPECT_EQ(r.op.popups().back().text,
              "Could not read LED RIB information from Torvan.  Dsconnect and check communication cables");
    EXPECT_EQ(r.sim.commandCount("SHOW_LEDRIB"), 3);
    // The table and the shared assignment must agree on the fallback. LED 1 is table row 1 but
    // ledRib[0].
    for (int row = 1; row <= 12; ++row) {
        EXPECT_EQ(r.table()->cellText(row, col::Rib), "1") << row;
        EXPECT_EQ(r.gui.ledRib[static_cast<std::size_t>(row - 1)], 1) << row;
    }
}

TEST(LedTable, AWrongEchoIsRetriedAndThreeLeaveTheEditPending)
{
    Rig r(133, adjustable);
    ASSERT_TRUE(r.connect());
    ui::LedTable* t = r.table();
    const auto ribs = r.sim.ledRibs();
    // Picks a rib that differs from the present one, because only a real change brings up the save
    // button: an LED on rib 4 goes to 5, any other goes to 4.
    const int newRib = ribs[0] == 4 ? 5 : 4;
    chooseInCell(t, 1, col::Rib, QString::number(newRib));
    ASSERT_TRUE(r.w.isShown(Ctl::SAVE_LED_INFO));

    // One wrong echo: the next try agrees and the assignment is saved.
    r.sim.injectFault(faultOn(sim::FaultKind::ReplaceFields, "LED_RIB", "1#6"));
    // The faked echo "1#6" names rib 6, which can't match the requested 4 or 5, so the program has
    // to send LED 1 again. Twelve LEDs plus that one repeat give the 13 commands.
    r.w.button(Ctl::SAVE_LED_INFO)->click();
    EXPECT_EQ(r.commandsNamed("LED_RIB").size(), 13u) << "LED 1 twice, the others once";
    // Reads the saved assignment and not just the current one, so the test also proves that a SAVE
    // followed the LED_RIB commands.
    EXPECT_EQ(r.sim.savedLedRibs()[0], newRib);
    EXPECT_FALSE(r.w.isShown(Ctl::SAVE_LED_INFO));

    // Three wrong echoes end the save; the edit stays pending and the download dimmed.
    chooseInCell(t, 1, col::Rib, QString::number(ribs[0]));
    ASSERT_TRUE(r.w.isShown(Ctl::SAVE_LED_INFO));
    for (int i = 0; i < 3; ++i)
        r.sim.injectFault(faultOn(sim::FaultKind::ReplaceFields, "LED_RIB", "1#6"));
    r.op.expectMessage("Communication Error");
    r.w.button(Ctl::SAVE_LED_INFO)->click();
    EXPECT_EQ(r.op.popups().back().text,
              "Could not set LED RIB information in Torvan.  Dsconnect and check communication cables");
    // The count is still the one from the first, successful save. SAVE follows only when every LED
    // has echoed correctly, so a half-sent assignment is not made permanent.
    EXPECT_EQ(r.sim.commandCount("SAVE"), 1);
    EXPECT_TRUE(r.w.isShown(Ctl::SAVE_LED_INFO));
    EXPECT_TRUE(r.w.isShown(Ctl::CANCEL_LED_CHANGES));
    EXPECT_TRUE(r.w.isDimmed(Ctl::DOWNLOAD_BUT));
    EXPECT_EQ(r.gui.ledRib[0], newRib) << "the LED the instrument refused keeps what it holds";
}

TEST(LedTable, CurrentPositionsOfTheAdjustableFiftiethAndAFailedQuery)
{
    Rig r(134, adjustable);
    ASSERT_TRUE(r.connect());
    std::array<double, MaxLivePositions> direct{};
    int count = 0;
    // Takes a reference reading past the user interface. Its 24 values are 12 LEDs with two
    // coordinates each, in the order x, y, x, y: LED 3 has indices 4 and 5.
    ASSERT_EQ(getPoints(r.app, r.op, count, direct), 0);
    ASSERT_EQ(count, 24);
    r.w.button(Ctl::GET_CUR_POS)->click();
    ui::LedTable* t = r.table();
    for (int led = 1; led <= 12; ++led) {
        // Two coordinates per LED, row after row; a 50th is never side-converted.
        EXPECT_NEAR(t->cellText(led, col::X).toDouble(), direct[static_cast<std::size_t>(2 * (led - 1))], 1.0);
        EXPECT_NEAR(t->cellText(led, col::Y).toDouble(), direct[static_cast<std::size_t>(2 * (led - 1) + 1)], 1.0);
        EXPECT_EQ(t->cellText(led, col::Z), "") << led;
    }
    // With only two coordinates per LED the third column has nothing to show, so it is hidden as
    // well as left empty.
    EXPECT_FALSE(t->isColumnShown(col::Z));

    // A query that fails leaves every value at 0.
    r.sim.injectFault(faultOn(sim::FaultKind::CloseConnection, "CURRENT_POSITIONS"));
    r.op.allowMessages = true;  // the link reports its loss
    // The cells still hold the first reading at this point. They must drop to 0.00, so that old
    // positions can't be mistaken for the answer to the failed query.
    r.w.button(Ctl::GET_CUR_POS)->click();
    for (int led = 1; led <= 12; ++led) {
        EXPECT_EQ(t->cellText(led, col::X), "0.00") << led;
        EXPECT_EQ(t->cellText(led, col::Y), "0.00") << led;
    }
}

TEST(LedTable, TheCurrentPositionButtonStaysBesideTheTableWithTheSaveButtons)
{
    Rig r(135, adjustable);
    r.w.resize(1360, 720);
    r.w.show();
    ASSERT_TRUE(r.connect());
    ui::LedTable* t = r.table();
    // An edited position makes the save and cancel buttons appear, so the layout is checked in its
    // most crowded state.
    chooseInCell(t, 2, col::Position, "RIGHT STERNUM");
    ASSERT_TRUE(r.w.isShown(Ctl::SAVE_LED_INFO));
    EXPECT_EQ(r.w.label(Ctl::GET_CUR_POS), "Show Current XY's");

    // At the window's first size and at the smallest it can be made.
    for (const QSize size : {QSize(1360, 720), QSize(1, 1)}) {
        // Qt doesn't shrink a window below its minimum size, so asking for 1 x 1 yields the
        // smallest size it allows. The failure text therefore reports the width actually reached.
        r.w.resize(size);
        // Lets the pending resize and layout events run; without it the geometry read below could
        // still belong to the previous size.
        QCoreApplication::processEvents();
        const std::string at_ = std::to_string(r.w.width()) + " px";
        QWidget* button = r.w.button(Ctl::GET_CUR_POS);
        QWidget* group = t->parentWidget();
        const QRect table = t->geometry();
        const QRect at = button->geometry();
        // geometry() is relative to the parent widget. The comparisons of button and table below
        // only mean something because both have the same parent.
        EXPECT_EQ(button->parentWidget(), group);
        EXPECT_TRUE(button->isVisible());
        EXPECT_GE(at.top(), table.bottom()) << at_ << ": under the table, not over it";
        EXPECT_LE(at.top() - table.bottom(), 20) << at_ << ": right beside its lower edge";
        EXPECT_EQ(at.left(), table.left()) << at_;
        EXPECT_GE(at.width(), button->sizeHint().width()) << at_ << ": its label reads whole";
        EXPECT_TRUE(group->rect().contains(at)) << at_;
        for (Ctl c : {Ctl::SAVE_LED_INFO, Ctl::CANCEL_LED_CHANGES}) {
            EXPECT_FALSE(at.intersects(r.w.widget(c)->geometry())) << at_ << " " << ui::ctlName(c);
            EXPECT_GE(r.w.widget(c)->width(), r.w.widget(c)->sizeHint().width()) << at_ << " " << ui::ctlName(c);
        }
        // The widened POSITION column fits: every shown column without scrolling sideways.
        EXPECT_EQ(t->horizontalScrollBar()->maximum(), 0) << at_;
    }
}


// ---------------------------------------------------------------- trigger, self-test, comment

TEST(ServiceButtons, RefusedTriggerModeAndAnSdCardReplyThatFailsItsCheck)
{
    Rig r(138);
    ASSERT_TRUE(r.connect());
    ui::Ring* trigger = r.w.ring(Ctl::TRIGGER_SET);
    ASSERT_EQ(trigger->value().toInt(), 0);

    // A refused trigger mode: the error and no note; the identity is read again, so
    // the ring shows the mode the instrument reports.
    const int identities = r.sim.commandCount("WHO_ARE_YOU");
    // The ring already shows the new choice when the instrument refuses it. Without the second
    // identity read it would keep showing a mode that was never set.
    trigger->setIndex(2);
    r.sim.injectFault(faultOn(sim::FaultKind::ReplaceFields, "TRIGGERSET", "BAD"));
    r.op.expectMessage("COMM ERROR");
    emit trigger->committed();
    EXPECT_EQ(r.op.popups().back().text, "Error setting Torvan Trigger");
    EXPECT_EQ(r.sim.commandCount("WHO_ARE_YOU"), identities + 1);
    EXPECT_EQ(trigger->value().toInt(), r.sim.triggerMode());

    // An SD card reply that fails its check: the reply's error, then the test's own verdict.
    r.sim.injectFault(faultOn(sim::FaultKind::WrongChecksum, "SDCARDTEST"));
    // One failed check leads to two popups, and they are expected in the order they appear: first
    // the error of the reply, then the verdict of the card test.
    r.op.expectMessage("COMM ERROR");
    r.op.expectMessage("SD Card Check");
    r.w.button(Ctl::SDCARDTEST)->click();
    const auto& p = r.op.popups();
    // Stops the test before p.size() - 2 could wrap around on a shorter list.
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[p.size() - 2].text, "Error getting SD Card test result from the Torvan");
    EXPECT_EQ(p.back().text, "Bad check response from Torvan");

    EXPECT_EQ(r.op.pendingExpectations(), 0u);
    // Whatever timeout the card test works with, the session must be back at the default
    // afterwards, even when the reply was bad.
    EXPECT_EQ(r.app.instrumentSession->timeoutMs(), linkdefaults::TimeoutMs);
}

// ---------------------------------------------------------------- direction

TEST(DirChange, OnBoardWorldSidSwapsRearAndFrontAndReversesTheRightCodes)
{
    Rig r(141);
    ASSERT_TRUE(r.connect());
    ASSERT_EQ(r.fields(1), code10("L", 0));
    r.chooseSide("RI");
    // The 18 rows are six groups of three. Choosing the right side turns each group around: rows
    // 1, 2 and 3 get R02, R01 and R00, rows 4, 5 and 6 get R05, R04 and R03. The middle row of a
    // group keeps its place.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(r.table()->cellText(3 * k + 1, col::Position), "FRONT") << k;
        EXPECT_EQ(r.table()->cellText(3 * k + 2, col::Position), "MIDDLE") << k;
        EXPECT_EQ(r.table()->cellText(3 * k + 3, col::Position), "REAR") << k;
        EXPECT_EQ(r.fields(3 * k + 1), code10("R", 3 * k + 2));
        EXPECT_EQ(r.fields(3 * k + 2), code10("R", 3 * k + 1));
        EXPECT_EQ(r.fields(3 * k + 3), code10("R", 3 * k));
    }
    // Going back must restore plain row order, so the reversal can't pile up over repeated
    // changes.
    r.chooseSide("LE");
    for (int row = 1; row <= 18; ++row)
        EXPECT_EQ(r.fields(row), code10("L", row - 1));
    EXPECT_EQ(r.table()->cellText(1, col::Position), "REAR");
    EXPECT_TRUE(r.op.popups().empty()) << "no popup for an instrument that converts on board";
    EXPECT_EQ(r.sim.commandCount("CALLOADRIGHT") + r.sim.commandCount("CALLOADLEFT"), 0);
}

TEST(DirChange, RawWorldSidOffersTheUploadAndCancelRestoresTheRing)
{
    Rig r(142, [](sim::SimulatorOptions& o) { o.serialNumber = "150"; });
    ASSERT_TRUE(r.connect());
    ASSERT_EQ(r.info.directionLabel, "Left Side");
    const QString before = r.table()->cellText(1, col::IsoCodes);
    // The scripted answer 1 presses Cancel and 2 presses Load File. The expectation has to be
    // queued before the side is chosen, because the popup opens while the choice is being handled.
    r.op.expectTwoButtons(1, "Torvan Direction Change");
    r.chooseSide("RI");
    EXPECT_EQ(r.op.popups().back().text,
              "This will load a calibration file into the Torvan\n\r"
              "If the Torvan is installed for RIGHT side impact, click on the Load File button\n\r"
              "Otherwise click on the Cancel button");
    // After Cancel, nothing may look changed: the ring returns to the stored side, the codes stay,
    // and no upload command is sent.
    EXPECT_EQ(r.w.ring(Ctl::TN_DIRECTION)->value().toString(), "LE");
    EXPECT_EQ(r.table()->cellText(1, col::IsoCodes), before);
    EXPECT_EQ(r.sim.commandCount("CALLOADRIGHT"), 0);

    // The side already stored only rewrites the codes.
    r.chooseSide("LE");
    EXPECT_EQ(r.fields(2), code10("L", 1));
    EXPECT_EQ(r.op.pendingExpectations(), 0u);
}

TEST(DirChange, TheSidesFileIsUploadedAndTheInstrumentsSideReadBack)
{
    Rig r(143, [](sim::SimulatorOptions& o) { o.serialNumber = "150"; });
    ASSERT_TRUE(r.connect());
    // The side is part of the file name and is spelled as the instrument's direction label, not as
    // the ring's value "RI". The file must be in place before the side is chosen.
    const std::string file = r.writeCalibration("Right Side", 611'870);
    ASSERT_TRUE(r.w.timer()->isActive());
    r.op.expectTwoButtons(2, "Torvan Direction Change");
    r.op.expectMessage("Cal Load Response");
    r.chooseSide("RI");

    const sim::CalUpload up = r.sim.lastCalUpload();
    EXPECT_TRUE(up.right);
    EXPECT_EQ(up.receivedSize, 2'447'480);
    // Both the sum announced by the program and the sum over the bytes that arrived are compared
    // with the sum of the file, which catches a wrong announcement as well as data altered on the
    // way.
    EXPECT_EQ(up.announcedSum, calDataSum(file));
    EXPECT_EQ(up.receivedSum, calDataSum(file));
    EXPECT_TRUE(up.accepted);
    EXPECT_EQ(r.op.progressValues(), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(r.info.directionLabel, "Right Side") << "read back from the instrument";
    EXPECT_EQ(r.w.ring(Ctl::TN_DIRECTION)->value().toString(), "RI");
    // Two entries are left and right; a third would be the unknown side that a failed upload adds.
    EXPECT_EQ(r.w.ring(Ctl::TN_DIRECTION)->count(), 2);
    // Unlike an instrument that converts on board, this one keeps REAR in the first row, so row 1
    // gets R00 and row 18 gets R17 without any reversal.
    for (int row = 1; row <= 18; ++row)
        EXPECT_EQ(r.fields(row), code10("R", row - 1)) << "in row order, the positions stay";
    EXPECT_EQ(r.table()->cellText(1, col::Position), "REAR");
    EXPECT_TRUE(r.w.timer()->isActive()) << "the status timer runs again";
    EXPECT_EQ(r.app.instrumentSession->timeoutMs(), linkdefaults::TimeoutMs);
}

TEST(DirChange, AFailedUploadLeavesTheSideUnknownUntilOneSucceeds)
{
    Rig r(144, [](sim::SimulatorOptions& o) {
        o.serialNumber = "150";
        o.calUploadAccepts = false;
    });
    ASSERT_TRUE(r.connect());
    // Files for both sides exist, so the failures below come from the instrument's refusal and not
    // from a missing file.
    r.writeCalibration("Right Side", 611'870);
    r.writeCalibration("Left Side", 611'870);
    ui::Ring* ring = r.w.ring(Ctl::TN_DIRECTION);
    r.op.expectTwoButtons(2);
    r.op.expectMessage("Calibration File Load ERROR");
    r.chooseSide("RI");
    // A refused upload may have left the instrument with neither calibration, so the ring gains a
    // third entry for the unknown side and selects it.
    ASSERT_EQ(ring->count(), 3);
    EXPECT_EQ(ring->label(), ui::UnknownSideLabel);
    EXPECT_EQ(ring->value().toString(), ui::UnknownSideValue);

    // Back to the old side: the instrument's calibration is unknown, so the upload is offered.
    r.op.expectTwoButtons(1);
    r.chooseSide("LE");
    // Cancel returns to the entry that was selected before, and that is now the unknown one, not
    // the side from before the failed upload.
    EXPECT_EQ(ring->value().toString(), ui::UnknownSideValue);

    r.sim.update([](sim::SimulatorOptions& o) { o.calUploadAccepts = true; });
    r.op.expectTwoButtons(2);
    r.op.expectMessage("Cal Load Response");
    r.chooseSide("LE");
    EXPECT_EQ(ring->count(), 2) << "the unknown entry goes with a successful upload";
    EXPECT_EQ(ring->value().toString(), "LE");
    EXPECT_EQ(r.info.directionLabel, "Left Side");
    EXPECT_EQ(r.op.pendingExpectations(), 0u);
}

TEST(DirChange, AMissingOrShortFileAbortsTheLoadAndAWaitingReprocessingSuppressesIt)
{
    Rig r(145, [](sim::SimulatorOptions& o) {
        o.typeText = "WorldSID 5th";
        o.serialNumber = "150";
    });
    ASSERT_TRUE(r.connect());
    // The operator does press Load File here; the load then stops because the folder holds no file
    // for that side.
    r.op.expectTwoButtons(2);
    r.op.expectMessage("Calibration File Error");
    r.chooseSide("RI");
    EXPECT_EQ(r.op.popups().back().text, "Could not find calibration file, Load aborted");
    EXPECT_EQ(r.w.ring(Ctl::TN_DIRECTION)->value().toString(), "LE");

    // A file shorter than the family's curves is not sent either.
    r.writeCalibration("Right Side", 427'767);
    r.op.expectTwoButtons(2);
    r.op.expectMessage("Calibration File Error");
    r.chooseSide("RI");
    // The length is checked before anything is sent: after both attempts the instrument has not
    // seen a single upload command.
    EXPECT_EQ(r.sim.commandCount("CALLOADRIGHT"), 0);

    // While the reprocess button is shown, a change of side only rewrites the codes, in plain row
    // order, so row 4 gets R03. No popup is queued, because none may appear.
    r.w.setShown(Ctl::REPROCESS_BUTTON, true);
    r.chooseSide("RI");
    EXPECT_EQ(r.fields(4), code10("R", 3));
    EXPECT_EQ(r.op.pendingExpectations(), 0u);
    EXPECT_EQ(r.sim.commandCount("CALLOADRIGHT"), 0);
}

// ---------------------------------------------------------------- I/O check

TEST(IoCheck, OlderGenerationMasksLabelsAndSignals)
{
    Rig r(146);  // WorldSID serial 57
    ASSERT_TRUE(r.connect());
    ui::MainWindow& w = r.w;
    // With the multiplexer off, the two kill switches act on sensors 3 and 4, as the labels
    // checked below show. S1KILL on then sets 0x04 and S3KILL off clears 0x10; with it on, the
    // same switches use 0x02 and 0x08.
    w.switchCtl(Ctl::MUX_SW)->setOn(false);
    w.switchCtl(Ctl::S1KILL)->setValue(1);
    for (Ctl c : {Ctl::S3KILL, Ctl::TRIGGEROUT_SW, Ctl::ARMOUT_SW, Ctl::OTHEROUT_SW})
        w.switchCtl(c)->setValue(0);
    w.switchCtl(Ctl::REDBLUE)->setOn(false);
    w.slide(Ctl::LEDSEL)->setValue(3);
    w.slide(Ctl::LEDDRIVE)->setValue(50);
    ASSERT_TRUE(w.timer()->isActive());
    r.stopAfter(1);
    // The click returns only when the check has ended, since the loop runs inside the button's
    // handler. All expectations below see the state after the stop.
    w.button(Ctl::CHECKIOBUT)->click();

    EXPECT_EQ(r.app.ioCheckRunning, 0);
    EXPECT_EQ(w.label(Ctl::CHECKIOBUT), "Check I/O");
    EXPECT_EQ(r.commandsNamed("CLEAROUTPUTS"), std::vector<std::string>{"CLEAROUTPUTS#7216#" +
                                                                        std::to_string(frameChecksum("CLEAROUTPUTS#7216#"))})
        << "0x20 | 0x10 | 0x800 | 0x400 | 0x1000";
    EXPECT_EQ(r.commandsNamed("SETOUTPUTS"),
              std::vector<std::string>{"SETOUTPUTS#4#" + std::to_string(frameChecksum("SETOUTPUTS#4#"))});
    const auto arm = r.commandsNamed("MANARMENABLE");
    // Manual arm is switched off for the duration of the check and on again at its end. The size
    // is asserted first because both entries are indexed below.
    ASSERT_EQ(arm.size(), 2u);
    EXPECT_EQ(arm[0].substr(0, 15), "MANARMENABLE#0#");
    EXPECT_EQ(arm[1].substr(0, 15), "MANARMENABLE#1#") << "manual arm back while linked";
    EXPECT_TRUE(r.sim.manualArmEnabled());
    // The LED number comes from LEDSEL, and the drive setting of 50 goes out as 2000.
    EXPECT_EQ(r.commandsNamed("LEDAD").at(0).substr(0, 12), "LEDAD#3#2000");
    EXPECT_EQ(w.label(Ctl::S1KILL), "SENSOR 3");
    EXPECT_EQ(w.label(Ctl::S3KILL), "SENSOR 4");
    EXPECT_EQ(w.label(Ctl::S2B), "SENSOR 4 B");

    // The WorldSID's blue set (values 4..7) with REDBLUE off.
    std::array<int, MaxLedAdValues> values{};
    // Repeats the request of the check with the same LED and drive, so the displayed numbers can
    // be compared with the instrument's own answer. Of the eight values, S1A shows index 4 and S2B
    // index 7.
    ASSERT_EQ(LedAD(r.app, r.op, 3, 2000, 8, values), 0);
    EXPECT_EQ(w.numeric(Ctl::S1A)->value(), values[4]);
    EXPECT_EQ(w.numeric(Ctl::S2B)->value(), values[7]);
    // Idle inputs: trigger low, arm and push-button high (inactive).
    EXPECT_FALSE(w.lamp(Ctl::TRIGIN_LED)->isOn());
    EXPECT_FALSE(w.lamp(Ctl::ARMIN_LED)->isOn());
    EXPECT_TRUE(w.timer()->isActive()) << "the status timer is back";
}

TEST(IoCheck, NewerGenerationStartsFromTheInstrumentAndShowsItsInputs)
{
    Rig r(147, [](sim::SimulatorOptions& o) { o.serialNumber = "150"; });
    ASSERT_TRUE(r.connect());
    ui::MainWindow& w = r.w;
    // The outputs are set behind the page's back. If the check started from the switches as they
    // stood, its first pass would overwrite 0x1004.
    ASSERT_EQ(SetOutputs(r.app, r.op, 0x0004 | 0x1000), 0);  // sensor 2 off, battery on
    r.sim.setInput(sim::IoInput::Trigger, true);
    w.slide(Ctl::LEDSEL)->setValue(5);
    r.stopAfter(2);
    w.button(Ctl::CHECKIOBUT)->click();

    EXPECT_EQ(w.switchCtl(Ctl::S2KILL)->value(), 1);
    EXPECT_EQ(w.switchCtl(Ctl::BatteryOn_SW)->value(), 1);
    EXPECT_EQ(w.switchCtl(Ctl::S1KILL)->value(), 0);
    EXPECT_EQ(r.sim.outputs(), 0x1004) << "the switches send back what the instrument had";
    EXPECT_EQ(r.sim.commandCount("GETIO"), 3) << "once to start from, once per pass";
    // This generation gets its outputs as one whole word, so neither the separate clear command
    // nor the manual-arm command of the older one may be sent.
    EXPECT_EQ(r.sim.commandCount("CLEAROUTPUTS") + r.sim.commandCount("MANARMENABLE"), 0);
    // Input word 0x0400 with 0x800, 0x2000 and 0x4000 set.
    EXPECT_TRUE(w.lamp(Ctl::TRIGIN_LED)->isOn());
    EXPECT_FALSE(w.lamp(Ctl::ARMIN_LED)->isOn());
    EXPECT_FALSE(w.lamp(Ctl::OTHERIN_LED)->isOn());
    EXPECT_FALSE(w.lamp(Ctl::CHARGEON_LED)->isOn());
    for (Ctl c : {Ctl::S2KILL, Ctl::S4KILL, Ctl::S6KILL, Ctl::S6B, Ctl::CHARGEON_LED})
        EXPECT_TRUE(w.isShown(c)) << ui::ctlName(c);
    EXPECT_FALSE(w.isShown(Ctl::MUX_SW));
    EXPECT_FALSE(w.isShown(Ctl::REDBLUE));
    EXPECT_EQ(w.label(Ctl::OTHEROUT_SW), "Spare Out");
    EXPECT_EQ(w.label(Ctl::OTHERIN_LED), "   Spare In");
    EXPECT_NE(w.numeric(Ctl::S6B)->value(), 0) << "twelve signal values";

    // The operator switches the arm output: the next pass sends the whole word.
    r.op.onProcessEvents = [&, n = 0]() mutable {
        // The first turn only flips the switch and the second one stops the check, which leaves a
        // pass in between to send the word. It grows from 0x1004 to 0x1104, with the earlier bits
        // kept.
        if (n++ == 0)
            w.switchCtl(Ctl::ARMOUT_SW)->setValue(1);
        else
            w.button(Ctl::CHECKIOBUT)->click();
    };
    w.button(Ctl::CHECKIOBUT)->click();
    EXPECT_EQ(r.sim.outputs(), 0x1004 | 0x0100);
}

TEST(IoCheck, AHiddenSwitchDrivesNoOutputWhateverAnEarlierInstrumentLeftItAt)
{
    // A SID-IIs shows the arm output; its operator turns it on.
    Rig r("127.0.19.30", [](sim::SimulatorOptions& o) {
        o.typeText = "SIDIIs";
        o.serialNumber = "21";
    });
    ASSERT_TRUE(r.connect());
    ui::MainWindow& w = r.w;
    ASSERT_TRUE(w.isShown(Ctl::ARMOUT_SW));
    w.switchCtl(Ctl::ARMOUT_SW)->setValue(1);
    // Then a WorldSID serial 57, on whose page the switch is hidden.
    r.tn.CONNECT_BUT();
    ASSERT_LT(r.app.linkStatus, 0);
    // The simulator changes its identity while the link is down, so the same window meets a
    // different instrument at the next connect.
    r.sim.update([](sim::SimulatorOptions& o) {
        o.typeText = "WorldSID";
        o.serialNumber = "57";
    });
    ASSERT_TRUE(r.connect());
    ASSERT_FALSE(w.isShown(Ctl::ARMOUT_SW));
    // Makes sure the case is really set up: if connecting had reset the switch, the checks below
    // would pass without proving anything.
    ASSERT_EQ(w.switchCtl(Ctl::ARMOUT_SW)->value(), 1) << "the switch keeps what it was left at";
    w.switchCtl(Ctl::MUX_SW)->setOn(true);
    for (Ctl c : {Ctl::S1KILL, Ctl::S3KILL, Ctl::TRIGGEROUT_SW, Ctl::OTHEROUT_SW})
        w.switchCtl(c)->setValue(0);
    r.stopAfter(1);
    w.button(Ctl::CHECKIOBUT)->click();

    // Set: the multiplexer only; the hidden arm output is cleared as on a fresh page.
    EXPECT_EQ(r.commandsNamed("SETOUTPUTS"),
              std::vector<std::string>{"SETOUTPUTS#32#" + std::to_string(frameChecksum("SETOUTPUTS#32#"))});
    EXPECT_EQ(r.commandsNamed("CLEAROUTPUTS"), std::vector<std::string>{"CLEAROUTPUTS#7178#" +
                                                                        std::to_string(frameChecksum("CLEAROUTPUTS#7178#"))})
        << "0x02 | 0x08 | 0x800 | 0x400 | 0x1000";
    EXPECT_EQ(r.sim.outputs() & iobits::revbc::ArmOut, 0);
}

TEST(IoCheck, TheGenerationFollowsTypeAndSerialAndALostLinkEndsTheLoop)
{
    // The limit for a WorldSID lies between serials 100 and 101. The serial alone doesn't decide:
    // a SID-IIs with 150 is still the older generation.
    EXPECT_FALSE(ui::newerIoGeneration(WorldSid, 100));
    EXPECT_TRUE(ui::newerIoGeneration(WorldSid, 101));
    EXPECT_TRUE(ui::newerIoGeneration(WorldSid5th, 150));
    EXPECT_FALSE(ui::newerIoGeneration(SidIIs, 150));

    Rig r(148, [](sim::SimulatorOptions& o) { o.serialNumber = "100"; });
    ASSERT_TRUE(r.connect());
    // The connection drops at the input query, after the outputs have been cleared once. The
    // handler never clicks the button, so the click further down returns only because the loop
    // notices the lost link.
    r.sim.injectFault({sim::FaultKind::CloseConnection, "GETIO", 0, ""});
    r.op.expectMessage("Communication Error");
    r.op.onProcessEvents = [] {};  // never stops it: the closed link must
    r.w.button(Ctl::CHECKIOBUT)->click();
    EXPECT_EQ(r.sim.commandCount("CLEAROUTPUTS"), 1) << "serial 100 is the older generation";
    EXPECT_FALSE(r.app.instrumentSession);
    EXPECT_FALSE(r.w.timer()->isActive()) << "a closed link keeps its timer stopped";
}
