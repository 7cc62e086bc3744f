// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt operator: real modal popups with their titles, texts and buttons; Enter
// takes the default; the progress dialog and the status box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "files/FileSave.h"
#include "ui/MainWindow.h"
#include "ui/QtOperator.h"

using namespace torvan;

namespace {

// Makes the operator's blocking calls against live Qt popups and answers them with simulated keys.
// A modal call does not return until its popup closes, so a test first queues a helper on a
// zero-delay timer and only then makes the call; the helper runs inside the popup's event loop,
// fills a Seen owned by the test and presses a key. The test then checks the returned answer and
// the record. The progress, status and wait tests need no key, and the filter checks work on plain
// strings.
struct Seen {
    QString title;
    QString text;
    QStringList buttons;
};

// Looks at the modal popup once it is up, then presses a key on it.
void whenModal(Seen& seen, Qt::Key key, const QString& typed = {})
{
    // Nothing runs until an event loop does, which here is the one started by the blocking call.
    // The record is captured by reference and must outlive the popup; key and text are copied
    // because this function has returned by then.
    QTimer::singleShot(0, [&seen, key, typed] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer can fire before the popup is active, so this polls up to 200 times at 5 ms,
        // about one second.
        for (int i = 0; i < 200 && !modal; ++i) {
            QTest::qWait(5);
            modal = QApplication::activeModalWidget();
        }
        // A fatal assertion returns from this lambda alone, not from the test that queued it.
        ASSERT_NE(modal, nullptr);
        seen.title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            // Labels are appended while title and text are replaced, so a Seen used for two popups
            // lists the buttons of both.
            for (QAbstractButton* b : box->buttons())
                seen.buttons << b->text();
        }
        // Text has to reach the input field, which holds the focus inside the dialog; the closing
        // key goes to the dialog itself.
        if (!typed.isEmpty())
            QTest::keyClicks(modal->focusWidget() ? modal->focusWidget() : modal, typed);
        QTest::keyClick(modal, key);
    });
}

TEST(QtOperator, MessageShowsTitleAndTextWithOk)
{
    ui::MainWindow w;
    ui::QtOperator op(&w, {});
    Seen seen;
    whenModal(seen, Qt::Key_Return);
    op.message("ERASE FAILED", "At least one Sector didn't erase");
    EXPECT_EQ(seen.title, "ERASE FAILED");
    EXPECT_EQ(seen.text, "At least one Sector didn't erase");
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
}

TEST(QtOperator, EnterTakesYesAndEscapeNo)
{
    ui::MainWindow w;
    ui::QtOperator op(&w, {});
    Seen seen;
    whenModal(seen, Qt::Key_Return);
    EXPECT_TRUE(op.confirm("Erase Request", "Are you sure you want to Erase memory"));
    EXPECT_EQ(seen.title, "Erase Request");
    EXPECT_TRUE(seen.buttons.contains("Yes") && seen.buttons.contains("No"));
    whenModal(seen, Qt::Key_Escape);
    EXPECT_FALSE(op.confirm("Erase Request", "Are you sure you want to Erase memory"));
}

TEST(QtOperator, TwoButtonsEnterTakesTheDefault)
{
    ui::MainWindow w;
    ui::QtOperator op(&w, {});
    Seen seen;
    whenModal(seen, Qt::Key_Return);
    // The last argument numbers the default button from 1. Asking with 2 and then with 1 shows
    // that Enter follows it rather than a fixed button.
    EXPECT_EQ(op.twoButtons("Communication Error", "try again?", "Continue", "Disconnect", 2), 2);
    EXPECT_TRUE(seen.buttons.contains("Continue") && seen.buttons.contains("Disconnect"));
    whenModal(seen, Qt::Key_Return);
    EXPECT_EQ(op.twoButtons("Communication Error", "try again?", "Continue", "Disconnect", 1), 1);
}

TEST(QtOperator, PromptCutsToItsLength)
{
    ui::MainWindow w;
    ui::QtOperator op(&w, {});
    Seen seen;
    whenModal(seen, Qt::Key_Return, "V - Vehicle number two");
    const auto answer = op.prompt("ADD ISO TEST OBJECT", "Enter a new test object", 5);
    EXPECT_EQ(seen.title, "ADD ISO TEST OBJECT");
    ASSERT_TRUE(answer.has_value());
    // The limit counts characters, spaces included: 5 keeps "V - V" of the typed text.
    EXPECT_EQ(*answer, "V - V");
    whenModal(seen, Qt::Key_Escape);
    // Cancelling yields no value at all, which callers can tell from an empty answer.
    EXPECT_FALSE(op.prompt("ADD ISO TEST OBJECT", "Enter a new test object", 40).has_value());
}

