// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "ui/Controls.h"

namespace torvan::ui {

// "Dummy Cable Disconnect": shown, not modal, when the instrument has just been
// armed, to remind the operator to disconnect before unplugging the dummy.
class CablePanel : public QDialog {
    Q_OBJECT
public:
    explicit CablePanel(QWidget* parent);
    QWidget* control(CableCtl c) const;

signals:
    void disconnectNow();
    void stayConnected();

protected:
    void reject() override;  // Escape or the window's close box: stay connected

private:
    QWidget* text_;
    QWidget* disc_;
    QWidget* stay_;
};

}  // namespace torvan::ui
