// SPDX-License-Identifier: GPL-3.0-or-later
// Screen set-up by type and screen control by status, on the real window with no
// instrument (the cases that need one are in the workflow tests).

#include <gtest/gtest.h>

#include <QTimer>

#include "support/FakeOperator.h"
#include "ui/Graph.h"
#include "session/LedCodes.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/Screens.h"
#include "ui/Widgets.h"

using namespace torvan;
using ui::Ctl;
namespace col = ui::ledcol;

namespace {

// Sets up and switches the screens of a real window, with a fake operator and stubbed hooks in
// place of an instrument, and reads the results back from the widgets. Each window test builds a
// Screen, whose GuiContext ties window, state, configuration and device info together. Set-up
// tests write the type text and call SetupScreens; control tests write linkStatus and call
// CtrlScreens. Several tests go through more than one type or status on the same window, to show
// that nothing of the earlier one stays behind. The last test composes ISO codes without a window.
Config testConfig()
{
    Config c;
    for (std::size_t i = 0; i < 18; ++i) {
        // Numbers are padded to two digits so that every code is ten characters long: index 0
        // gives "LEFT 01 LE" and index 9 gives "LEFT 10 LE".
        c.wsidLeftCodes[i] = "LEFT " + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + " LE";
        c.wsidRightCodes[i] = "RGHT " + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + " RI";
    }
    // The rib number starts again after six while the side changes: index 0 gives "RIBS 01 LE",
    // index 6 "RIBS 01 RI" and index 11 "RIBS 06 RI".
    for (std::size_t i = 0; i < 12; ++i)
        c.h3Codes[i] = "RIBS 0" + std::to_string(i % 6 + 1) + (i < 6 ? " LE" : " RI");
    return c;
}

// The context refers to the members declared above it, so they must stay ahead of it in this
// order. The hooks capture this object as well, so a Screen must stay where it was built.
struct Screen {
    AppState app;
    Config config = testConfig();
    DataSet record;
    DeviceInfo info;
    torvan::testing::FakeOperator op;
    ui::MainWindow w;
    ui::GuiContext gui{w, app, config, record, info, op, {}};
    int directionCalls = 0;
    int ledInfoCalls = 0;

    Screen()
    {
        // The ring value is the entry's first letter as a number, 'D' for "D - Driver"; that
        // letter opens the ISO codes checked below.
        for (const char* object : {"D - Driver", "P - Passenger", "V - Vehicle"})
            w.ring(Ctl::TESTOBJECT)->append(object, static_cast<int>(object[0]));
        // Answers "Right Side", the opposite of what set-up chooses when it does not ask, so the
        // codes themselves show whether this hook was used.
        gui.hooks.direction = [this](ui::GuiContext& g) {
            ++directionCalls;
            g.info.directionLabel = "Right Side";
            return 0;
        };
        gui.hooks.getLedInfo = [this](ui::GuiContext& g) {
            ++ledInfoCalls;
            // Ribs run down from 6 to 1 and then repeat, positions cycle through 0 to 3. Neither
            // follows the row number, so cells filled with plain defaults would be noticed.
            for (int i = 0; i < 12; ++i) {
                g.ledRib[static_cast<std::size_t>(i)] = 6 - i % 6;
                g.ledPosn[static_cast<std::size_t>(i)] = i % 4;
            }
        };
    }
    // The default serial, 57, lies below the range in which a WorldSID asks for its direction, so
    // tests that do not care about it get the left side.
    int setUp(const char* type, int serial = 57, int fromInstrument = 1)
    {
        w.string(Ctl::TNtype)->setText(type);
        info.serialValue = serial;
        return ui::SetupScreens(gui, fromInstrument);
    }
    ui::LedTable* table() const { return w.ledTable(); }
    // Table rows count from 1, unlike the code arrays in the configuration, which count from 0.
    std::string code(int row) const { return table()->cellText(row, col::IsoCodes).toStdString(); }
};

// One type text with the layout expected for it. The row count and the rows visible at once are
// separate: a WorldSID has 18 rows but shows 6.
struct TypeCase {
    const char* text;
    DeviceType type;
    int rows;
    int rowsShown;
    bool z;
    const char* getCurPos;
    bool triggerSet;
    QStringList direction;
    bool directionShown;
    int tstopMax;
};

// The case as test listings name it (the default would be its bytes).
void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.text;
}

