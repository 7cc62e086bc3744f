// SPDX-License-Identifier: GPL-3.0-or-later
// The control catalogue: every constant reaches its control, named by it, with
// the kind, label and entries the window resource gives it.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include "common/Version.h"
#include "ui/CablePanel.h"
#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

using namespace torvan;
using ui::Ctl;

namespace {

// Builds a fresh main window in every test and compares what it holds with tables written out in
// the test, so no state passes from one test to the next and no instrument is connected. Controls
// are reached through their Ctl constant, either as a plain object or as a ring, switch, slide or
// table, and are then read or set through that type. This first test is the ground for the others:
// it walks the numbers from 0 to ControlCount - 1, so the constants must run without a gap, and
// shows that each leads to one object carrying its name. Later tests check pages, labels, values,
// commit signals and size.
TEST(Catalogue, EveryConstantReachesOneControlNamedByIt)
{
    ui::MainWindow w;
    for (int i = 0; i < ui::ControlCount; ++i) {
        const Ctl c = static_cast<Ctl>(i);
        // The name is built from a pointer and a length, so it does not depend on a terminating
        // zero.
        const QString name = QString::fromLatin1(ui::ctlName(c).data(), static_cast<qsizetype>(ui::ctlName(c).size()));
        QObject* o = w.control(c);
        // This must be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(o, nullptr) << name.toStdString();
        EXPECT_EQ(o->objectName(), name);
        // findChildren searches below the window and does not return the window itself, so PANEL
        // is checked by its name alone.
        if (c != Ctl::PANEL) {
            const auto found = w.findChildren<QObject*>(name);
            // A second object with the same name would make any lookup by name ambiguous, so
            // exactly one is required, and it must be the object control() gave.
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            EXPECT_EQ(found.front(), o);
        }
    }
}

TEST(Catalogue, WindowHoldsTheFivePagesInOrder)
{
    ui::MainWindow w;
    EXPECT_EQ(w.windowTitle(), "Torvan Ver 6.0");
    // The notice line gives the version --version and the package give.
    EXPECT_TRUE(w.text(Ctl::TEXTMSG_3)->text().startsWith(QString("Torvan Ver ") + torvan::Version + "  "))
        << w.text(Ctl::TEXTMSG_3)->text().toStdString();
    QTabWidget* tab = w.tab();
    // The loop below indexes two arrays of five and the tab widget together, so a different count
    // has to stop the test here.
    ASSERT_EQ(tab->count(), 5);
    const char* labels[] = {"Connect/Setup", "Plot", "Live Display", "Diagnostics", "Export"};
    // Runs parallel to labels: the position in both arrays is the tab index, so a new or moved
    // page has to be entered at the same place in each.
    const Ctl pages[] = {Ctl::Con_Tab, Ctl::Plot_Tab, Ctl::Curr_Tab, Ctl::Diag_Tab, Ctl::Export_Tab};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tab->tabText(i), labels[i]);
        EXPECT_EQ(tab->widget(i), w.widget(pages[i]));
    }
    // No instrument yet: Live Display and Diagnostics cannot be reached.
    EXPECT_TRUE(w.isPageShown(0));
    // Pages that cannot be reached still count among the five tabs above, so they are hidden
    // rather than removed and the indexes of the other pages do not shift.
    EXPECT_FALSE(w.isPageShown(2));
    EXPECT_FALSE(w.isPageShown(3));
}

