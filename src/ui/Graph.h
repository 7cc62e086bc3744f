// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/Widgets.h"

class QCustomPlot;

namespace torvan::ui {

// A graph control: a QCustomPlot with the control's label as a header line
// (the plot page uses it as the legend's column header).
class Graph : public Captioned {
    Q_OBJECT
public:
    explicit Graph(const QString& label, QWidget* parent = nullptr);
    QCustomPlot* plot() const { return plot_; }
    // Axis names: horizontal (bottom) and vertical (left).
    void setAxisNames(const QString& horizontal, const QString& vertical);
    QString horizontalAxisName() const;
    QString verticalAxisName() const;

private:
    QCustomPlot* plot_;
};

}  // namespace torvan::ui