class SetupByType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(SetupByType, LaysTheWindowOutForTheType)
{
    const TypeCase& c = GetParam();
    Screen s;
    // Starts at -1 so that the zero checked further down can only come from the set-up.
    s.app.infoStale = -1;
    ASSERT_EQ(s.setUp(c.text), 0);
    // The window is laid out for the instrument: its description, not the data set's.
    EXPECT_EQ(s.info.deviceType, c.type);
    const InstrumentProfile& g = profileOf(c.type);
    EXPECT_EQ(s.info.profile().ledCount, g.ledCount);
    EXPECT_EQ(s.info.profile().coordsPerLed, g.coordsPerLed);
    EXPECT_EQ(s.info.profile().ambientCount, g.ambientCount);
    EXPECT_DOUBLE_EQ(s.info.profile().samplePeriodMs, g.samplePeriodMs);
    EXPECT_EQ(s.table()->rows(), c.rows);
    EXPECT_EQ(s.table()->rowsShown(), c.rowsShown);
    EXPECT_EQ(s.table()->isColumnShown(col::Z), c.z);
    // The Z column is the only one that comes and goes: seven columns with it, six without.
    EXPECT_EQ(s.table()->visibleColumnCount(), c.z ? 7 : 6);
    EXPECT_EQ(s.w.label(Ctl::GET_CUR_POS).toStdString(), c.getCurPos);
    EXPECT_EQ(s.w.isShown(Ctl::TRIGGER_SET), c.triggerSet);
    QStringList dir;
    for (int i = 0; i < s.w.ring(Ctl::TN_DIRECTION)->count(); ++i)
        dir << s.w.ring(Ctl::TN_DIRECTION)->labelAt(i);
    EXPECT_EQ(dir, c.direction);
    EXPECT_EQ(s.w.isShown(Ctl::TN_DIRECTION), c.directionShown);
    EXPECT_EQ(s.w.numeric(Ctl::TSTOP)->maximum(), c.tstopMax);
    // Set-up also moves the value to the type's maximum, so a stop time from another type does not
    // remain.
    EXPECT_EQ(s.w.numeric(Ctl::TSTOP)->value(), c.tstopMax);
    EXPECT_EQ(s.w.numeric(Ctl::TSTOP)->minimum(), 10);
    for (int r = 1; r <= c.rows; ++r) {
        EXPECT_EQ(s.table()->cellText(r, col::Led), QString::number(r));
        // The width is fixed at 25 including the trailing space, so a missing part has to be
        // padded rather than dropped.
        EXPECT_EQ(s.code(r).size(), 25u) << "row " << r;
    }
    EXPECT_EQ(s.app.infoStale, 0);
    // Polar picks the third test object and the position "0 - Other".
    EXPECT_EQ(s.w.ring(Ctl::TESTOBJECT)->index(), c.type == Polar ? 2 : 0);
    // Index 1 is the position whose code is '1', as in "D 1 ..."; Polar codes carry '0' instead.
    EXPECT_EQ(s.w.ring(Ctl::POSITION)->index(), c.type == Polar ? 0 : 1);
}

const QStringList leftRight{"Left Side", "Right Side"};
const QStringList center{"CENTER in X Dir"};