TEST(Catalogue, ControlsOfEachPageLiveOnThatPage)
{
    ui::MainWindow w;
    // Pairs each page constant with its tab index. A control whose page is none of these five
    // passes through the loop below without a check.
    const std::pair<ui::Page, int> pages[] = {{ui::Page::Con_Tab, 0}, {ui::Page::Plot_Tab, 1}, {ui::Page::Curr_Tab, 2},
                                              {ui::Page::Diag_Tab, 3}, {ui::Page::Export_Tab, 4}};
    for (int i = 0; i < ui::ControlCount; ++i) {
        const Ctl c = static_cast<Ctl>(i);
        for (const auto& [page, index] : pages)
            if (ui::ctlPage(c) == page) {
                QObject* o = w.control(c);
                // The walk starts at the control itself and goes up through its parents, so a
                // constant standing for the page counts as inside, and so does a control nested
                // several containers deep.
                bool inside = false;
                for (QObject* p = o; p; p = p->parent())
                    inside = inside || p == w.page(index);
                EXPECT_TRUE(inside) << ui::ctlName(c);
            }
    }
}

TEST(Catalogue, LabelsOfTheConnectPage)
{
    ui::MainWindow w;
    // The texts are compared character by character, so double spaces, line-up blanks and the & of
    // a shortcut key belong to the expected value. An empty string means the control must have no
    // label.
    const std::pair<Ctl, const char*> labels[] = {
        {Ctl::CONNECT, "CONNECT"},
        {Ctl::LISTEN, "Find Torvans"},
        {Ctl::CONNECTION, "Connect to Torvan via:"},
        {Ctl::COMPORT, "Com Port"},
        {Ctl::ERASE_BUT, "ERASE MEMORY"},
        {Ctl::ARM_BUT, "ARM"},
        {Ctl::DATA_STRT, "Start Time"},
        {Ctl::DATA_STOP, "Stop Time"},
        {Ctl::DOWNLOAD_BUT, "DOWNLOAD DATA"},
        {Ctl::CIRC_LIN_BUT, "Data Buffer Operation"},
        {Ctl::STATUSBOX, "Torvan Status"},
        {Ctl::TPOST, "Data to collect after Trigger (ms)"},
        {Ctl::TSTOP, "Time (ms) to collect after ARM"},
        {Ctl::TRIGGER_BUT, "TRIGGER"},
        {Ctl::DL_START_TIME, "Start Time"},
        {Ctl::DL_STOP_TIME, "Stop Time"},
        {Ctl::IPADDRESS, "IP Address"},
        {Ctl::IPSELECT, ""},
        {Ctl::TNtype, "Torvan Type:"},
        {Ctl::FIRMWARE, "Firmware Version:"},
        {Ctl::CALDATE, "Calibration Date:"},
        {Ctl::SERNUM, "Serial Number:"},
        {Ctl::POSITION, "ISO Position"},
        {Ctl::TESTOBJECT, "ISO Test Object"},
        {Ctl::TN_DIRECTION, "Torvan Pointed Toward Dummy"},
        {Ctl::GET_CUR_POS, "Show Current XYZ's"},
        {Ctl::SAVE_LED_INFO, "Save LED Setup to Torvan"},
        {Ctl::TEXTMSG, "Data in Torvan (ms)"},
        {Ctl::TEXTMSG_2, "Data To Download (ms)"},
        {Ctl::LIN_BUF_LABEL, "Linear Buffer"},
        {Ctl::TESTINFO, "Torvan Installed in ATD:"},
        {Ctl::COPYWRITEBUT, ""},
        {Ctl::TRIGGER_SET, "Trigger Setting"},
        {Ctl::CANCEL_LED_CHANGES, "Cancel Led Setup Changes"},
        {Ctl::REPROCESS_BUTTON, "Continue Reprocessing"},
        {Ctl::DATAPLOT, "Channel                 Max          Min"},
        {Ctl::FILEBOX, "Current File"},
        {Ctl::FILESELECT, "SELECT FILE"},
        {Ctl::PLOTHELP, "HELP"},
        {Ctl::PLOTDATA, "Plot Data"},
        {Ctl::PLOTFILTER, "Filter Class"},
        {Ctl::TN_DIR_MSG, "Torvan on ATD Left"},
        {Ctl::DEMO_BUT, "START"},
        {Ctl::DEMO_DIR_SW, "LEDs on Dummy:"},
        {Ctl::COORD_SYS_SW, "Coordinate System"},
        {Ctl::DEMOHELP, "HELP"},
        {Ctl::MUX_SW, "INPUT MUX"},
        {Ctl::S4KILL, "SENSOR 4"},
        {Ctl::S6B, "Sensor 6 B"},
        {Ctl::LEDSEL, "LED SELECT"},
        {Ctl::LEDDRIVE, "BRIGHTNESS"},
        {Ctl::TRIGGEROUT_SW, "Trigger Out"},
        {Ctl::ARMOUT_SW, "Arm Out"},
        {Ctl::OTHEROUT_SW, "Other Out"},
        {Ctl::BatteryOn_SW, "Battery Control"},
        {Ctl::REDBLUE, "RED/BLUE"},
        {Ctl::TRIGIN_LED, "Trigger In"},
        {Ctl::OTHERIN_LED, "Pushbutton In"},
        {Ctl::CHARGEON_LED, "Charge On"},
        {Ctl::CHECKIOBUT, "CHECK I/O"},
        {Ctl::LOADERMSG, "Please Wait - Processing New  File"},
        {Ctl::RAWDOWNLOAD, "DownLoad Raw Data"},
        {Ctl::LOADER, "Load Firmware"},
        {Ctl::DISABLE_SD, "DISABLE_SD"},
        {Ctl::SDCARDTEST, "SD Card Test"},
        {Ctl::RAMTEST, "Ram Test"},
        {Ctl::FLASHTEST, "Flash Test"},
        {Ctl::StrStatus, "Data in Memory"},
        {Ctl::BtnExport, "&Export"},
        {Ctl::ExportAbsRel, "Data Zeroing"},
        {Ctl::ExportFilter, "Filtering"},
        {Ctl::ExportFormat, "Export File Format"},
        {Ctl::AlreadyFiltered, "Data is already filtered"},
        {Ctl::NotEnoughPreT0, "Not Enough pre-T0 Data for Zeroing"},
        {Ctl::DataAlreadyRel, "Data is Already Zeroed"},
    };
    for (const auto& [c, label] : labels)
        EXPECT_EQ(w.label(c).toStdString(), label) << ui::ctlName(c);
    // A string control has a label and a text of its own: StrStatus is labelled "Data in Memory"
    // above, while its text says what is there. With no data set loaded there is nothing to
    // export, and the button is dimmed to match.
    EXPECT_EQ(w.string(Ctl::StrStatus)->text(), "Nothing to Export");
    EXPECT_TRUE(w.isDimmed(Ctl::BtnExport));
}

