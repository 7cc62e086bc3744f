// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Graph.h"

#include <QFontDatabase>
#include <qcustomplot.h>

namespace torvan::ui {

Graph::Graph(const QString& label, QWidget* parent) : Captioned(label, CaptionAt::Above, parent)
{
    // The header is laid out in columns, so it needs a fixed-width font.
    caption_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    plot_ = new QCustomPlot(this);
    plot_->setMinimumSize(320, 240);
    plot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addField(plot_, 1);
}

void Graph::setAxisNames(const QString& horizontal, const QString& vertical)
{
    plot_->xAxis->setLabel(horizontal);
    plot_->yAxis->setLabel(vertical);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString Graph::horizontalAxisName() const { return plot_->xAxis->label(); }
QString Graph::verticalAxisName() const { return plot_->yAxis->label(); }

}  // namespace torvan::ui
