// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ServiceCommands.h"

#include "device/Device.h"
#include "device/Service.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace torvan::app {

// Fills gui.ledRib and gui.ledPosn, the stored assignment that Table_Event compares each edit with
// and that SetLedInfo hands back to the device command.
void GetLedInfo(ui::GuiContext& gui)
{
    torvan::GetLedInfo(gui.app, gui.op, gui.ledRib, gui.ledPosn);
}

int Direction(ui::GuiContext& gui)
{
    bool left = true;
    if (torvan::Direction(gui.app, gui.op, left) != 0) {
        // The ring and label still show the earlier side after a failure, so this flag alone
        // records that it was not confirmed; DOWNLOAD_BUT reads it before a raw download.
        gui.sideUnread = true;
        return -1;
    }
    gui.sideUnread = false;
    gui.window.ring(ui::Ctl::TN_DIRECTION)->selectValue(QString(left ? "LE" : "RI"));
    gui.info.directionLabel = left ? "Left Side" : "Right Side";
    return 0;
}

void SetLedInfo(ui::GuiContext& gui)
{
    ui::MainWindow& w = gui.window;
    const ui::LedTable* t = w.ledTable();
    LedValues ribs{};
    LedValues posns{};
    for (int r = 1; r <= AdjustableLedCount; ++r) {
        // The rib is sent as the number shown in its cell, the position as the index of the cell's
        // choice.
        ribs[static_cast<std::size_t>(r - 1)] = t->cellText(r, ui::ledcol::Rib).toInt();
        posns[static_cast<std::size_t>(r - 1)] = t->cellIndex(r, ui::ledcol::Position);
    }
    // After a failure the buttons stay: the edit is still pending.
    if (torvan::SetLedInfo(gui.app, gui.op, ribs, posns, gui.ledRib, gui.ledPosn) != 0)
        return;
    w.setShown(ui::Ctl::SAVE_LED_INFO, false);
    w.setShown(ui::Ctl::CANCEL_LED_CHANGES, false);
    w.setDimmed(ui::Ctl::DOWNLOAD_BUT, false);
}

void Table_Event(ui::GuiContext& gui, int row, int column)
{
    ui::MainWindow& w = gui.window;
    ui::LedTable* t = w.ledTable();
    if (row < 1 || row > t->rows())
        return;
    // Padding to 25 characters keeps the fixed offsets written below (4 to 7, 10, 12 and 13)
    // inside the string even when the cell is empty.
    QString code = t->cellText(row, ui::ledcol::IsoCodes).leftJustified(25, ' ');
    bool changed = false;
    const std::size_t led = static_cast<std::size_t>(row - 1);
    if (column == ui::ledcol::Rib) {
        QString rib = t->cellText(row, ui::ledcol::Rib);
        if (rib.isEmpty())
            rib = "9";
        code[10] = rib[0];
        // The size test lets rows beyond the stored assignment get a new code without ever
        // counting as a change.
        changed = led < gui.ledRib.size() && rib.toInt() != gui.ledRib[led];
    } else {
        const QString text = t->cellText(row, column).leftJustified(2, ' ');
        int index = t->cellIndex(row, column);
        // A cell with no choice has a negative index and is compared as 100, so a stored position
        // of 100 counts as unchanged.
        if (index < 0)
            index = 100;
        code.replace(12, 2, text.left(2));
        code.replace(4, 4, text.contains("RIB") ? "RIBS" : "STRN");
        changed = column == ui::ledcol::Position && led < gui.ledPosn.size() && index != gui.ledPosn[led];
    }
    t->setCellText(row, ui::ledcol::IsoCodes, code);
    // The buttons are only shown here, never hidden: typing the stored value back leaves them up
    // until a save or a cancel.
    if (changed) {
        w.setShown(ui::Ctl::SAVE_LED_INFO, true);
        w.setShown(ui::Ctl::CANCEL_LED_CHANGES, true);
        w.setDimmed(ui::Ctl::DOWNLOAD_BUT, true);
    }
}

void wireServiceHooks(ui::GuiContext& gui)
{
    gui.hooks.getLedInfo = [](ui::GuiContext& g) { GetLedInfo(g); };
    gui.hooks.direction = [](ui::GuiContext& g) { return Direction(g); };
}

}  // namespace torvan::app
