// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt operator: real modal popups with their titles, texts and buttons; Enter
// takes the default; the progress dialog and the status box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/MainWindow.h"
#include "ui/QtOperator.h"

using namespace torvan;

namespace {

struct Seen {
    QString title;
    QString text;
    QStringList buttons;
};

// Looks at the modal popup once it is up, then presses a key on it.
void whenModal(Seen& seen, Qt::Key key, const QString& typed = {})
{
    QTimer::singleShot(0, [&seen, key, typed] {
        QWidget* modal = QApplication::activeModalWidget();
        for (int i = 0; i < 200 && !modal; ++i) {
            QTest::qWait(5);
            modal = QApplication::activeModalWidget();
        }
        ASSERT_NE(modal, nullptr);
        seen.title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            for (QAbstractButton* b : box->buttons())
                seen.buttons << b->text();
        }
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
    EXPECT_EQ(*answer, "V - V");
    whenModal(seen, Qt::Key_Escape);
    EXPECT_FALSE(op.prompt("ADD ISO TEST OBJECT", "Enter a new test object", 40).has_value());
}

TEST(QtOperator, ProgressDialogAndStatusBox)
{
    ui::MainWindow w;
    w.show();
    ui::QtOperator op(&w, [&w](std::string_view text, Rgb color) {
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
    EXPECT_EQ(w.findChild<QProgressDialog*>(), nullptr);
    op.statusText("ERASING FLASH MEMORY", colors::DarkRed);
    EXPECT_EQ(w.statusText(), "ERASING FLASH MEMORY");
    EXPECT_EQ(w.statusColor(), colors::DarkRed);
}

}  // namespace

TEST(QtOperator, FileFilterOffersAllFilesUnlessRestricted)
{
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
