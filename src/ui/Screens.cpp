// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Screens.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QTimer>
#include <span>
#include <vector>

#include "files/IsoCodes.h"
#include "session/LedCodes.h"
#include "session/TestObjects.h"
#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/ScreenProfile.h"
#include "ui/Widgets.h"

namespace torvan::ui {

namespace {

// Fills the window's controls from the instrument's identity and the link state. CtrlScreens
// drives it: it has a stale identity read and shown, lets SetupScreens rebuild the pages for the
// type, then enables or dims controls by link status. SetupScreens takes the type from the
// window's type field, not from DeviceInfo, so the identity must be shown first. The ISO codes are
// composed from the LED table's cells and the ring selections, so those must be set before the
// codes. Later changes of the test object or position rewrite the code cells in place.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Column widths of the types that change the table's base geometry.
namespace width {
// In pixels; used for the sternum type's long texts and for tables whose positions are drop-downs.
constexpr int PositionWide = 150;
// Narrow rather than hidden: the rib cells are still filled, and ledRowCode still reads them.
constexpr int RibCollapsed = 6;
}  // namespace width

// Turns a ring's value, a character code, into the character itself: 49 gives '1'. 0, 256 and a
// value that is no number all give a blank.
char charOfValue(const QVariant& value)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    // An empty ring has no value; a blank keeps the code's layout intact.
    return ok && v > 0 && v < 256 ? static_cast<char>(v) : ' ';
}

// Applies only what differs from the base layout, so SetupScreens must have restored widths,
// visible columns and labels before. Ribs and positions come from the instrument when the table is
// adjustable, otherwise from the profile.
void layOutLedTable(GuiContext& gui, DeviceType type)
{
    MainWindow& w = gui.window;
    LedTable* t = w.ledTable();
    const InstrumentProfile& profile = profileOf(type);
    const ScreenProfile& screen = screenProfileOf(type);
    const int leds = profile.ledCount;

    if (screen.sternumColumns) {
        t->setColumnPixelWidth(ledcol::Rib, width::RibCollapsed);
        t->setColumnPixelWidth(ledcol::Position, width::PositionWide);
    }
    if (gui.adjustable) {
        // The instrument keeps this table: the operator picks rib and place of each LED.
        t->setColumnPixelWidth(ledcol::Position, width::PositionWide);
        // Each rib name is offered once, in order of first appearance, although several LEDs can
        // share a rib.
        QStringList ribs, positions;
        for (const LedDesignation& d : profile.designations)
            if (!ribs.contains(q(std::string(d.rib))))
                ribs << q(std::string(d.rib));
        for (const char* p : ledtext::AdjustablePositions)
            positions << p;
        // The choices are put in place before the code below selects from them.
        for (int r = 1; r <= leds; ++r) {
            t->setDropDown(r, ledcol::Rib, ribs, true);
            t->setDropDown(r, ledcol::Position, positions, true);
        }
        // The hook runs before gui.ledRib and gui.ledPosn are read, so the cells show what the
        // lists hold after it.
        if (gui.hooks.getLedInfo)
            gui.hooks.getLedInfo(gui);
        // Rows count from 1 and the lists from 0, so row 1 shows entry 0. A rib list shorter than
        // the LED count leaves the remaining rows without a selection from here.
        for (int r = 1; r <= leds && r <= static_cast<int>(gui.ledRib.size()); ++r) {
            t->setCellText(r, ledcol::Rib, QString::number(gui.ledRib[static_cast<std::size_t>(r - 1)]));
            t->setCellIndex(r, ledcol::Position, gui.ledPosn[static_cast<std::size_t>(r - 1)]);
        }
    } else {
        for (int r = 1; r <= leds; ++r) {
            const LedDesignation d = profile.designation(r);
            t->setCellText(r, ledcol::Rib, q(std::string(d.rib)));
            t->setCellText(r, ledcol::Position, q(std::string(d.position)));
        }
    }
    // Cuts the table, which SetupScreens keeps at 18 rows or more while clearing it, to the type's
    // own count.
    t->setRows(leds);
    // At most six rows are in view at a time: 12 LEDs show 6, 3 LEDs show 3.
    t->setRowsShown(std::min(leds, 6));
    t->setColumnShown(ledcol::Z, profile.coordsPerLed == 3);
    if (profile.coordsPerLed == 2)
        w.setLabel(Ctl::GET_CUR_POS, "Show Current XY's");
    w.setShown(Ctl::TRIGGER_SET, profile.triggerSetting);
}

// Passes the length along because a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Sets each of these properties on every call, so nothing of the previous type's live page
// remains.
void setUpLivePage(MainWindow& w, DeviceType type)
{
    const ScreenProfile& screen = screenProfileOf(type);
    Switch* dir = w.switchCtl(Ctl::DEMO_DIR_SW);
    Switch* coord = w.switchCtl(Ctl::COORD_SYS_SW);
    Graph* graph = w.graph(Ctl::GRAPH1);
    dir->setVisible(screen.liveSideSwitch);
    // An empty viewOff hides the switch; the two texts below still get a default, so the hidden
    // switch carries no label of an earlier type.
    coord->setVisible(!screen.viewOff.empty());
    coord->setOffText(screen.viewOff.empty() ? "Dummy" : text(screen.viewOff));
    coord->setOnText(screen.viewOn.empty() ? "Torvan" : text(screen.viewOn));
    graph->setAxisNames(text(screen.liveHorizontal), text(screen.liveVertical));
}

// Works in three steps: a common base state, the LED selector's positions, then the additions of
// the type's layout. The last step relies on the first, since it mostly shows controls and rarely
// hides them.
void setUpDiagnosticsPage(GuiContext& gui, DeviceType type)
{
    MainWindow& w = gui.window;
    // Back to the resource's state first, so that the set-up of one type does not
    // carry over to the next instrument.
    for (Ctl c : {Ctl::REDBLUE, Ctl::DISABLE_SD, Ctl::SDCARDTEST, Ctl::ARMOUT_SW, Ctl::RAWDOWNLOAD})
        w.setShown(c, false);
    for (Ctl c : {Ctl::S1KILL, Ctl::S3KILL, Ctl::S1A, Ctl::S1B, Ctl::S2A, Ctl::S2B, Ctl::TRIGGEROUT_SW,
                  Ctl::OTHEROUT_SW, Ctl::TRIGIN_LED, Ctl::ARMIN_LED, Ctl::OTHERIN_LED})
        w.setShown(c, true);
    // The WorldSid layout below swaps these two values for serials above 100, so they must be put
    // back for the next instrument.
    w.switchCtl(Ctl::ARMOUT_SW)->setValues(1, 0);

    for (Ctl c : {Ctl::S2KILL, Ctl::S3A, Ctl::S3B, Ctl::S4KILL, Ctl::S4A, Ctl::S4B, Ctl::S5KILL, Ctl::S5A, Ctl::S5B,
                  Ctl::S6KILL, Ctl::S6A, Ctl::S6B, Ctl::BatteryOn_SW, Ctl::CHARGEON_LED})
        w.setShown(c, false);
    w.setLabel(Ctl::OTHEROUT_SW, "Other Out");
    w.setLabel(Ctl::OTHERIN_LED, "Other In");
    w.setShown(Ctl::MUX_SW, true);

    // LEDSEL offers "NONE" and the type's LEDs.
    const int ledCount = gui.info.profile().ledCount;
    // A count outside 1 to 17 ends as 18 positions. The count comes from gui.info, where
    // SetupScreens stores the new type before it calls this.
    const int leds = ledCount > 0 && ledCount < 18 ? ledCount : 18;
    QStringList positions{"NONE"};
    for (int i = 1; i <= leds; ++i)
        positions << QString::number(i);
    Slide* sel = w.slide(Ctl::LEDSEL);
    // Read before the positions are replaced, so that the operator's choice can be kept where it
    // still exists.
    const int selected = sel->value();
    sel->setPositions(positions);
    // Position 0 is "NONE", so the last index equals the LED count: with 12 LEDs there are 13
    // positions, and an earlier choice of 18 becomes 12.
    sel->setValue(std::min(selected, static_cast<int>(positions.size()) - 1));

    switch (screenProfileOf(type).diagnostics) {
    case DiagnosticsLayout::Hybrid:
        // The switch is set before it is hidden, because the operator cannot change it afterwards.
        w.switchCtl(Ctl::MUX_SW)->setValue(1);
        w.setShown(Ctl::MUX_SW, false);
        w.setShown(Ctl::ARMOUT_SW, true);
        w.setShown(Ctl::RAWDOWNLOAD, true);
        w.switchCtl(Ctl::S1KILL)->setValue(0);
        w.switchCtl(Ctl::S3KILL)->setValue(0);
        break;
    case DiagnosticsLayout::Plain:
        w.setShown(Ctl::ARMOUT_SW, true);
        w.setShown(Ctl::RAWDOWNLOAD, true);
        break;
    case DiagnosticsLayout::WorldSid:
        w.setShown(Ctl::REDBLUE, true);
        // The limit is exclusive: serial 100 keeps the reduced set of controls, 101 gets the full
        // one.
        if (gui.info.serialValue > 100) {
            for (Ctl c : {Ctl::DISABLE_SD, Ctl::SDCARDTEST, Ctl::ARMOUT_SW, Ctl::OTHEROUT_SW, Ctl::BatteryOn_SW,
                          Ctl::ARMIN_LED, Ctl::OTHERIN_LED, Ctl::CHARGEON_LED})
                w.setShown(c, true);
            w.switchCtl(Ctl::ARMOUT_SW)->setValues(0, 1);
        }
        break;
    }
}

}  // namespace