// Some texts contain others, and the more specific one has to win: "Hybrid III 50th 3D" also
// contains "Hybrid III 50th", and "WorldSID 5th" also contains "WorldSID". Text that matches
// nothing gets the Hybrid5th layout.
INSTANTIATE_TEST_SUITE_P(
    Types, SetupByType,
    ::testing::Values(
        TypeCase{"Polar", Polar, 6, 6, false, "Show Current XY's", false, leftRight, true, 30000},
        TypeCase{"Hybrid III 50th 3D", Hybrid50th3D, 6, 6, true, "Show Current XYZ's", true, center, false, 30000},
        TypeCase{"Hybrid III 50th", Hybrid50th, 12, 6, false, "Show Current XY's", true, center, false, 30000},
        TypeCase{"50th ADJ", Hybrid50th, 12, 6, false, "Show Current XY's", true, center, false, 30000},
        TypeCase{"SIDIIs", SidIIs, 6, 6, true, "Show Current XYZ's", true, leftRight, true, 30000},
        TypeCase{"Ballistic", Ballistic, 3, 3, true, "Show Current XYZ's", true, center, false, 30000},
        TypeCase{"WorldSID 5th", WorldSid5th, 18, 6, true, "Show Current XYZ's", true, leftRight, true, 25000},
        TypeCase{"WorldSID Female", WorldSid5th, 18, 6, true, "Show Current XYZ's", true, leftRight, true, 25000},
        TypeCase{"WorldSID", WorldSid, 18, 6, true, "Show Current XYZ's", true, leftRight, true, 25000},
        TypeCase{"5th Female", Hybrid5th, 12, 6, false, "Show Current XY's", true, center, false, 30000},
        TypeCase{"something unknown", Hybrid5th, 12, 6, false, "Show Current XY's", true, center, false, 30000}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "50th ADJ" becomes
        // "50th_ADJ". The texts must stay distinct after this, since names within a suite have to
        // be unique.
        std::string n = info.param.text;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(SetupScreens, EmptyTypeTextChangesNothing)
{
    Screen s;
    // Values that a set-up would change are put in place first, so that the refusal with -1 can be
    // seen to leave them alone.
    s.app.infoStale = -1;
    s.info.deviceType = SidIIs;
    const int rows = s.table()->rows();
    EXPECT_EQ(s.setUp(""), -1);
    EXPECT_EQ(s.app.infoStale, -1);
    EXPECT_EQ(s.info.deviceType, SidIIs);
    EXPECT_EQ(s.table()->rows(), rows);
}

TEST(SetupScreens, PolarAfterWorldSidIsAPolarTable)
{
    Screen s;
    ASSERT_EQ(s.setUp("WorldSID 5th"), 0);
    ASSERT_EQ(s.setUp("Polar"), 0);
    // The table must shrink from 18 rows to 6, and the Z column and trigger setting shown for the
    // WorldSID must go.
    EXPECT_EQ(s.table()->rows(), 6);
    EXPECT_FALSE(s.table()->isColumnShown(col::Z));
    EXPECT_FALSE(s.w.isShown(Ctl::TRIGGER_SET));
    EXPECT_TRUE(s.w.isShown(Ctl::TN_DIRECTION));
    EXPECT_EQ(s.w.ring(Ctl::TN_DIRECTION)->labelAt(0), "Left Side");
    EXPECT_EQ(s.w.ring(Ctl::TN_DIRECTION)->valueAt(1).toString(), "RI");
    // The six rows cover three ribs twice: 4, 5, 6 at OUTER, then the same three at MIDDLE.
    const char* ribs[] = {"4", "5", "6", "4", "5", "6"};
    for (int r = 1; r <= 6; ++r) {
        EXPECT_EQ(s.table()->cellText(r, col::Rib), ribs[r - 1]);
        EXPECT_EQ(s.table()->cellText(r, col::Position), r <= 3 ? "OUTER" : "MIDDLE");
    }
    // Test object 'V' (third entry), position '0', rib 4, OUTER.
    EXPECT_EQ(s.code(1), "V 0 RIBS 04 OU PE DS X/Y ");
    // Back to a WorldSID: the table grows again and LEDSEL offers all 18 LEDs.
    ASSERT_EQ(s.setUp("WorldSID"), 0);
    EXPECT_EQ(s.table()->rows(), 18);
    EXPECT_TRUE(s.table()->isColumnShown(col::Z));
    // The slide has one position more than there are LEDs: 19 for 18 here, and likewise 7 for
    // Polar and 4 for Ballistic.
    EXPECT_EQ(s.w.slide(Ctl::LEDSEL)->positions().size(), 19);
}

TEST(SetupScreens, WorldSidOfSerial100UsesTheLeftCodesWithoutAsking)
{
    Screen s;
    // Begins on the wrong side, so the "Left Side" below proves that set-up writes the label even
    // when it does not ask.
    s.info.directionLabel = "Right Side";
    ASSERT_EQ(s.setUp("WorldSID", 100), 0);
    EXPECT_EQ(s.directionCalls, 0);
    EXPECT_EQ(s.info.directionLabel, "Left Side");
    EXPECT_EQ(s.code(1), "D 1 LEFT 01 LE WS DS XYZ ");
    EXPECT_EQ(s.code(18), "D 1 LEFT 18 LE WS DS XYZ ");
    EXPECT_EQ(s.table()->cellText(4, col::Rib), "2");
    EXPECT_EQ(s.table()->cellText(4, col::Position), "REAR");
    EXPECT_EQ(s.table()->cellText(18, col::Position), "FRONT");
}

TEST(SetupScreens, WorldSidAbove100AsksForItsDirectionOnlyWhenConnected)
{
    Screen s;
    // Serial 101 is the first above the limit, but the last argument, 0, says the set-up does not
    // come from an instrument, so the hook is not called and the left codes apply.
    ASSERT_EQ(s.setUp("WorldSID 5th", 101, 0), 0);
    EXPECT_EQ(s.directionCalls, 0);
    EXPECT_EQ(s.info.directionLabel, "Left Side");
    EXPECT_EQ(s.code(2), "D 1 LEFT 02 LE WF DS XYZ ");
    ASSERT_EQ(s.setUp("WorldSID 5th", 101, 1), 0);
    EXPECT_EQ(s.directionCalls, 1);
    // Same serial, now from the instrument: the hook answers "Right Side", and row 2 changes from
    // "LEFT 02 LE" to "RGHT 02 RI".
    EXPECT_EQ(s.code(2), "D 1 RGHT 02 RI WF DS XYZ ");
    // The newer instrument's service controls.
    for (Ctl c : {Ctl::DISABLE_SD, Ctl::SDCARDTEST, Ctl::ARMOUT_SW, Ctl::BatteryOn_SW, Ctl::CHARGEON_LED, Ctl::REDBLUE})
        EXPECT_TRUE(s.w.isShown(c)) << ui::ctlName(c);
    // This switch works the other way round on the newer instrument: on is 0 and off is 1. The
    // values must be put back for other types, which is checked after the SID-IIs set-up.
    EXPECT_EQ(s.w.switchCtl(Ctl::ARMOUT_SW)->onValue(), 0);
    EXPECT_EQ(s.w.switchCtl(Ctl::ARMOUT_SW)->offValue(), 1);
    EXPECT_FALSE(s.w.isShown(Ctl::RAWDOWNLOAD));
    // A SID-IIs afterwards does not keep them.
    ASSERT_EQ(s.setUp("SIDIIs"), 0);
    for (Ctl c : {Ctl::DISABLE_SD, Ctl::SDCARDTEST, Ctl::BatteryOn_SW, Ctl::CHARGEON_LED, Ctl::REDBLUE})
        EXPECT_FALSE(s.w.isShown(c)) << ui::ctlName(c);
    EXPECT_EQ(s.w.switchCtl(Ctl::ARMOUT_SW)->onValue(), 1);
    EXPECT_TRUE(s.w.isShown(Ctl::RAWDOWNLOAD));
}

TEST(SetupScreens, CodesOfTheFixedLayouts)
{
    Screen s;
    ASSERT_EQ(s.setUp("50th 3D"), 0);
    // These codes name the place in words instead of a rib number, which is why the Rib cell of
    // row 1 is empty.
    EXPECT_EQ(s.code(5), "D 1 STRN MI RI H3 DS XYZ ");
    EXPECT_EQ(s.code(1), "D 1 STRN UP LE H3 DS XYZ ");
    EXPECT_EQ(s.table()->cellText(5, col::Position), "MIDDLE RIGHT");
    EXPECT_EQ(s.table()->cellText(1, col::Rib), "");
    ASSERT_EQ(s.setUp("SIDIIs"), 0);
    // The number counts within a body region and not down the table: row 3 is "THRI 02" and row 6
    // is "ABRI 02".
    EXPECT_EQ(s.code(1), "D 1 SHRI 00 MI S2 DS XYZ ");
    EXPECT_EQ(s.code(3), "D 1 THRI 02 MI S2 DS XYZ ");
    EXPECT_EQ(s.code(6), "D 1 ABRI 02 MI S2 DS XYZ ");
    ASSERT_EQ(s.setUp("Ballistic"), 0);
    EXPECT_EQ(s.code(2), "D 1 RIBS 02 MI BA DS XYZ ");
    ASSERT_EQ(s.setUp("Hybrid III 50th"), 0);
    // Row 7 is where the right side begins, so the rib number is back at 01; it matches h3Codes[6]
    // of testConfig.
    EXPECT_EQ(s.code(7), "D 1 RIBS 01 RI H3 DS X/Y ");
    EXPECT_EQ(s.table()->cellText(7, col::Position), "RIGHT");
    ASSERT_EQ(s.setUp("5th Female"), 0);
    EXPECT_EQ(s.code(2), "D 1 RIBS 02 LE HF DS X/Y ");
    EXPECT_EQ(s.w.ring(Ctl::TN_DIRECTION)->value().toString(), "CX");
}

TEST(SetupScreens, AdjustableFiftiethHasEditableCellsFromTheInstrument)
{
    Screen s;
    ASSERT_EQ(s.setUp("50th ADJ"), 0);
    // Here the cells come from the hook: ledRib[0] is 6 - 0 % 6 = 6 for row 1, and ledPosn[1] is
    // 1, the second entry "LEFT STERNUM", for row 2.
    EXPECT_EQ(s.ledInfoCalls, 1);
    EXPECT_TRUE(s.gui.adjustable);
    EXPECT_TRUE(s.table()->isCellEditable(1, col::Rib));
    EXPECT_TRUE(s.table()->isCellEditable(12, col::Position));
    EXPECT_EQ(s.table()->dropDownEntries(1, col::Position),
              (QStringList{"LEFT RIB", "LEFT STERNUM", "RIGHT RIB", "RIGHT STERNUM"}));
    EXPECT_EQ(s.table()->dropDownEntries(1, col::Rib).size(), 6);
    EXPECT_EQ(s.table()->cellText(1, col::Rib), "6");
    EXPECT_EQ(s.table()->cellText(2, col::Position), "LEFT STERNUM");
    // Drop-down entries count from 0 while rows count from 1: row 4 takes ledPosn[3], which is 3.
    EXPECT_EQ(s.table()->cellIndex(4, col::Position), 3);
    // The plain 50th afterwards: display-only cells again.
    ASSERT_EQ(s.setUp("Hybrid III 50th"), 0);
    EXPECT_FALSE(s.gui.adjustable);
    EXPECT_FALSE(s.table()->isCellEditable(1, col::Rib));
    // The drop-down lists must be removed too, not merely locked, or the cells would still carry
    // choices of the adjustable type.
    EXPECT_TRUE(s.table()->dropDownEntries(1, col::Position).isEmpty());
}

// One window passes through four types in turn, so each set-up must also replace the texts, axis
// names and visibility left by the one before.
TEST(SetupScreens, LiveAndDiagnosticsPagesFollowTheType)
{
    Screen s;
    ASSERT_EQ(s.setUp("Polar"), 0);
    EXPECT_TRUE(s.w.isShown(Ctl::DEMO_DIR_SW));
    EXPECT_EQ(s.w.switchCtl(Ctl::COORD_SYS_SW)->offText(), "Dummy");
    EXPECT_EQ(s.w.graph(Ctl::GRAPH1)->horizontalAxisName(), "Y-axis (mm)");
    EXPECT_EQ(s.w.slide(Ctl::LEDSEL)->positions().size(), 7);
    ASSERT_EQ(s.setUp("SIDIIs"), 0);
    EXPECT_FALSE(s.w.isShown(Ctl::DEMO_DIR_SW));
    EXPECT_EQ(s.w.switchCtl(Ctl::COORD_SYS_SW)->onText(), "ZY");
    EXPECT_EQ(s.w.graph(Ctl::GRAPH1)->horizontalAxisName(), "X");
    EXPECT_EQ(s.w.graph(Ctl::GRAPH1)->verticalAxisName(), "Y");
    ASSERT_EQ(s.setUp("Ballistic"), 0);
    EXPECT_EQ(s.w.switchCtl(Ctl::COORD_SYS_SW)->onText(), "XZ");
    EXPECT_EQ(s.w.graph(Ctl::GRAPH1)->verticalAxisName(), "X");
    EXPECT_EQ(s.w.slide(Ctl::LEDSEL)->positions().size(), 4);
    ASSERT_EQ(s.setUp("5th Female"), 0);
    EXPECT_FALSE(s.w.isShown(Ctl::COORD_SYS_SW));
    EXPECT_FALSE(s.w.isShown(Ctl::MUX_SW));
    // Being hidden says nothing about a switch's value, so the value is checked on its own.
    EXPECT_EQ(s.w.switchCtl(Ctl::MUX_SW)->value(), 1);
    EXPECT_TRUE(s.w.isShown(Ctl::ARMOUT_SW));
    for (Ctl c : {Ctl::S2KILL, Ctl::S3A, Ctl::S6B, Ctl::BatteryOn_SW, Ctl::CHARGEON_LED})
        EXPECT_FALSE(s.w.isShown(c)) << ui::ctlName(c);
    EXPECT_EQ(s.w.label(Ctl::OTHERIN_LED), "Other In");
}

// ---------------------------------------------------------------- CtrlScreens

TEST(CtrlScreens, DisconnectedDimsAndEmpties)
{
    // Makes the window look as if it were in use, with texts filled in, the Live page open and
    // timer and demo running, so the checks below see real changes.
    Screen s;
    s.w.string(Ctl::TNtype)->setText("WorldSID");
    s.w.string(Ctl::DATA_STRT)->setText("-50");
    s.w.setShown(Ctl::SAVE_LED_INFO, true);
    s.w.setPageShown(ui::tabs::Live, true);
    s.w.timer()->start();
    s.app.demoRunning = 1;
    // A link status of -1 stands for no connection; the connected states start at 0.
    s.app.linkStatus = -1;
    ui::CtrlScreens(s.gui);
    EXPECT_EQ(s.w.statusText(), "Disconnected");
    EXPECT_EQ(s.w.statusColor(), colors::Black);
    EXPECT_EQ(s.w.label(Ctl::CONNECT), "CONNECT");
    EXPECT_TRUE(s.w.string(Ctl::TNtype)->text().isEmpty());
    EXPECT_TRUE(s.w.string(Ctl::DATA_STRT)->text().isEmpty());
    for (Ctl c : {Ctl::LED_TABLE, Ctl::ERASE_BUT, Ctl::ARM_BUT, Ctl::DOWNLOAD_BUT, Ctl::TRIGGER_SET, Ctl::TSTOP,
                  Ctl::DL_STOP_TIME, Ctl::TESTINFO})
        EXPECT_TRUE(s.w.isDimmed(c)) << ui::ctlName(c);
    EXPECT_FALSE(s.w.isShown(Ctl::SAVE_LED_INFO));
    EXPECT_FALSE(s.w.isPageShown(ui::tabs::Live));
    EXPECT_FALSE(s.w.timer()->isActive());
    EXPECT_EQ(s.app.demoRunning, 0);
}

// The window state expected for one link status. Statuses 0 and 3 share text and color, so only
// the buttons and the timer tell them apart: 0 allows Arm, 3 allows Erase and Download.
struct StateCase {
    int status;
    const char* text;
    Rgb color;
    bool eraseDimmed, armDimmed, downloadDimmed;
    const char* armLabel;
    bool triggerShown;
    bool timer;
};

// The case as test listings name it (the default would be its bytes).
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.status << ' ' << c.text;
}

class CtrlScreensState : public ::testing::TestWithParam<StateCase> {};

TEST_P(CtrlScreensState, AppliesTheRowOfTheStatus)
{
    const StateCase& c = GetParam();
    Screen s;
    s.app.infoStale = 0;
    // From the idle page, as the workflow reaches every state.
    s.app.linkStatus = 0;
    ui::CtrlScreens(s.gui);
    s.app.linkStatus = c.status;
    // For status 0 this repeats the call just made, so that row also shows that applying a state
    // twice gives the same result.
    ui::CtrlScreens(s.gui);
    EXPECT_EQ(s.w.statusText().toStdString(), c.text);
    EXPECT_EQ(s.w.statusColor(), c.color);
    EXPECT_EQ(s.w.label(Ctl::CONNECT), "DISCONNECT");
    EXPECT_EQ(s.w.isDimmed(Ctl::ERASE_BUT), c.eraseDimmed);
    EXPECT_EQ(s.w.isDimmed(Ctl::ARM_BUT), c.armDimmed);
    EXPECT_EQ(s.w.isDimmed(Ctl::DOWNLOAD_BUT), c.downloadDimmed);
    // The button's label turns to "DISARM" only in status 1; in status 2 it reads "ARM" again but
    // is dimmed.
    EXPECT_EQ(s.w.label(Ctl::ARM_BUT).toStdString(), c.armLabel);
    EXPECT_EQ(s.w.isShown(Ctl::TRIGGER_BUT), c.triggerShown);
    EXPECT_EQ(s.w.timer()->isActive(), c.timer);
    EXPECT_TRUE(s.w.isPageShown(ui::tabs::Live));
    EXPECT_FALSE(s.w.isPageShown(ui::tabs::Diagnostics)) << "only the notice line opens Diagnostics";
}

INSTANTIATE_TEST_SUITE_P(
    States, CtrlScreensState,
    ::testing::Values(StateCase{0, "Connected - Idle", colors::DarkGreen, true, false, true, "ARM", false, true},
                      StateCase{1, "Collecting Pre-Trigger Data", colors::DarkRed, true, false, true, "DISARM", true, true},
                      StateCase{2, "Collecting Post-Trigger Data and storing to flash", colors::DarkRed, true, true, true,
                                "ARM", false, true},
                      StateCase{3, "Connected - Idle", colors::DarkGreen, false, true, false, "ARM", false, false}),
    [](const auto& info) { return "Status" + std::to_string(info.param.status); });

TEST(CtrlScreens, PendingLedEditKeepsDownloadDimmedAtStatus3)
{
    Screen s;
    s.app.infoStale = 0;
    // The visible save button is what marks an edit as pending. Status 3 would otherwise enable
    // Download; Erase is not held back by it.
    s.w.setShown(Ctl::SAVE_LED_INFO, true);
    s.app.linkStatus = 3;
    ui::CtrlScreens(s.gui);
    EXPECT_TRUE(s.w.isDimmed(Ctl::DOWNLOAD_BUT));
    EXPECT_FALSE(s.w.isDimmed(Ctl::ERASE_BUT));
}

TEST(CtrlScreens, LinearBufferShowsItsStopTimeWhenIdle)
{
    Screen s;
    s.app.infoStale = 0;
    // Switched on means the linear buffer, the mode in which the stop time and its label are
    // shown.
    s.w.switchCtl(Ctl::CIRC_LIN_BUT)->setOn(true);
    s.app.linkStatus = 3;
    ui::CtrlScreens(s.gui);
    EXPECT_TRUE(s.w.isShown(Ctl::TSTOP));
    EXPECT_TRUE(s.w.isShown(Ctl::LIN_BUF_LABEL));
    EXPECT_FALSE(s.w.isDimmed(Ctl::TSTOP));
}

TEST(CtrlScreens, StatusOutsideTheTableChangesNothing)
{
    Screen s;
    s.app.infoStale = 0;
    s.app.linkStatus = 0;
    ui::CtrlScreens(s.gui);
    // 7 has no row among the states, so the text and the running timer of status 0 must survive
    // the call.
    s.app.linkStatus = 7;
    ui::CtrlScreens(s.gui);
    EXPECT_EQ(s.w.statusText(), "Connected - Idle");
    EXPECT_TRUE(s.w.timer()->isActive());
}

TEST(LedIsoCode, PolarExampleHas25Characters)
{
    session::LedCodeFields f;
    f.type = Polar;
    f.led = 1;
    f.testObject = 'D';
    f.position = '0';
    f.ribText = "4";
    f.positionText = "OUTER";
    // An empty configuration is enough, since this type's code is built from the rib and position
    // texts: "4" becomes "RIBS 04" and "OUTER" becomes "OU".
    EXPECT_EQ(session::composeLedIsoCode(f, Config{}), "D 0 RIBS 04 OU PE DS X/Y ");
    f.type = SidIIs;
    f.ribText = "9";  // no such rib: main and first fine location stay blank
    f.positionText = "MIDDLE";
    // The seven characters of a part such as "RIBS 04" are filled with spaces, so "MI" keeps its
    // column and the code its 25 characters.
    EXPECT_EQ(session::composeLedIsoCode(f, Config{}), "D 0         MI S2 DS XYZ ");
}

}  // namespace
