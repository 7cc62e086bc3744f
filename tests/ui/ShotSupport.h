// SPDX-License-Identifier: GPL-3.0-or-later
// What the documentation picture programs share: letting the window paint for a
// while, saving the screen area the window covers (so that panels and
// dialogues standing over it are in the picture too), and an operator that
// answers by itself.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QThread>
#include <QWidget>
#include <functional>
#include <iostream>

#include "common/Operator.h"
#include "ui/MainWindow.h"

namespace torvan::shots {

inline void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

inline void saveScreen(const QWidget& window, const QString& path)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0, 0, 0, window.frameGeometry().right() + 1, window.frameGeometry().bottom() + 1)
            .save(path);
}

// Answers every question with its default and prints what it was asked; the
// status texts go to the window's status box, and waits keep the window painting.
class AutoOperator : public Operator {
public:
    explicit AutoOperator(ui::MainWindow& w) : w_(w) {}
    void message(std::string_view title, std::string_view text) override
    {
        std::cerr << "[" << title << "] " << text << "\n";
        if (onMessage)
            onMessage(title, text);
    }
    bool confirm(std::string_view title, std::string_view text) override
    {
        std::cerr << "[" << title << "? yes] " << text << "\n";
        return true;
    }
    int twoButtons(std::string_view title, std::string_view, std::string_view, std::string_view, int d) override
    {
        std::cerr << "[" << title << "? " << d << "]\n";
        return d;
    }
    std::optional<std::string> prompt(std::string_view, std::string_view, std::size_t) override { return std::nullopt; }
    std::optional<std::string> selectFile(const FileDialogRequest&) override { return std::nullopt; }
    void progressOpen(std::string_view, std::string_view) override {}
    void progressUpdate(int) override {}
    void progressClose() override {}
    void statusText(std::string_view text, Rgb color) override
    {
        w_.setStatus(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), color);
    }
    void processEvents() override { QApplication::processEvents(); }
    void wait(int milliseconds) override { pump(milliseconds); }

    // Called with each message after it is printed (a program may picture it).
    std::function<void(std::string_view title, std::string_view text)> onMessage;

private:
    ui::MainWindow& w_;
};

}  // namespace torvan::shots