// Composes the ISO code of one row, counted from 1, from what the window shows now. Rib, position
// and both rings must therefore be filled before the call; the result is returned, not written to
// the table.
QString ledRowCode(GuiContext& gui, int led)
{
    MainWindow& w = gui.window;
    LedTable* t = w.ledTable();
    const std::string rib = t->cellText(led, ledcol::Rib).toStdString();
    const std::string pos = t->cellText(led, ledcol::Position).toStdString();
    session::LedCodeFields f;
    f.type = gui.info.deviceType;
    f.led = led;
    f.testObject = charOfValue(w.ring(Ctl::TESTOBJECT)->value());
    f.position = charOfValue(w.ring(Ctl::POSITION)->value());
    f.ribText = rib;
    f.positionText = pos;
    // Only the first letter counts: "Right Side" gives true, while "Left Side" and an empty label
    // give false.
    f.rightSide = !gui.info.directionLabel.empty() && gui.info.directionLabel[0] == 'R';
    return q(session::composeLedIsoCode(f, gui.config));
}

namespace {

// Applies a rewrite of the code cells of rows 1 .. ledCount.
template <class Change>
void rewriteCodes(GuiContext& gui, Change change)
{
    LedTable* t = gui.window.ledTable();
    // Bounded by the table as well, which may hold fewer rows than the profile has LEDs.
    const int n = std::min(gui.info.profile().ledCount, t->rows());
    std::vector<std::string> cells;
    for (int r = 1; r <= n; ++r)
        cells.push_back(t->cellText(r, ledcol::IsoCodes).toStdString());
    // The change sees all codes at once and edits them in place; through a span it can alter texts
    // but not the number of rows.
    change(std::span<std::string>(cells));
    for (int r = 1; r <= n; ++r)
        t->setCellText(r, ledcol::IsoCodes, q(cells[static_cast<std::size_t>(r - 1)]));
}

}  // namespace