TEST(QtOperator, ProgressDialogAndStatusBox)
{
    ui::MainWindow w;
    w.show();
    ui::QtOperator op(&w, [&w](std::string_view text, Rgb color) {
        // A string_view need not end in a zero byte, so its size is passed along.
        w.setStatus(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), color);
    });
    op.progressOpen("ERASE Status", "Percent Complete");
    auto* dialog = w.findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "ERASE Status");
    EXPECT_EQ(dialog->labelText(), "Percent Complete");
    op.progressUpdate(25);
    EXPECT_EQ(dialog->value(), 25);
    op.progressClose();
    // Hiding the dialog would not be enough: it must no longer be a child of the window when
    // progressClose returns.
    EXPECT_EQ(w.findChild<QProgressDialog*>(), nullptr);
    op.statusText("ERASING FLASH MEMORY", colors::DarkRed);
    EXPECT_EQ(w.statusText(), "ERASING FLASH MEMORY");
    EXPECT_EQ(w.statusColor(), colors::DarkRed);
}

TEST(QtOperator, WaitKeepsTheWindowPaintingForAtLeastItsTime)
{
    ui::MainWindow w;
    w.show();
    ui::QtOperator op(&w, {});
    // Handles the events queued by show() before the filter is installed, so that those paints are
    // not counted.
    QCoreApplication::processEvents();
    // What arrives during the wait is handled during it: a repaint, a timer.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Paint ? 1 : 0;
            // Returning false passes the event on, so the box still paints itself.
            return false;
        }
    } paints;
    QWidget* box = w.widget(ui::Ctl::STATUSBOX);
    box->installEventFilter(&paints);
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    // update() only schedules a paint; the count can rise only if wait() processes events.
    box->update();
    QElapsedTimer clock;
    clock.start();
    op.wait(80);
    EXPECT_GE(clock.elapsed(), 80);
    EXPECT_TRUE(fired);
    EXPECT_GE(paints.count, 1);
}

TEST(QtOperator, SaveDialogAddsTheChosenTypesExtension)
{
    ui::MainWindow w;
    ui::QtOperator op(&w, {});
    const QString folder = QDir::temp().filePath("torvan-save-dialog-test");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // The export's own dialog, CSV chosen.
    torvan::Config config;
    config.defaultStorageLocation = folder.toStdString();
    const torvan::FileDialogRequest request = torvan::exportFileDialog(0, config);
    // "T1" must come back as "T1.CSV", while "T2.CSV" must not gain a second extension.
    for (const char* typed : {"T1", "T2.CSV"}) {
        Seen seen;
        QTimer::singleShot(0, [&seen, typed] {
            QWidget* modal = nullptr;
            for (int i = 0; i < 200 && !modal; ++i) {
                QTest::qWait(5);
                modal = QApplication::activeModalWidget();
            }
            ASSERT_NE(modal, nullptr);
            seen.title = modal->windowTitle();
            // This is the object name of the line edit in Qt's own file dialog; a native dialog
            // has no such child widget.
            auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        const auto path = op.selectFile(request);
        EXPECT_EQ(seen.title, "Select CSV Data File");
        ASSERT_TRUE(path.has_value()) << typed;
        const QString expected = QDir(folder).filePath(QString(typed).endsWith(".CSV") ? typed : QString(typed) + ".CSV");
        EXPECT_EQ(QDir::fromNativeSeparators(QString::fromStdString(*path)), expected);
    }
    QDir(folder).removeRecursively();
    // Only a filter with exactly one concrete pattern gives a suffix; a bare star or two patterns
    // give an empty one.
    const struct {
        const char* filter;
        const char* suffix;
    } filters[] = {{"Files (*.CSV)", "CSV"}, {"Files (*.MME)", "MME"}, {"All files (*)", ""},
                   {"Files (*.csv *.dat)", ""}};
    for (const auto& f : filters)
        EXPECT_EQ(ui::defaultSuffixOf(f.filter), f.suffix) << f.filter;
}

}  // namespace

TEST(QtOperator, FileFilterOffersAllFilesUnlessRestricted)
{
    // Semicolons between types become spaces, and ";;" separates whole filters. With no types,
    // "All files" is offered even when restricted, so the filter is never empty in these cases.
    const struct {
        const char* types;
        bool restricted;
        const char* filter;
    } cases[] = {{"*.csv;*.dat", false, "Files (*.csv *.dat);;All files (*)"},
                 {"*.ldr", true, "Files (*.ldr)"},
                 {"", false, "All files (*)"},
                 {"", true, "All files (*)"}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::fileDialogFilter(c.types, c.restricted), c.filter) << c.types << c.restricted;
}