// One ring with its entries in display order. QVariant lets one table hold number values, such as
// 60 for a filter class, and text values, such as "LE" for a side.
struct RingCase {
    Ctl ring;
    std::vector<std::pair<const char*, QVariant>> entries;
};

TEST(Catalogue, RingEntriesCarryTheirLabelsAndValues)
{
    ui::MainWindow w;
    const RingCase cases[] = {
        {Ctl::CONNECTION, {{"Ethernet", 0}, {"Serial", 1}}},
        {Ctl::TRIGGER_SET,
         {{"Rising  Edge", 0}, {"Falling Edge", 1}, {"Differential  - Rising Edge", 2}, {"Diferential - Falling Edge", 3}}},
        {Ctl::TN_DIRECTION, {{"LEFT SIDE", QString("LE")}, {"RIGHT SIDE", QString("RI")}}},
        {Ctl::PLOTFILTER, {{"No Filter", 0}, {"60", 60}, {"180", 180}, {"600", 600}, {"1000", 1000}}},
        {Ctl::ExportAbsRel, {{"Absolute (no zeroing)", 0}, {"Relative to Pre-T0 Average", 1}}},
        {Ctl::ExportFilter,
         {{"Unfiltered", 0}, {"(A) Class 1000", 1000}, {"(B) Class 600", 600}, {"(C) Class 180", 180}, {"(D) Class 60", 60}}},
        {Ctl::ExportFormat,
         {{"Comma Separated Values - *.CSV", 0}, {"Diadem - *.DAT, *.R32", 1}, {"ISO - *.MME, *.CHN", 2}}},
    };
    for (const RingCase& c : cases) {
        const ui::Ring* r = w.ring(c.ring);
        ASSERT_NE(r, nullptr) << ui::ctlName(c.ring);
        // The sizes must agree before the loop, because operator[] on the vector does not check
        // its index.
        ASSERT_EQ(r->count(), static_cast<int>(c.entries.size())) << ui::ctlName(c.ring);
        for (int i = 0; i < r->count(); ++i) {
            EXPECT_EQ(r->labelAt(i).toStdString(), c.entries[static_cast<std::size_t>(i)].first);
            EXPECT_EQ(r->valueAt(i), c.entries[static_cast<std::size_t>(i)].second) << r->labelAt(i).toStdString();
        }
    }
    const ui::Ring* com = w.ring(Ctl::COMPORT);
    ASSERT_EQ(com->count(), 12);
    EXPECT_EQ(com->labelAt(0), "COM 1");
    EXPECT_EQ(com->labelAt(11), "COM 12");
    // The value counts from 0 while the label counts from 1: "COM 12" carries 11.
    EXPECT_EQ(com->valueAt(11).toInt(), 11);
    const ui::Ring* pos = w.ring(Ctl::POSITION);
    ASSERT_EQ(pos->count(), 10);
    EXPECT_EQ(pos->labelAt(4), "4 - 2nd Row Left");
    // The value is the character that begins the label, not the number: entry 4 carries '4', which
    // is 52 in ASCII.
    EXPECT_EQ(pos->valueAt(4).toInt(), '4');
    EXPECT_EQ(pos->labelAt(9), "9 - 3rd Row Right");
}

