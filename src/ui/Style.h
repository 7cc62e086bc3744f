// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QApplication;

namespace torvan::ui {

// The program's look: Fusion with a light palette and a few accents
// (primary and danger buttons, notice and warning texts).
void applyStyle(QApplication& app);

}  // namespace torvan::ui
