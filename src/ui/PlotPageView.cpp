// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PlotPageView.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <cmath>

namespace torvan::ui {

QVector<QPointF> dropSamePixelPoints(const QVector<QPointF>& points)
{
    if (points.size() <= 2)
        return points;
    QVector<QPointF> out;
    out.reserve(std::min<qsizetype>(points.size(), 8192));
    auto pixel = [](const QPointF& p) { return QPoint(int(std::floor(p.x())), int(std::floor(p.y()))); };
    out.append(points.front());
    QPoint last = pixel(points.front());
    const qsizetype n = points.size();
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const QPoint here = pixel(points[i]);
        if (here != last) {
            out.append(points[i]);
            last = here;
        }
    }
    out.append(points.back());
    return out;
}

bool drawThickPolylineFast(QCPPainter* painter, const std::function<void()>& drawPolyline)
{
    const QPen pen = painter->pen();
    const int w = qRound(pen.widthF());
    if (w <= 1 || w > 10 || pen.style() != Qt::SolidLine || pen.isCosmetic() ||
        painter->testRenderHint(QPainter::Antialiasing) || painter->modes().testFlag(QCPPainter::pmVectorized))
        return false;
    QPen thin = pen;
    thin.setWidth(1);
    thin.setCosmetic(true);
    painter->setPen(thin);
    const int first = -(w / 2);
    for (int dx = first; dx < first + w; ++dx)
        for (int dy = first; dy < first + w; ++dy) {
            painter->translate(dx, dy);
            drawPolyline();
            painter->translate(-dx, -dy);
        }
    painter->setPen(pen);
    return true;
}

void TimeTrace::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
        return;
    applyDefaultAntialiasingHint(painter);
    if (!drawThickPolylineFast(painter, [&] { drawPolyline(painter, lines); }))
        drawPolyline(painter, lines);
}

QVector<QPointF> simplifyPolyline(const QVector<QPointF>& input, double tolerance)
{
    const QVector<QPointF> points = dropSamePixelPoints(input);
    const qsizetype n = points.size();
    if (n <= 2)
        return points;
    std::vector<char> keep(static_cast<std::size_t>(n), 0);
    keep.front() = keep.back() = 1;
    const double tol2 = tolerance * tolerance;
    std::vector<std::pair<qsizetype, qsizetype>> stack{{0, n - 1}};
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        if (last - first < 2)
            continue;
        const QPointF a = points[first];
        const QPointF d = points[last] - a;
        const double len2 = d.x() * d.x() + d.y() * d.y();
        double worst = -1;
        qsizetype worstAt = first;
        for (qsizetype i = first + 1; i < last; ++i) {
            const QPointF v = points[i] - a;
            double dist2;
            if (len2 == 0) {
                dist2 = v.x() * v.x() + v.y() * v.y();
            } else {
                // Distance to the segment, not the infinite line, so that a line
                // that turns back on itself keeps its turning point.
                const double t = std::clamp((v.x() * d.x() + v.y() * d.y()) / len2, 0.0, 1.0);
                const double ex = v.x() - t * d.x(), ey = v.y() - t * d.y();
                dist2 = ex * ex + ey * ey;
            }
            if (dist2 > worst) {
                worst = dist2;
                worstAt = i;
            }
        }
        if (worst > tol2) {
            keep[static_cast<std::size_t>(worstAt)] = 1;
            stack.push_back({first, worstAt});
            stack.push_back({worstAt, last});
        }
    }
    QVector<QPointF> out;
    for (qsizetype i = 0; i < n; ++i)
        if (keep[static_cast<std::size_t>(i)])
            out.append(points[i]);
    return out;
}

void TrajectoryCurve::drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
        return;
    applyDefaultAntialiasingHint(painter);
    const QVector<QPointF> kept = decimated_ && lines.size() > 2 ? simplifyPolyline(lines) : lines;
    if (!drawThickPolylineFast(painter, [&] { drawPolyline(painter, kept); }))
        drawPolyline(painter, kept);
}