TEST(Catalogue, SwitchesHaveTheirTextsAndValues)
{
    ui::MainWindow w;
    struct S {
        Ctl c;
        const char* on;
        const char* off;
        // The value expected once the switch is turned on. The off value is not checked in this
        // table.
        int onValue;
    } cases[] = {{Ctl::CIRC_LIN_BUT, "Linear", "Circular", 1}, {Ctl::REL_ABS_SWITCH, "Relative", "Absolute", 1},
                 {Ctl::DEMO_DIR_SW, "Right", "Left", 1},       {Ctl::MUX_SW, "S1/S2", "S3/S4", 1},
                 {Ctl::REDBLUE, "RED", "BLUE", 1},             {Ctl::TRIGGEROUT_SW, "On", "Off", 1}};
    for (const S& s : cases) {
        ui::Switch* sw = w.switchCtl(s.c);
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->onText().toStdString(), s.on);
        EXPECT_EQ(sw->offText().toStdString(), s.off);
        sw->setOn(true);
        EXPECT_EQ(sw->value(), s.onValue);
    }
    // A sensor reads "On" at value 0 and "Off" at value 1.
    ui::Switch* kill = w.switchCtl(Ctl::S2KILL);
    kill->setValue(0);
    // For a sensor the texts are swapped, not the logic: isOn() still follows the value, so a
    // sensor that reads "On" has isOn() false. Code that wants the sensor state must not take
    // isOn() for it.
    EXPECT_FALSE(kill->isOn());
    EXPECT_EQ(kill->offText(), "On");
    kill->setValue(1);
    EXPECT_EQ(kill->onText(), "Off");
    EXPECT_EQ(kill->value(), 1);
    const ui::Slide* sel = w.slide(Ctl::LEDSEL);
    // "NONE" comes first and LEDs 1 to 18 follow, which makes 19. The ASSERT also keeps front()
    // and back() off an empty list.
    ASSERT_EQ(sel->positions().size(), 19);
    EXPECT_EQ(sel->positions().front(), "NONE");
    EXPECT_EQ(sel->positions().back(), "18");
}

