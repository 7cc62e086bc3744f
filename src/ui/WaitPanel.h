// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The "PLEASE WAIT" panel shown while the instrument processes an uploaded file.

#include <QFrame>

namespace torvan::ui {

class WaitPanel : public QFrame {
    Q_OBJECT
public:
    explicit WaitPanel(QWidget* parent);
    // Shows the panel over its parent and draws it at once (the caller then blocks).
    void showNow();
};

}  // namespace torvan::ui