// Edits the existing codes instead of composing them anew, so the rest of each cell is left to the
// called function. The torvan:: qualifier is needed: without it the name would find this function,
// which hides the outer one.
void TestObjectChange(GuiContext& gui)
{
    const int value = gui.window.ring(Ctl::TESTOBJECT)->value().toInt();
    rewriteCodes(gui, [value](std::span<std::string> cells) { torvan::TestObjectChange(cells, value); });
}

// Same path as TestObjectChange, with the position ring as the source of the value.
void IsoPosnChange(GuiContext& gui)
{
    const int value = gui.window.ring(Ctl::POSITION)->value().toInt();
    rewriteCodes(gui, [value](std::span<std::string> cells) { torvan::IsoPosnChange(cells, value); });
}

// Rebuilds table, rings and pages for the type named in the window. Returns -1 with nothing
// touched when the type field is empty, else 0 with the identity marked as current. Only
// fromInstrument == 1 lets the direction hook be called from here. The numbered steps depend on
// each other, so keep their order.
int SetupScreens(GuiContext& gui, int fromInstrument)
{
    MainWindow& w = gui.window;
    LedTable* t = w.ledTable();

    // 1. The type text.
    const QString typeText = w.string(Ctl::TNtype)->text();
    if (typeText.isEmpty())
        return -1;

    // 2. Base layout of the LED table and the direction ring.
    if (t->rows() < 18)
        t->setRows(18);
    // Runs over all 18 rows whatever the new type needs, so no text or drop-down of a longer table
    // survives.
    for (int r = 1; r <= 18; ++r) {
        t->setCellText(r, ledcol::Led, QString::number(r));
        t->setDropDown(r, ledcol::Rib, {}, false);
        t->setDropDown(r, ledcol::Position, {}, false);
        t->setCellText(r, ledcol::IsoCodes, "");
        // Positions of the previous instrument would mislead.
        for (int c = ledcol::X; c <= ledcol::Z; ++c)
            t->setCellText(r, c, "");
    }
    for (int c = 1; c <= ledcol::Count; ++c)
        t->setColumnShown(c, true);
    t->restoreBaseWidths();
    w.setLabel(Ctl::GET_CUR_POS, "Show Current XYZ's");
    Ring* direction = w.ring(Ctl::TN_DIRECTION);
    w.setShown(Ctl::TN_DIRECTION, true);
    direction->clear();
    direction->append("Left Side", QString("LE"));
    direction->append("Right Side", QString("RI"));

    // 3. The type and its table layout.
    const std::string typeStd = typeText.toStdString();
    // Type and adjustable flag are both settled before layOutLedTable, which chooses its branch by
    // the flag.
    const DeviceType type = deviceTypeFromTypeText(typeStd);
    gui.adjustable = isAdjustableType(typeStd);
    // 4. The type's geometry: LED count, coordinates, ambient levels, sample period.
    gui.info.deviceType = type;
    layOutLedTable(gui, type);

    // 5. Recording time range of the linear buffer.
    const InstrumentProfile& profile = profileOf(type);
    NumericField* tstop = w.numeric(Ctl::TSTOP);
    const int most = profile.linearBufferMaxMs;
    // The range comes first so that the new value lies within it; the default is the longest time
    // the type's linear buffer allows.
    tstop->setRange(10, most);
    tstop->setValue(most);

    // 6. Default ISO selections.
    Ring* testObject = w.ring(Ctl::TESTOBJECT);
    testObject->setIndex(session::testObjectEntryFor(profile, static_cast<std::size_t>(testObject->count()),
                                                     testObject->index()));
    w.ring(Ctl::POSITION)->setIndex(session::positionEntryFor(profile));
    direction->setIndex(0);

    // 7. Instruments on the dummy's centre line have one direction only.
    if (!profile.sides) {
        // Replaces the two sides entered in step 2, so the ring holds a single entry even though
        // it is hidden.
        direction->clear();
        direction->append("CENTER in X Dir", QString("CX"));
        w.setShown(Ctl::TN_DIRECTION, false);
    }

    // 8. ISO codes of the LEDs; an instrument that reports its side is asked for it.
    if (profile.rawWords) {
        // Without a fresh read from the instrument, or with a serial up to 100, the side is taken
        // as left and counts as known.
        if (fromInstrument == 1 && gui.info.serialValue > 100) {
            if (gui.hooks.direction)
                gui.hooks.direction(gui);
        } else {
            gui.info.directionLabel = "Left Side";
            gui.sideUnread = false;
        }
    }
    // Comes after the steps above because each code draws on the table cells, both rings and the
    // direction label set there.
    for (int n = 1; n <= profile.ledCount; ++n)
        t->setCellText(n, ledcol::IsoCodes, ledRowCode(gui, n));

    // 9, 10. The Live Display and Diagnostics pages.
    setUpLivePage(w, type);
    setUpDiagnosticsPage(gui, type);

    // 11.
    gui.app.infoStale = 0;
    return 0;
}