TEST(Catalogue, SwitchCommitsOnTheOperatorsClickOnly)
{
    ui::MainWindow w;
    ui::Switch* sw = w.switchCtl(Ctl::CIRC_LIN_BUT);
    QSignalSpy spy(sw, &ui::Switch::committed);
    // Besides proving that no signal is sent, this puts the switch at on, so that the click below
    // really changes it.
    sw->setOn(true);  // by the program: no commit
    EXPECT_EQ(spy.count(), 0);
    // The segment is found by its object name, so renaming it would leave a null pointer here.
    sw->findChild<QPushButton*>("offSegment")->click();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(sw->isOn());
}

TEST(Catalogue, LedTableHasSevenColumnsAndDropDownCells)
{
    ui::MainWindow w;
    ui::LedTable* t = w.ledTable();
    ASSERT_EQ(t->columnCount(), 7);
    const char* headers[] = {"LED", "RIB", "POSITION", "ISO CODES", "X (mm)", "Y (mm)", "Z (mm)"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(t->horizontalHeaderItem(c)->text().toStdString(), headers[c]);
    EXPECT_EQ(t->rows(), 18);

    QSignalSpy spy(t, &ui::LedTable::cellCommitted);
    // The last argument decides whether the operator may edit the cell. Calling again for the same
    // cell replaces the earlier setting, as the two checks show.
    t->setDropDown(2, ui::ledcol::Rib, {"1", "2", "3"}, false);
    EXPECT_FALSE(t->isCellEditable(2, ui::ledcol::Rib));
    t->setDropDown(2, ui::ledcol::Rib, {"1", "2", "3"}, true);
    EXPECT_TRUE(t->isCellEditable(2, ui::ledcol::Rib));
    // Rows and columns count from 1 here, but the entry index counts from 0: index 2 of "1", "2",
    // "3" is "3".
    t->setCellIndex(2, ui::ledcol::Rib, 2);
    EXPECT_EQ(t->cellText(2, ui::ledcol::Rib), "3");
    EXPECT_EQ(t->cellIndex(2, ui::ledcol::Rib), 2);
    EXPECT_EQ(spy.count(), 0) << "a value set by the program is no commit";
    // An edit by the operator is reported with its row and column counted from 1.
    t->item(1, 1)->setText("2");
    // item(1, 1) is the table widget's own addressing from 0, so the signal must carry row 2 and
    // column 2, the latter being ledcol::Rib.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(0).at(1).toInt(), ui::ledcol::Rib);
}

TEST(Catalogue, CablePanelHoldsItsTextAndButtons)
{
    ui::MainWindow w;
    // Declared after the window, so it is destroyed first, while the page handed to it still
    // exists.
    ui::CablePanel panel(w.page(0));
    EXPECT_EQ(panel.windowTitle(), "Dummy Cable Disconnect");
    EXPECT_FALSE(panel.isModal());
    EXPECT_EQ(ui::controlLabel(panel.control(ui::CableCtl::TEXTBOX)),
              "If you plan to unplug the Ethernet\n cable  from the Trunk box, \nyou must Disconnect Now");
    EXPECT_EQ(ui::controlLabel(panel.control(ui::CableCtl::DISC_BUTTON)), "DISCONNECT NOW");
    EXPECT_EQ(ui::controlLabel(panel.control(ui::CableCtl::STAY_CONN_BUTT)), "STAY CONNECTED");
    EXPECT_EQ(panel.control(ui::CableCtl::DISC_BUTTON)->objectName(), "DISC_BUTTON");
}

TEST(Catalogue, FitsASmallLaptopScreen)
{
    ui::MainWindow w;
    // Showing the window applies its style and layout, which the size hint depends on.
    w.show();
    const QSize least = w.minimumSizeHint();
    EXPECT_LE(least.width(), 1366);
    // A height of 740 leaves 28 of the 768 pixels for the bars, while the width may use all 1366.
    EXPECT_LE(least.height(), 740) << "room for the title bar and task bar of a 1366x768 screen";
}

}  // namespace
