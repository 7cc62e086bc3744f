// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WaitPanel.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace torvan::ui {

// Builds a frameless, application-modal window of three centred lines, the first largest and the
// last red, which showNow() sizes, centres over its parent and forces onto the screen before
// returning.
WaitPanel::WaitPanel(QWidget* parent) : QFrame(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("LoaderWaitMSG");
    setWindowModality(Qt::ApplicationModal);
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(28, 20, 28, 20);
    box->setSpacing(12);
    const char* texts[] = {"PLEASE WAIT", "Torvan is processing new cal file",
                           "DO NOT TURN OFF THE TORVAN UNTIL PROCESSING IS COMPLETE"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(texts[i], this);
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setBold(i != 1);
        f.setPointSizeF(f.pointSizeF() * (i == 0 ? 1.6 : 1.1));
        label->setFont(f);
        if (i == 2)
            label->setStyleSheet("color: #a00000;");
        box->addWidget(label);
    }
}

void WaitPanel::showNow()
{
    // Sizing comes first because the centring uses rect(). The panel is a top-level window despite
    // its parent, so move() takes screen coordinates: a parent centre of (500, 400) and a 300 x
    // 120 panel give (351, 341).
    adjustSize();
    if (QWidget* p = parentWidget()) {
        const QPoint centre = p->mapToGlobal(p->rect().center());
        move(centre - rect().center());
    }
    show();
    // Drawn now: the upload blocks the event loop until the instrument answers.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace torvan::ui