// Copies DeviceInfo to the fields; SetupScreens later reads the type back from one of them.
void showIdentity(GuiContext& gui)
{
    MainWindow& w = gui.window;
    const DeviceInfo& info = gui.info;
    w.string(Ctl::TNtype)->setText(q(info.typeText));
    w.string(Ctl::SERNUM)->setText(q(info.serialNumber));
    w.string(Ctl::CALDATE)->setText(q(info.calDate));
    w.string(Ctl::FIRMWARE)->setText(q(info.firmware));
    w.string(Ctl::TESTINFO)->setText(q(info.testComment));
    // With no entries the ring keeps its former content. Otherwise it is refilled first, since a
    // value can be selected only once its entry exists.
    if (!info.triggerEntries.empty()) {
        Ring* trigger = w.ring(Ctl::TRIGGER_SET);
        trigger->clear();
        for (const TriggerEntry& e : info.triggerEntries)
            trigger->append(q(e.label), e.value);
        trigger->selectValue(info.triggerSelected);
        trigger->setTextColor(info.triggerColor);
    }
}

// Kept apart from showIdentity because DumpInfo refreshes only this part. The two download times
// share one permitted range.
void showDataSpan(GuiContext& gui)
{
    MainWindow& w = gui.window;
    w.string(Ctl::DATA_STRT)->setText(q(gui.info.dataStartMs));
    w.string(Ctl::DATA_STOP)->setText(q(gui.info.dataStopMs));
    w.numeric(Ctl::DL_START_TIME)->setRange(gui.info.downloadMinMs, gui.info.downloadMaxMs);
    w.numeric(Ctl::DL_STOP_TIME)->setRange(gui.info.downloadMinMs, gui.info.downloadMaxMs);
}