PlotPageView::PlotPageView(QCustomPlot* plot) : QObject(plot), plot_(plot)
{
    setObjectName("PlotPageView");
    applyDrawingSettings(plot_);
    plot_->setInteractions(QCP::Interactions());
    plot_->setMouseTracking(true);
    plot_->setFocusPolicy(Qt::StrongFocus);
    plot_->installEventFilter(this);
    band_ = new QRubberBand(QRubberBand::Rectangle, plot_);
    band_->hide();
    askPicturePath = [this](bool pdf) {
        return QFileDialog::getSaveFileName(plot_->window(), pdf ? "Save Plot as PDF" : "Save Plot as PNG",
                                            pdf ? "plot.pdf" : "plot.png",
                                            pdf ? "PDF files (*.pdf)" : "PNG pictures (*.png)");
    };
    askColor = [this](const QColor& current) {
        return QColorDialog::getColor(current, plot_->window(), "Trace Color");
    };
    ensureOverlay();
}

void PlotPageView::applyDrawingSettings(QCustomPlot* plot)
{
    // Thin, unsmoothed lines as the instrument's engineers read them; smoothing
    // would cost more than the data.
    plot->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    plot->setNotAntialiasedElements(QCP::aePlottables | QCP::aeItems);
    plot->setNoAntialiasingOnDrag(true);
}

void PlotPageView::ensureOverlay()
{
    if (!plot_->layer("overlay")) {
        plot_->addLayer("overlay", nullptr, QCustomPlot::limAbove);
        plot_->layer("overlay")->setMode(QCPLayer::lmBuffered);
    }
    const QPen pen(QColor(0x40, 0x40, 0x40), 1, Qt::DotLine);
    crossH_ = new QCPItemStraightLine(plot_);
    crossV_ = new QCPItemStraightLine(plot_);
    for (QCPItemStraightLine* l : {crossH_, crossV_}) {
        l->setLayer("overlay");
        l->setPen(pen);
        l->setSelectable(false);
        l->setVisible(false);
    }
    readout_ = new QCPItemText(plot_);
    readout_->setLayer("overlay");
    readout_->setSelectable(false);
    readout_->position->setType(QCPItemPosition::ptAxisRectRatio);
    readout_->position->setCoords(0.01, 0.01);
    readout_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    readout_->setBrush(QColor(255, 255, 255, 220));
    readout_->setPen(QPen(QColor(0xB0, 0xB0, 0xB0)));
    readout_->setPadding(QMargins(4, 2, 4, 2));
    readout_->setVisible(false);
}

AxisRanges PlotPageView::ranges() const { return {plot_->xAxis->range(), plot_->yAxis->range()}; }

void PlotPageView::remember()
{
    history_.push_back(ranges());
    while (static_cast<int>(history_.size()) > UndoDepth)
        history_.pop_front();
}

