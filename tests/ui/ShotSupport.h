// SPDX-License-Identifier: GPL-3.0-or-later
// What the documentation picture programs share: letting the window paint for a
// while, and saving the screen area the window covers (so that panels and
// dialogues standing over it are in the picture too).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QThread>
#include <QWidget>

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

}  // namespace torvan::shots