// Refreshes the window whatever the result, so the fields match gui.info after a failed read too;
// the caller decides by the returned code.
int GetTNinfo(GuiContext& gui)
{
    const int result = torvan::GetTNinfo(gui.app, gui.op, gui.info);
    showIdentity(gui);
    showDataSpan(gui);
    return result;
}

int DumpInfo(GuiContext& gui)
{
    const int result = torvan::DumpInfo(gui.app, gui.op, gui.info);
    showDataSpan(gui);
    return result;
}

// Brings the window in line with app.linkStatus: -1 disconnected, 0 idle, 1 before the trigger, 2
// after it, 3 idle with the data span read again. It can be called repeatedly, as each state sets
// its controls outright.
void CtrlScreens(GuiContext& gui)
{
    MainWindow& w = gui.window;
    AppState& app = gui.app;
    int status = app.linkStatus;
    QTimer* timer = w.timer();

    // 1. A stale identity is read again once the instrument is idle. A link lost
    // on the way has been reported and closed: the page shows that instead.
    if ((status == 0 || status == 3) && app.infoStale != 0) {
        // The pages are rebuilt only if the read gave 0 and the session still exists.
        if (GetTNinfo(gui) == 0 && app.instrumentSession)
            SetupScreens(gui, 1);
        // The read can change the link status, so the switch below must not use the value taken at
        // the start.
        status = app.linkStatus;
    }

    // 2. The row of the state table.
    static constexpr Ctl idleControls[] = {Ctl::LED_TABLE,   Ctl::ERASE_BUT,     Ctl::DOWNLOAD_BUT, Ctl::CIRC_LIN_BUT,
                                           Ctl::POSITION,    Ctl::TESTOBJECT,    Ctl::TN_DIRECTION, Ctl::GET_CUR_POS,
                                           Ctl::TESTINFO,    Ctl::TPOST,         Ctl::DATA_STRT,    Ctl::DATA_STOP,
                                           Ctl::DL_START_TIME, Ctl::DL_STOP_TIME, Ctl::TRIGGER_SET};
    switch (status) {
    case -1: {
        w.setStatus("Disconnected", colors::Black);
        w.setLabel(Ctl::CONNECT, "CONNECT");
        for (Ctl c : {Ctl::TNtype, Ctl::SERNUM, Ctl::FIRMWARE, Ctl::CALDATE, Ctl::DATA_STRT, Ctl::DATA_STOP})
            w.string(c)->setText("");
        // The emptied fields and DeviceInfo tell the same story.
        gui.info.typeText.clear();
        gui.info.serialNumber.clear();
        gui.info.firmware.clear();
        gui.info.calDate.clear();
        gui.info.dataStartMs.clear();
        gui.info.dataStopMs.clear();
        // Fields are dimmed as well as buttons, so nothing here can be edited without an
        // instrument.
        for (Ctl c : {Ctl::LED_TABLE, Ctl::ERASE_BUT, Ctl::ARM_BUT, Ctl::DOWNLOAD_BUT, Ctl::CIRC_LIN_BUT,
                      Ctl::POSITION, Ctl::TESTOBJECT, Ctl::TN_DIRECTION, Ctl::GET_CUR_POS, Ctl::TESTINFO, Ctl::TPOST,
                      Ctl::TSTOP, Ctl::DATA_STRT, Ctl::DATA_STOP, Ctl::DL_START_TIME, Ctl::DL_STOP_TIME,
                      Ctl::TRIGGER_BUT, Ctl::TRIGGER_SET})
            w.setDimmed(c, true);
        w.setShown(Ctl::SAVE_LED_INFO, false);
        w.setShown(Ctl::CANCEL_LED_CHANGES, false);
        w.setPageShown(tabs::Live, false);
        w.setPageShown(tabs::Diagnostics, false);
        app.demoRunning = 0;
        app.ioCheckRunning = 0;
        timer->stop();
        break;
    }
    // Both idle states share this set-up and part at the inner test on 3. All idle controls are
    // enabled first, then the exceptions are dimmed, so the order matters.
    case 0:
    case 3: {
        w.setStatus("Connected - Idle", colors::DarkGreen);
        w.setLabel(Ctl::CONNECT, "DISCONNECT");
        for (Ctl c : idleControls)
            w.setDimmed(c, false);
        w.setDimmed(Ctl::ARM_BUT, true);
        w.setLabel(Ctl::ARM_BUT, "ARM");
        w.setShown(Ctl::TRIGGER_BUT, false);
        const bool linear = w.switchCtl(Ctl::CIRC_LIN_BUT)->isOn();
        if (linear) {
            w.setDimmed(Ctl::TSTOP, false);
            w.setShown(Ctl::TSTOP, true);
            w.setShown(Ctl::LIN_BUF_LABEL, true);
        }
        if (status == 3) {
            DumpInfo(gui);
            // While the button for saving LED changes is visible, downloading stays blocked.
            if (w.isShown(Ctl::SAVE_LED_INFO))
                w.setDimmed(Ctl::DOWNLOAD_BUT, true);
            timer->stop();
        } else {
            // In state 0 arming is offered, while erase and download, enabled just above with the
            // others, are dimmed again.
            w.setDimmed(Ctl::ERASE_BUT, true);
            w.setDimmed(Ctl::ARM_BUT, false);
            w.setDimmed(Ctl::DOWNLOAD_BUT, true);
            // Calling start on a running QTimer restarts its interval; frequent calls of this
            // function would keep putting off the timeout.
            if (!timer->isActive())
                timer->start();
        }
        w.setPageShown(tabs::Live, true);
        break;
    }
    case 1:
        w.setStatus("Collecting Pre-Trigger Data", colors::DarkRed);
        w.setLabel(Ctl::CONNECT, "DISCONNECT");
        // The trigger button is shown only in this state; the idle states and state 2 hide it.
        w.setShown(Ctl::TRIGGER_BUT, true);
        w.setDimmed(Ctl::TRIGGER_BUT, false);
        w.setDimmed(Ctl::ARM_BUT, false);
        w.setLabel(Ctl::ARM_BUT, "DISARM");
        if (!timer->isActive())
            timer->start();
        break;
    case 2:
        w.setStatus("Collecting Post-Trigger Data and storing to flash", colors::DarkRed);
        w.setLabel(Ctl::CONNECT, "DISCONNECT");
        w.setLabel(Ctl::ARM_BUT, "ARM");
        w.setDimmed(Ctl::ARM_BUT, true);
        w.setShown(Ctl::TRIGGER_BUT, false);
        if (!timer->isActive())
            timer->start();
        break;
    default:
        // An unknown status leaves the controls as they are and skips the direction step too.
        return;
    }

    // 3. A WorldSID instrument that reports its own mounting direction.
    if ((status == 0 || status == 3) && gui.info.profile().rawWords && gui.info.serialValue > 100) {
        // Asked on every pass through the two idle states, not only after a new identity was read.
        if (gui.hooks.direction)
            gui.hooks.direction(gui);
        w.setShown(Ctl::TN_DIRECTION, true);
    }
}

}  // namespace torvan::ui