void PlotPageView::zoomTo(const QRect& px)
{
    const QRect r = px.normalized();
    if (r.width() < 3 || r.height() < 3)
        return;
    remember();
    const double x1 = plot_->xAxis->pixelToCoord(r.left());
    const double x2 = plot_->xAxis->pixelToCoord(r.right());
    const double y1 = plot_->yAxis->pixelToCoord(r.top());
    const double y2 = plot_->yAxis->pixelToCoord(r.bottom());
    plot_->xAxis->setRange(std::min(x1, x2), std::max(x1, x2));
    plot_->yAxis->setRange(std::min(y1, y2), std::max(y1, y2));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotPageView::panBy(const QPoint& from, const QPoint& to, const AxisRanges& start)
{
    plot_->xAxis->setRange(start.horizontal);
    plot_->yAxis->setRange(start.vertical);
    const double dx = plot_->xAxis->pixelToCoord(from.x()) - plot_->xAxis->pixelToCoord(to.x());
    const double dy = plot_->yAxis->pixelToCoord(from.y()) - plot_->yAxis->pixelToCoord(to.y());
    plot_->xAxis->setRange(start.horizontal.lower + dx, start.horizontal.upper + dx);
    plot_->yAxis->setRange(start.vertical.lower + dy, start.vertical.upper + dy);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotPageView::zoomOut()
{
    remember();
    plot_->xAxis->scaleRange(2.0);
    plot_->yAxis->scaleRange(2.0);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool PlotPageView::undo()
{
    if (history_.empty())
        return false;
    const AxisRanges r = history_.back();
    history_.pop_back();
    plot_->xAxis->setRange(r.horizontal);
    plot_->yAxis->setRange(r.vertical);
    plot_->replot(QCustomPlot::rpQueuedReplot);
    return true;
}

QCPAbstractPlottable* PlotPageView::legendPlottableAt(const QPoint& pos) const
{
    QCPLegend* legend = plot_->legend;
    if (!legend || !legend->visible())
        return nullptr;
    for (int i = 0; i < legend->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
        if (item && item->realVisibility() && item->rect().contains(pos))
            return item->plottable();
    }
    return nullptr;
}

void PlotPageView::setTraceColor(QCPAbstractPlottable* p, const QColor& color)
{
    if (!p || !color.isValid())
        return;
    QPen pen = p->pen();
    pen.setColor(color);
    p->setPen(pen);
    if (auto* g = qobject_cast<QCPGraph*>(p)) {
        QCPScatterStyle s = g->scatterStyle();
        s.setPen(pen);
        g->setScatterStyle(s);
    } else if (auto* c = qobject_cast<QCPCurve*>(p)) {
        QCPScatterStyle s = c->scatterStyle();
        s.setPen(pen);
        c->setScatterStyle(s);
    }
}

void PlotPageView::setTraceThickness(QCPAbstractPlottable* p, int pixels)
{
    if (!p)
        return;
    QPen pen = p->pen();
    pen.setWidth(std::clamp(pixels, 1, 10));
    p->setPen(pen);
}

void PlotPageView::setTraceStyle(QCPAbstractPlottable* p, TraceStyle style)
{
    if (!p)
        return;
    QPen pen = p->pen();
    pen.setStyle(style == TraceStyle::Dashed ? Qt::DashLine : style == TraceStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
    p->setPen(pen);
    const bool points = style == TraceStyle::Points || style == TraceStyle::LineAndPoints;
    const bool line = style != TraceStyle::Points;
    const QCPScatterStyle scatter =
        points ? QCPScatterStyle(QCPScatterStyle::ssDisc, pen.color(), pen.color(), 4) : QCPScatterStyle();
    if (auto* g = qobject_cast<QCPGraph*>(p)) {
        g->setLineStyle(line ? QCPGraph::lsLine : QCPGraph::lsNone);
        g->setScatterStyle(scatter);
    } else if (auto* c = qobject_cast<QCPCurve*>(p)) {
        c->setLineStyle(line ? QCPCurve::lsLine : QCPCurve::lsNone);
        c->setScatterStyle(scatter);
    }
}

bool PlotPageView::savePicture(const QString& path)
{
    if (path.isEmpty())
        return false;
    const bool wasVisible = readout_->visible();
    crossH_->setVisible(false);
    crossV_->setVisible(false);
    readout_->setVisible(false);
    const bool ok = path.endsWith(".pdf", Qt::CaseInsensitive) ? plot_->savePdf(path) : plot_->savePng(path);
    readout_->setVisible(wasVisible);
    plot_->replot();
    return ok;
}

QString PlotPageView::readoutAt(const QPoint& pos) const
{
    const double x = plot_->xAxis->pixelToCoord(pos.x());
    const double y = plot_->yAxis->pixelToCoord(pos.y());
    QString hName = plot_->xAxis->label();
    QString vName = plot_->yAxis->label();
    if (hName.isEmpty())
        hName = "X";
    if (vName.isEmpty())
        vName = "Value";
    return QString("%1: %2    %3: %4").arg(hName, QString::number(x, 'f', 2), vName, QString::number(y, 'f', 2));
}

QString PlotPageView::readout() const { return readout_->visible() ? readout_->text() : QString(); }

void PlotPageView::updateCrosshair(const QPoint& pos)
{
    const bool inside = plot_->axisRect()->rect().contains(pos);
    crossH_->setVisible(inside);
    crossV_->setVisible(inside);
    readout_->setVisible(inside);
    if (inside) {
        const double x = plot_->xAxis->pixelToCoord(pos.x());
        const double y = plot_->yAxis->pixelToCoord(pos.y());
        crossH_->point1->setCoords(x, y);
        crossH_->point2->setCoords(x + 1.0, y);
        crossV_->point1->setCoords(x, y);
        crossV_->point2->setCoords(x, y + 1.0);
        readout_->setText(readoutAt(pos));
    }
    // Only the overlay is drawn again, not the traces.
    if (QCPLayer* overlay = plot_->layer("overlay"))
        overlay->replot();
}

void PlotPageView::showLegendMenu(QCPAbstractPlottable* p, const QPoint& globalPos)
{
    auto* menu = new QMenu(plot_);
    menu->setObjectName("LegendMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QCPAbstractPlottable> target(p);
    menu->addAction("Color...", this, [this, target] {
        if (target)
            setTraceColor(target, askColor(target->pen().color()));
        plot_->replot(QCustomPlot::rpQueuedReplot);
    });
    QMenu* thickness = menu->addMenu("Line Thickness");
    for (int w = 1; w <= 5; ++w) {
        QAction* a = thickness->addAction(QString::number(w), this, [this, target, w] {
            setTraceThickness(target, w);
            plot_->replot(QCustomPlot::rpQueuedReplot);
        });
        a->setCheckable(true);
        a->setChecked(p->pen().width() == w);
    }
    QMenu* style = menu->addMenu("Plot Style");
    const std::pair<const char*, TraceStyle> styles[] = {{"Solid Line", TraceStyle::Line},
                                                         {"Dashed Line", TraceStyle::Dashed},
                                                         {"Dotted Line", TraceStyle::Dotted},
                                                         {"Points", TraceStyle::Points},
                                                         {"Line and Points", TraceStyle::LineAndPoints}};
    for (const auto& [name, s] : styles) {
        const TraceStyle chosen = s;
        style->addAction(name, this, [this, target, chosen] {
            setTraceStyle(target, chosen);
            plot_->replot(QCustomPlot::rpQueuedReplot);
        });
    }
    menu->popup(globalPos);
}

void PlotPageView::showPlotMenu(const QPoint& globalPos)
{
    auto* menu = new QMenu(plot_);
    menu->setObjectName("PlotMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction("Save Picture as PNG...", this, [this] { savePicture(askPicturePath(false)); });
    menu->addAction("Save Picture as PDF...", this, [this] { savePicture(askPicturePath(true)); });
    menu->addSeparator();
    menu->addAction("Undo Zoom/Pan", this, [this] { undo(); })->setEnabled(!history_.empty());
    menu->addAction("Show All", this, [this] {
        remember();
        plot_->rescaleAxes();
        plot_->replot(QCustomPlot::rpQueuedReplot);
    });
    menu->popup(globalPos);
}

bool PlotPageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != plot_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        plot_->setFocus(Qt::MouseFocusReason);
        if (e->button() == Qt::LeftButton && ctrl) {
            pressPos_ = pos;
            pressRanges_ = ranges();
            if (shift) {
                drag_ = Drag::Pan;
                remember();
            } else {
                drag_ = Drag::Zoom;
                band_->setGeometry(QRect(pos, QSize()));
                band_->show();
            }
            return true;
        }
        if (e->button() == Qt::RightButton) {
            if (ctrl) {
                zoomOut();
            } else if (QCPAbstractPlottable* p = legendPlottableAt(pos)) {
                showLegendMenu(p, e->globalPosition().toPoint());
            } else {
                showPlotMenu(e->globalPosition().toPoint());
            }
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        if (drag_ == Drag::Zoom) {
            band_->setGeometry(QRect(pressPos_, pos).normalized());
            return true;
        }
        if (drag_ == Drag::Pan) {
            panBy(pressPos_, pos, pressRanges_);
            return true;
        }
        updateCrosshair(pos);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (drag_ == Drag::None || e->button() != Qt::LeftButton)
            return drag_ != Drag::None;
        const Drag was = drag_;
        drag_ = Drag::None;
        if (was == Drag::Zoom) {
            band_->hide();
            zoomTo(QRect(pressPos_, e->position().toPoint()));
        } else {
            panBy(pressPos_, e->position().toPoint(), pressRanges_);
        }
        return true;
    }
    case QEvent::Leave:
        crossH_->setVisible(false);
        crossV_->setVisible(false);
        readout_->setVisible(false);
        if (QCPLayer* overlay = plot_->layer("overlay"))
            overlay->replot();
        return false;
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Space && (e->modifiers() & Qt::ControlModifier)) {
            undo();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

}  // namespace torvan::ui
