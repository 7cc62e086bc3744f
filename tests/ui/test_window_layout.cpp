// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layout on the real widgets against the simulated instrument: it
// does not creep from one connect to the next, it fits a 1280x720 screen with
// nothing cut off, a large screen shows more LED rows, the Tab key reads each
// page in order, and the port ring names the device behind each entry.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <map>

#include "WindowRig.h"
#include "ui/QtOperator.h"

using namespace torvan;
using ui::Ctl;

namespace {

// A 1280x720 screen less a title bar and the window's frame.
constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 720;
constexpr int TitleBar = 40;
constexpr int Frame = 8;

struct Rig : torvan::testing::WindowRig {
    Rig(int n, const Configure& configure)
        : WindowRig("127.0.23." + std::to_string(n), [](sim::SimulatorOptions&) {}, configure)
    {
        tn.wire();
        w.resize(ScreenWidth - 2 * Frame, ScreenHeight - TitleBar);
        w.show();
        settle();
    }
    // Lets every pending layout run.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
};

void worldSidWithRecording(sim::SimulatorOptions& o)
{
    o.typeText = "WorldSID 5th";
    o.status = 3;
    o.erased = false;
}

std::map<const QWidget*, QRect> geometries(const QWidget& window)
{
    std::map<const QWidget*, QRect> out;
    out[&window] = window.geometry();
    for (const QWidget* child : window.findChildren<QWidget*>())
        if (child->isVisible())
            out[child] = child->geometry();
    return out;
}

}  // namespace

TEST(WindowLayout, FiftyConnectsLeaveEveryWidgetWhereItWas)
{
    Rig r(1, worldSidWithRecording);
    ASSERT_TRUE(r.connect());
    r.settle();
    const auto first = geometries(r.w);
    for (int i = 1; i < 50; ++i) {
        r.tn.CONNECT_BUT();  // DISCONNECT
        r.tn.CONNECT_BUT();
        ASSERT_EQ(r.app.linkStatus, 3) << "connect " << i + 1;
        r.settle();
    }
    const auto last = geometries(r.w);
    ASSERT_EQ(last.size(), first.size());
    for (const auto& [widget, at] : first) {
        ASSERT_TRUE(last.count(widget)) << widget->objectName().toStdString();
        EXPECT_EQ(last.at(widget), at) << widget->metaObject()->className() << " "
                                       << widget->objectName().toStdString();
    }
}

TEST(WindowLayout, FitsA1280x720ScreenWithNothingCutOff)
{
    Rig r(2, [](sim::SimulatorOptions& o) {
        worldSidWithRecording(o);
        o.firmware = "TN 6.0.3";
        o.calDate = "12-31-2026";
        o.serialNumber = "12345";
    });
    const QSize least = r.w.minimumSizeHint().expandedTo(r.w.minimumSize());
    EXPECT_LE(least.width(), ScreenWidth - 2 * Frame);
    EXPECT_LE(least.height(), ScreenHeight - TitleBar);
    ASSERT_TRUE(r.connect());
    r.settle();
    ASSERT_EQ(r.w.size(), QSize(ScreenWidth - 2 * Frame, ScreenHeight - TitleBar)) << "the window was made wider";

    // The identity fields read whole.
    for (Ctl c : {Ctl::TNtype, Ctl::SERNUM, Ctl::FIRMWARE, Ctl::CALDATE, Ctl::TESTINFO}) {
        const QLineEdit* edit = r.w.string(c)->edit();
        ASSERT_FALSE(edit->text().isEmpty()) << ui::ctlName(c);
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 8, edit->contentsRect().width())
            << ui::ctlName(c) << ": " << edit->text().toStdString();
    }
    // And so does every caption and button text of the Connect page.
    for (const QLabel* label : r.w.page(ui::tabs::Connect)->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty())
            continue;
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
    for (const QPushButton* button : r.w.page(ui::tabs::Connect)->findChildren<QPushButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
            << button->text().toStdString();
    }
    // A status with a second line: the file and a long folder read whole under the box.
    r.w.setStatus("Calibration file not found\nSN12345_12-31-2026_Left Side_cal.bin in "
                  "/home/crashlab/instruments/torvan/calibration-files/2026",
                  colors::DarkRed);
    r.settle();
    EXPECT_EQ(r.w.size(), QSize(ScreenWidth - 2 * Frame, ScreenHeight - TitleBar)) << "the page did not grow";
    const auto* note = r.w.findChild<QLabel*>("statusNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_LE(note->heightForWidth(note->width()), note->height()) << "every line of it in view";
    EXPECT_TRUE(r.w.statusNote().endsWith("calibration-files/2026"));
    // Every LED column in view without scrolling sideways.
    const ui::LedTable* t = r.w.ledTable();
    int columns = 0;
    for (int c = 0; c < t->columnCount(); ++c)
        columns += t->isColumnHidden(c) ? 0 : t->columnWidth(c);
    EXPECT_LE(columns, t->viewport()->width());

    // A popup with a short text and a long title keeps the title whole.
    ui::QtOperator op(&r.w, {});
    int boxWidth = 0, titleWidth = 0;
    QTimer::singleShot(0, [&] {
        QWidget* modal = nullptr;
        for (int i = 0; i < 200 && !modal; ++i) {
            QTest::qWait(5);
            modal = QApplication::activeModalWidget();
        }
        ASSERT_NE(modal, nullptr);
        QFont bold = modal->font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(modal->windowTitle());
        boxWidth = modal->width();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    op.message("Re-Processing Raw Data File", "OK?");
    EXPECT_GE(boxWidth, titleWidth + 100) << "room for the title and the title bar's buttons";
}

TEST(WindowLayout, ALargeScreenShowsMoreLedRowsInsteadOfAWideColumn)
{
    Rig r(3, worldSidWithRecording);
    ASSERT_TRUE(r.connect());
    r.settle();
    const ui::LedTable* t = r.w.ledTable();
    const int zSmall = t->columnWidth(ui::ledcol::Z - 1);
    const int rowsSmall = t->rowsInView();
    EXPECT_GE(rowsSmall, t->rowsShown());
    r.w.resize(1920 - 2 * Frame, 1080 - TitleBar);
    r.settle();
    EXPECT_EQ(t->columnWidth(ui::ledcol::Z - 1), zSmall) << "the Z column keeps its width";
    EXPECT_GT(t->rowsInView(), rowsSmall);
    EXPECT_EQ(t->rowsInView(), 18) << "all of the WorldSID's LEDs at once";
    // The table ends where its columns end.
    int columns = 0;
    for (int c = 0; c < t->columnCount(); ++c)
        columns += t->isColumnHidden(c) ? 0 : t->columnWidth(c);
    EXPECT_LE(t->width(), columns + 2 * t->frameWidth() + 20 + t->verticalHeader()->width());
}

// Each page's Tab path: from its first control, Tab stops at every control that
// takes the keyboard, once, in reading order (down a column, or on to the next
// column to the right; never back up the same column), then leaves the page.
TEST(WindowLayout, TabReadsEachPageInOrderAndLeavesTheLedTable)
{
    Rig r(4, worldSidWithRecording);
    ASSERT_TRUE(r.connect());
    r.w.setPageShown(ui::tabs::Diagnostics, true);
    r.w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&r.w));
    QTabWidget* tabs = r.w.tab();
    for (int page = 0; page < tabs->count(); ++page) {
        SCOPED_TRACE(tabs->tabText(page).toStdString());
        r.w.setActivePage(page);
        r.settle();
        QWidget* pageWidget = r.w.page(page);
        // The stops Tab should reach: enabled, shown, taking Tab focus; of a pair of
        // switch segments the chosen one, as of radio buttons.
        std::vector<QWidget*> expected;
        for (QWidget* child : pageWidget->findChildren<QWidget*>()) {
            const auto* button = qobject_cast<QAbstractButton*>(child);
            const bool otherSegment = button && button->group() && !button->isChecked();
            if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) &&
                !child->focusProxy() && !otherSegment)
                expected.push_back(child);
        }
        ASSERT_FALSE(expected.empty());
        // From the tab bar, Tab enters the page; the stops follow until it is back there.
        QWidget* bar = tabs->tabBar();
        bar->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> visited;
        for (std::size_t i = 0; i < 3 * expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (!now || !pageWidget->isAncestorOf(now))
                break;
            visited.push_back(now);
        }
        EXPECT_EQ(QApplication::focusWidget(), bar) << "back to the tab bar";
        EXPECT_EQ(visited.size(), expected.size()) << "every stop once, then off the page";
        for (QWidget* w : expected)
            EXPECT_EQ(std::count(visited.begin(), visited.end(), w), 1)
                << w->metaObject()->className() << " " << w->parentWidget()->objectName().toStdString();
        for (std::size_t i = 1; i < visited.size(); ++i) {
            const QRect a(visited[i - 1]->mapTo(pageWidget, QPoint(0, 0)), visited[i - 1]->size());
            const QRect b(visited[i]->mapTo(pageWidget, QPoint(0, 0)), visited[i]->size());
            const bool down = b.top() >= a.top();
            const bool nextColumn = b.left() > a.right();
            EXPECT_TRUE(down || nextColumn) << visited[i - 1]->parentWidget()->objectName().toStdString() << " -> "
                                            << visited[i]->parentWidget()->objectName().toStdString();
        }
    }
    // From the LED table, one Tab goes on to the button under it.
    r.w.setActivePage(ui::tabs::Connect);
    r.w.ledTable()->setFocus(Qt::TabFocusReason);
    r.w.ledTable()->setCurrentCell(2, 1);
    QTest::keyClick(r.w.ledTable(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), r.w.button(Ctl::GET_CUR_POS));
}

TEST(WindowLayout, ThePortRingNamesTheDeviceOfEachEntry)
{
    Rig r(5, [](sim::SimulatorOptions& o) {
        o.pty = true;
        o.typeText = "SIDIIs";
    });
    ASSERT_TRUE(r.sim.start()) << r.sim.lastError();
    const QString pty = QString::fromStdString(r.sim.ptyPath());
    ASSERT_FALSE(pty.isEmpty());
    r.w.ring(Ctl::CONNECTION)->setIndex(1);
    r.tn.CONNECT_TYPE();
    ui::Ring* ports = r.w.ring(Ctl::COMPORT);
    ASSERT_EQ(ports->count(), 12);
    int at = -1;
    for (int i = 0; i < ports->count(); ++i) {
        EXPECT_EQ(ports->valueAt(i).toInt(), i) << "the entry's value is the index the configuration keeps";
        EXPECT_TRUE(ports->labelAt(i).startsWith(QString("COM %1").arg(i + 1))) << ports->labelAt(i).toStdString();
        if (ports->labelAt(i).endsWith(pty))
            at = i;
    }
    ASSERT_GE(at, 0) << "the simulator's terminal " << pty.toStdString() << " is not among the first 12 devices";
    EXPECT_EQ(ports->labelAt(at), QString("COM %1 \u2014 %2").arg(at + 1).arg(pty));
    // The entry connects to the device it names.
    ports->setIndex(at);
    r.tn.CONNECT_BUT();
    EXPECT_EQ(r.app.linkStatus, 0);
    EXPECT_EQ(r.w.string(Ctl::TNtype)->text(), "SIDIIs");
}
