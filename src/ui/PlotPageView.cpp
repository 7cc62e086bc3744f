// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PlotPageView.h"

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QRubberBand>
#include <QWheelEvent>
#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/PlotData.h"

namespace torvan::ui {

// Draws QCustomPlot traces by shortcuts and runs the operator's work on the plot: zoom, pan, undo,
// trace looks, the pointer readout and saved pictures. The library calls the overridden draw
// methods of TimeTrace and TrajectoryCurve, which stamp the line or thin out its points and fall
// back to ordinary drawing where a shortcut does not fit. PlotPageView filters the plot's events
// and turns them into new axis ranges. Its undo history holds the ranges from before a change, so
// a view has to be remembered before it is altered. viewState and restoreViewState carry looks and
// zoom across a redraw that replaces the traces.
std::vector<LegendHeading> legendHeadings(const QCPLegend* legend, const QString& caption)
{
    std::vector<LegendHeading> out;
    const QStringList words = caption.split(' ', Qt::SkipEmptyParts);
    // With no legend entry there is no text to stand over, so the result is empty and the caller
    // decides what to show instead.
    if (!legend || legend->itemCount() == 0 || words.isEmpty())
        return out;
    // An entry's text starts right of its icon, as the legend draws it.
    const QCPAbstractLegendItem* first = legend->item(0);
    const double textLeft = first->rect().left() + legend->iconSize().width() + legend->iconTextPadding();
    const QFontMetricsF metrics(first->font());
    // Right end of a legend column in pixels, measured as that many zeros. This only fits a
    // fixed-width font: at 7 pixels a character, column 21 ends 147 pixels right of textLeft.
    auto columnEnd = [&](std::size_t characters) {
        return textLeft + metrics.horizontalAdvance(QString(static_cast<int>(characters), QLatin1Char('0')));
    };
    out.push_back({words[0], textLeft, false});
    // These must stay the columns legendText pads to, or the headings drift away from their
    // numbers.
    const std::size_t ends[] = {legendcolumns::MaxEnd, legendcolumns::MinEnd};
    // The second and third word go over the maximum and the minimum, right-aligned; further words
    // of the caption are ignored.
    for (qsizetype i = 1; i < words.size() && i <= 2; ++i)
        out.push_back({words[i], columnEnd(ends[i - 1]), true});
    return out;
}

namespace {

// The legend's header line inside the plot, for a saved picture.
class LegendHeaderElement : public QCPLayoutElement {
public:
    LegendHeaderElement(QCustomPlot* plot, QString caption, QFont font)
        : QCPLayoutElement(plot), caption_(std::move(caption)), font_(std::move(font))
    {
        const int h = QFontMetrics(font_).height() + 4;
        // Equal minimum and maximum heights fix the row to one line of text. The minimum width of
        // 0 keeps the header from widening the legend's column.
        setMinimumSize(0, h);
        setMaximumSize(QWIDGETSIZE_MAX, h);
    }

protected:
    void draw(QCPPainter* painter) override
    {
        painter->setFont(font_);
        painter->setPen(Qt::black);
        const QFontMetricsF metrics(font_);
        for (const LegendHeading& h : legendHeadings(mParentPlot->legend, caption_)) {
            const double w = metrics.horizontalAdvance(h.text);
            const double x = h.alignRight ? h.x - w : h.x;
            painter->drawText(QRectF(x, mRect.top(), w + 2, mRect.height()), Qt::AlignLeft | Qt::AlignBottom, h.text);
        }
    }

private:
    QString caption_;
    QFont font_;
};

}  // namespace

// Thins a polyline in pixel coordinates by dropping a point that falls into the same pixel as the
// last one kept. With x = 10.1, 10.4, 11.2, 12.0 on one row, 10.4 goes and the rest stay. The
// first and last points are kept whatever their pixel, so the ends of the line do not move.
QVector<QPointF> dropSamePixelPoints(const QVector<QPointF>& points)
{
    if (points.size() <= 2)
        return points;
    QVector<QPointF> out;
    out.reserve(std::min<qsizetype>(points.size(), 8192));
    // floor, not a plain cast: a cast rounds towards zero and would merge pixels -1 and 0.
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

namespace {
// Device pixels per painter unit; 0 when the painter is not a plain raster one.
double rasterScale(QCPPainter* painter)
{
    // Smoothing, vector output (PDF) and scaled or rotated painters rule out pixel stamping, which
    // relies on whole device pixels.
    if (painter->testRenderHint(QPainter::Antialiasing) || painter->modes().testFlag(QCPPainter::pmVectorized) ||
        painter->worldTransform().type() > QTransform::TxTranslate || !painter->device())
        return 0;
    const double dpr = painter->device()->devicePixelRatioF();
    return dpr >= 1.0 && dpr <= 4.0 ? dpr : 0;
}
}  // namespace

// Draws a thick line as w x w copies of a one-pixel line, each shifted by whole device pixels. A
// pen of width 2 at scale 1.5 gives w = 3, so offsets -1 to 1 both ways and nine passes. On false
// nothing has been drawn and the pen is untouched, so the caller must draw the line itself; on
// true the original pen is back in place.
bool drawThickPolylineFast(QCPPainter* painter, const std::function<void()>& drawPolyline)
{
    const QPen pen = painter->pen();
    const double scale = rasterScale(painter);
    // The width in device pixels; a one-pixel pen is one device pixel wide.
    const int w = qRound(pen.widthF() * scale);
    if (scale == 0 || w <= 1 || w > 40 || pen.style() != Qt::SolidLine || pen.isCosmetic())
        return false;
    QPen thin = pen;
    thin.setWidth(1);
    // Cosmetic keeps the line one device pixel wide even where a painter unit covers several.
    thin.setCosmetic(true);
    painter->setPen(thin);
    const int first = -(w / 2);
    for (int dx = first; dx < first + w; ++dx)
        for (int dy = first; dy < first + w; ++dy) {
            // The offsets count device pixels and the painter counts its own units, hence the
            // division by the scale.
            painter->translate(dx / scale, dy / scale);
            drawPolyline();
            painter->translate(-dx / scale, -dy / scale);
        }
    painter->setPen(pen);
    return true;
}

void TimeTrace::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
        return;
    // Has to come before the fast drawing: it applies the plot's setting of no smoothing for
    // traces, and rasterScale refuses a painter that still smooths.
    applyDefaultAntialiasingHint(painter);
    if (!drawThickPolylineFast(painter, [&] { drawPolyline(painter, lines); }))
        drawPolyline(painter, lines);
}

// Reduces a polyline in pixel coordinates to fewer points within the given tolerance, keeping its
// first and last point. Same-pixel points go first, so the cone test below has fewer to look at.
QVector<QPointF> simplifyPolyline(const QVector<QPointF>& input, double tolerance)
{
    const QVector<QPointF> points = dropSamePixelPoints(input);
    const qsizetype n = points.size();
    if (n <= 2)
        return points;
    // One pass, whatever the shape: from the last point kept, the cone of directions
    // whose ray passes within t of every point since narrows point by point; a point
    // outside it, or one that falls back more than t behind the farthest point
    // (the line turns back), ends the segment at the point before. Every point left
    // out then lies within t * sqrt(2) = tolerance of the segment drawn.
    const double t = tolerance / std::sqrt(2.0);
    QVector<QPointF> out;
    out.reserve(std::min<qsizetype>(n, 8192));
    out.append(points.front());
    QPointF anchor = points.front();
    QPointF ref;
    bool open = false;  // the cone is set
    double lo = 0, hi = 0, far = 0;
    qsizetype last = 0;
    // Closes the segment at the last accepted point and starts the next one there. The current
    // point is then tested again by the loop, against the new anchor.
    auto restart = [&] {
        out.append(points[last]);
        anchor = points[last];
        open = false;
        far = 0;
    };
    for (qsizetype i = 1; i < n; ++i) {
        const QPointF p = points[i];
        // Runs at most twice for a point: after a restart the cone is closed, so the second round
        // either accepts the point as near or opens a new cone with it.
        for (;;) {
            const QPointF v = p - anchor;
            const double d = std::hypot(v.x(), v.y());
            // The line has turned back by more than t. Without this test the tip of the turn would
            // be lost, since a returning point can still lie inside the cone.
            if (open && d < far - t) {
                restart();
                continue;
            }
            // A point this close to the anchor is covered whatever the direction, and asin(t / d)
            // below needs d greater than t.
            if (d <= t) {
                far = std::max(far, d);
                break;
            }
            if (!open) {
                // Angles are measured from the first direction of the segment, not from the
                // horizontal axis, so the comparison with lo and hi does not meet the jump of
                // atan2 at 180 degrees.
                ref = v / d;
                // Half the angle under which a circle of radius t around the point is seen from
                // the anchor. With t = 0.5 and d = 5 it is asin(0.1), about 5.7 degrees; farther
                // points give narrower cones.
                const double half = std::asin(t / d);
                lo = -half;
                hi = half;
                open = true;
                far = d;
                break;
            }
            // Signed angle from ref to v, from their cross and dot products.
            const double a = std::atan2(ref.x() * v.y() - ref.y() * v.x(), ref.x() * v.x() + ref.y() * v.y());
            if (a < lo || a > hi) {
                restart();
                continue;
            }
            const double half = std::asin(t / d);
            // The cone can only shrink. If one point allows -5 to 5 degrees and the next, at 3
            // degrees, allows 1 to 5, then 1 to 5 remains.
            lo = std::max(lo, a - half);
            hi = std::min(hi, a + half);
            far = std::max(far, d);
            break;
        }
        last = i;
    }
    // The end is not added by restart, which stops at the point before the one that broke the
    // segment.
    out.append(points.back());
    return out;
}

// Chooses among three ways to draw a curve given in pixels: as it is, through the pixel mask, or
// simplified. The library's own QCPCurve::draw also ends up here, so the choice holds for both
// paths of draw.
void TrajectoryCurve::drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
        return;
    applyDefaultAntialiasingHint(painter);
    if (!decimated_ || lines.size() <= 2) {
        if (!drawThickPolylineFast(painter, [&] { drawPolyline(painter, lines); }))
            drawPolyline(painter, lines);
        return;
    }
    // More segments than the view has pixels along its edges: one pass over a
    // pixel mask is cheaper than simplifying and stroking them.
    const QRect view = mKeyAxis ? mKeyAxis->axisRect()->rect() : QRect();
    // For a view of 800 x 500 pixels the mask is tried above 5200 points. Without a key axis the
    // view is empty, the mask refuses it, and the curve is simplified instead.
    if (lines.size() > 4 * (view.width() + view.height()) && drawPolylineMask(painter, lines, view))
        return;
    const QVector<QPointF> kept = simplifyPolyline(lines);
    if (!drawThickPolylineFast(painter, [&] { drawPolyline(painter, kept); }))
        drawPolyline(painter, kept);
}

// Marks the pixels the polyline passes in a byte mask, widens the marks to the pen's width and
// paints them as one image. The widening costs the same however many points there are. False means
// nothing was drawn and the caller must draw; true can also mean that no part of the line is in
// the view.
bool drawPolylineMask(QCPPainter* painter, const QVector<QPointF>& points, const QRect& view)
{
    const QPen pen = painter->pen();
    const double scale = rasterScale(painter);
    const int w = std::max(1, qRound(pen.widthF() * scale));  // in device pixels
    if (scale == 0 || w > 40 || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern ||
        view.isEmpty() || points.isEmpty())
        return false;
    // The mask covers the view in device pixels.
    const int width = static_cast<int>(std::ceil(view.width() * scale));
    const int height = static_cast<int>(std::ceil(view.height() * scale));
    std::vector<std::uint8_t> hit(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const double left = view.left(), top = view.top();
    // Starts inverted, so the first hit sets all four sides and x2 < 0 still means no hit at the
    // end.
    int x1 = width, y1 = height, x2 = -1, y2 = -1;  // box of the pixels hit
    auto set = [&](double fx, double fy) {
        // Tested before the casts: a cast rounds -0.5 up to 0 and would mark a pixel at the edge
        // for a point outside.
        if (fx >= 0 && fy >= 0 && fx < width && fy < height) {
            const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
            hit[static_cast<std::size_t>(iy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(ix)] = 1;
            x1 = std::min(x1, ix);
            x2 = std::max(x2, ix);
            y1 = std::min(y1, iy);
            y2 = std::max(y2, iy);
        }
    };
    auto device = [&](const QPointF& p) { return QPointF((p.x() - left) * scale, (p.y() - top) * scale); };
    // One-pixel line as the raster engine draws an aliased one: along the longer
    // axis, every pixel whose centre the segment passes gets the pixel the line
    // crosses there; and each point's own pixel (the tip of a turn).
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF a = device(points[i - 1]), b = device(points[i]);
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        set(a.x(), a.y());
        // Stepping along the longer axis leaves no gaps, because the other coordinate then changes
        // by at most one pixel per step. It also makes the slope's divisor nonzero once a
        // zero-length segment is skipped.
        const bool flat = std::abs(dx) >= std::abs(dy);
        if (dx == 0 && dy == 0)
            continue;
        const double from = flat ? a.x() : a.y(), to = flat ? b.x() : b.y();
        const double lo = std::min(from, to), hi = std::max(from, to);
        const double slope = flat ? dy / dx : dx / dy;
        // Starts at the first pixel centre not below lo. From 2.7 to 5.2 the centres visited are
        // 3.5 and 4.5.
        for (double c = std::ceil(lo - 0.5) + 0.5; c < hi; c += 1.0) {
            if (flat)
                set(c, a.y() + (c - a.x()) * slope);
            else
                set(a.x() + (c - a.y()) * slope, c);
        }
    }
    set(device(points.back()).x(), device(points.back()).y());
    // The thickness as w x w one-pixel lines side by side (as drawThickPolylineFast):
    // the mask widened by w along each row, then along each column, inside the
    // box of the pixels hit.
    if (x2 < 0)
        return true;  // nothing inside the view
    const int first = -(w / 2);
    // The box grows by the same offsets as the marks and is cut at the view. For w = 3, columns 10
    // to 20 become 9 to 21.
    x1 = std::max(0, x1 + first);
    y1 = std::max(0, y1 + first);
    x2 = std::min(width - 1, x2 + first + w - 1);
    y2 = std::min(height - 1, y2 + first + w - 1);
    const int bw = x2 - x1 + 1, bh = y2 - y1 + 1;
    // Pixel (x, y) is drawn when a pixel hit lies at (x - d, y - e), d and e in first .. first + w - 1.
    std::vector<std::uint8_t> wide(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), 0);
    // Widening rows first and columns second gives the same w x w square as testing both at once,
    // with about 2w looks per pixel instead of w squared.
    for (int y = y1; y <= y2; ++y) {
        const std::uint8_t* row = hit.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint8_t* out = wide.data() + static_cast<std::size_t>(y - y1) * static_cast<std::size_t>(bw);
        for (int x = x1; x <= x2; ++x) {
            std::uint8_t on = 0;
            for (int d = first; d < first + w && !on; ++d) {
                const int sx = x - d;
                on = sx >= 0 && sx < width ? row[sx] : 0;
            }
            out[x - x1] = on;
        }
    }
    QImage image(bw, bh, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The image format holds premultiplied colours, so the pen's colour is converted once here.
    // Each covered pixel is written with it once, so a translucent pen does not darken where the
    // line crosses itself.
    const QRgb ink = qPremultiply(pen.color().rgba());
    for (int y = 0; y < bh; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bw; ++x) {
            bool on = false;
            for (int e = first; e < first + w && !on; ++e) {
                // Rows of wide count from y1, unlike those of hit, so the limit is bh and not
                // height.
                const int sy = y - e;
                on = sy >= 0 && sy < bh && wide[static_cast<std::size_t>(sy) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(x)];
            }
            if (on)
                line[x] = ink;
        }
    }
    // The image is in device pixels. This ratio and the division by scale below bring it back to
    // painter units at the place of the box.
    image.setDevicePixelRatio(scale);
    painter->drawImage(QPointF(left + x1 / scale, top + y1 / scale), image);
    return true;
}

// Converts the curve's points to pixels itself when it is a plain unselected line on linear axes,
// horizontal key and vertical value, and passes it on to drawCurveLine. Anything else goes to
// QCPCurve::draw.
void TrajectoryCurve::draw(QCPPainter* painter)
{
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    // Styles other than a plain line, and a selection, are the library's to draw.
    if (!decimated_ || !keyAxis || !valueAxis || mDataContainer->isEmpty() || mLineStyle != lsLine ||
        !mScatterStyle.isNone() || mBrush.style() != Qt::NoBrush || selected() ||
        keyAxis->scaleType() != QCPAxis::stLinear || valueAxis->scaleType() != QCPAxis::stLinear ||
        keyAxis->orientation() != Qt::Horizontal || valueAxis->orientation() != Qt::Vertical) {
        QCPCurve::draw(painter);
        return;
    }
    // The points straight into pixels (both scales are linear): the library's
    // per-point clipping costs more than the rest of the drawing. Far outside the
    // view (a deep zoom) its clipping keeps the coordinates small, so there the
    // library draws.
    const double x0 = keyAxis->coordToPixel(0), xs = keyAxis->coordToPixel(1) - x0;
    const double y0 = valueAxis->coordToPixel(0), ys = valueAxis->coordToPixel(1) - y0;
    const QRectF view = keyAxis->axisRect()->rect();
    // Four view sizes on each side are allowed. This also bounds the length of the segments
    // drawPolylineMask has to step along.
    const double minX = view.left() - 4 * view.width(), maxX = view.right() + 4 * view.width();
    const double minY = view.top() - 4 * view.height(), maxY = view.bottom() + 4 * view.height();
    QVector<QPointF> lines(mDataContainer->size());
    QPointF* out = lines.data();
    for (auto it = mDataContainer->constBegin(); it != mDataContainer->constEnd(); ++it) {
        const double x = x0 + xs * it->key, y = y0 + ys * it->value;
        if (!(x >= minX && x <= maxX && y >= minY && y <= maxY)) {  // also a value that is not a number
            QCPCurve::draw(painter);
            return;
        }
        *out++ = QPointF(x, y);
    }
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    drawCurveLine(painter, lines);
}

// Takes over the plot's input. The plot becomes the parent, which also lets PlotPage.cpp find this
// object with findChild.
PlotPageView::PlotPageView(QCustomPlot* plot) : QObject(plot), plot_(plot)
{
    setObjectName("PlotPageView");
    applyDrawingSettings(plot_);
    // The library's own dragging and zooming is switched off, as eventFilter does both and keeps
    // the undo history.
    plot_->setInteractions(QCP::Interactions());
    // Without tracking, moves arrive only while a button is held and the crosshair would not
    // follow the pointer.
    plot_->setMouseTracking(true);
    // Ctrl and Space reach eventFilter only while the plot has the keyboard focus.
    plot_->setFocusPolicy(Qt::StrongFocus);
    plot_->installEventFilter(this);
    band_ = new QRubberBand(QRubberBand::Rectangle, plot_);
    band_->hide();
    clock_.start();
    // A cancelled dialog gives an empty path, which savePicture turns down.
    askPicturePath = [this](bool pdf) {
        return QFileDialog::getSaveFileName(plot_->window(), pdf ? "Save Plot as PDF" : "Save Plot as PNG",
                                            pdf ? "plot.pdf" : "plot.png",
                                            pdf ? "PDF files (*.pdf)" : "PNG pictures (*.png)");
    };
    // A cancelled dialog gives an invalid colour, which setTraceColor ignores.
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
    // Besides being thin to look at, unsmoothed traces are what rasterScale requires, so the fast
    // drawing depends on this setting.
    plot->setNotAntialiasedElements(QCP::aePlottables | QCP::aeItems);
    plot->setNoAntialiasingOnDrag(true);
}

void PlotPageView::ensureOverlay()
{
    if (!plot_->layer("overlay")) {
        plot_->addLayer("overlay", nullptr, QCustomPlot::limAbove);
        // A buffered layer has its own paint buffer, so updateCrosshair can replot it alone while
        // the traces stay as painted.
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
    // Placed as a fraction of the axis rectangle, 1 percent in from its top left corner, so
    // zooming and panning do not move it.
    readout_->position->setType(QCPItemPosition::ptAxisRectRatio);
    readout_->position->setCoords(0.01, 0.01);
    readout_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    readout_->setBrush(QColor(255, 255, 255, 220));
    readout_->setPen(QPen(QColor(0xB0, 0xB0, 0xB0)));
    readout_->setPadding(QMargins(4, 2, 4, 2));
    readout_->setVisible(false);
}

AxisRanges PlotPageView::ranges() const { return {plot_->xAxis->range(), plot_->yAxis->range()}; }

// Stores the current ranges as an undo step; call it before changing them. Beyond UndoDepth steps
// the oldest is dropped.
void PlotPageView::remember()
{
    history_.push_back(ranges());
    while (static_cast<int>(history_.size()) > UndoDepth)
        history_.pop_front();
}

// Zooms to a box in plot pixels, drawn in any direction. A box under 3 pixels wide or high, such
// as a click without a drag, changes nothing and leaves no undo step.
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
    // The top pixel holds the larger value on a normal axis and the smaller one on a reversed
    // axis, as in the YZ plots. min and max give an ordered range for both.
    plot_->xAxis->setRange(std::min(x1, x2), std::max(x1, x2));
    plot_->yAxis->setRange(std::min(y1, y2), std::max(y1, y2));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Moves the view so that the point first pressed stays under the pointer. Undo steps are the
// caller's business, since this runs for each mouse move of one drag.
void PlotPageView::panBy(const QPoint& from, const QPoint& to, const AxisRanges& start)
{
    // Going back to the starting ranges first makes each move count from the press, so repeated
    // calls do not add up. If 50 pixels cover 5 units, dragging 50 to the right gives dx = -5, and
    // 0 to 100 becomes -5 to 95.
    plot_->xAxis->setRange(start.horizontal);
    plot_->yAxis->setRange(start.vertical);
    const double dx = plot_->xAxis->pixelToCoord(from.x()) - plot_->xAxis->pixelToCoord(to.x());
    const double dy = plot_->yAxis->pixelToCoord(from.y()) - plot_->yAxis->pixelToCoord(to.y());
    plot_->xAxis->setRange(start.horizontal.lower + dx, start.horizontal.upper + dx);
    plot_->yAxis->setRange(start.vertical.lower + dy, start.vertical.upper + dy);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Doubles both ranges about their centres: 0 to 100 becomes -50 to 150.
void PlotPageView::zoomOut()
{
    remember();
    plot_->xAxis->scaleRange(2.0);
    plot_->yAxis->scaleRange(2.0);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Returns to the last remembered ranges, or gives false when there are none. The view being left
// is not stored, so an undo cannot itself be undone.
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

// The trace whose legend entry lies at this pixel, or nullptr. The entry of a hidden trace still
// counts, as setTraceShown hides the trace and only greys its text; that is how a click can bring
// it back.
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
    // Points are drawn with the scatter style's own pen, so changing only the line's pen would
    // leave them in the old colour.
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

// Sets pen, line and points together, so one style fully replaces the one before: going from
// Points to Dashed clears the discs and brings the line back.
void PlotPageView::setTraceStyle(QCPAbstractPlottable* p, TraceStyle style)
{
    if (!p)
        return;
    QPen pen = p->pen();
    pen.setStyle(style == TraceStyle::Dashed ? Qt::DashLine : style == TraceStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
    p->setPen(pen);
    const bool points = style == TraceStyle::Points || style == TraceStyle::LineAndPoints;
    const bool line = style != TraceStyle::Points;
    // An empty scatter style draws no points. The discs take the trace's present colour.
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

// Writes the plot to a file with title and legend header added, then takes both out again. A path
// ending in .pdf in any letter case gives a PDF, any other a PNG. Returns false for an empty path
// or a failed save.
bool PlotPageView::savePicture(const QString& path)
{
    if (path.isEmpty())
        return false;
    const bool wasVisible = readout_->visible();
    crossH_->setVisible(false);
    crossV_->setVisible(false);
    readout_->setVisible(false);

    // A picture in a report must say what it shows: the test above the plot, and
    // the legend's header above the legend. They join the plot's own layout for
    // the moment of saving, so that the picture keeps the plot's size.
    const PictureText text = pictureText ? pictureText() : PictureText{};
    QCPLayoutGrid* layout = plot_->plotLayout();
    QCPTextElement* title = nullptr;
    // The pattern matches any nonempty text, so an empty title or unit leaves no blank line.
    const QString lines = QStringList{text.title, text.unit}.filter(QRegularExpression(".")).join('\n');
    if (!lines.isEmpty()) {
        layout->insertRow(0);
        // A tiny stretch factor holds the row at its minimum height and leaves the room to the
        // plot.
        layout->setRowStretchFactor(0, 0.001);
        QFont font = plot_->font();
        font.setBold(true);
        title = new QCPTextElement(plot_, lines, font);
        title->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip);
        title->setMargins(QMargins(8, 6, 8, 2));
        layout->addElement(0, 0, title);
    }
    auto* column = qobject_cast<QCPLayoutGrid*>(plot_->legend->layout());
    LegendHeaderElement* header = nullptr;
    // The header needs the legend in a grid of its own, as placeLegend sets it up. Inside the axis
    // rectangle's inset layout the cast gives nullptr and the header is left out.
    if (!text.header.isEmpty() && plot_->legend->visible() && column && column != layout) {
        column->insertRow(0);
        column->setRowStretchFactor(0, 0.001);
        header = new LegendHeaderElement(plot_, text.header, text.headerFont);
        column->addElement(0, 0, header);
    }

    const bool ok = path.endsWith(".pdf", Qt::CaseInsensitive) ? plot_->savePdf(path) : plot_->savePng(path);

    if (header) {
        // remove deletes the element and simplify drops the emptied row. Both have to follow the
        // save, and without them each picture would leave another row in the plot on screen.
        column->remove(header);
        column->simplify();
    }
    if (title) {
        layout->remove(title);
        layout->simplify();
    }
    readout_->setVisible(wasVisible);
    plot_->replot();
    return ok;
}

// Identifies a trace across redraws by the name part of its legend text. The maximum and minimum
// after it change with filter and zeroing, so the full text would not match again.
QString PlotPageView::traceKey(const QCPAbstractPlottable* p)
{
    return p ? p->name().left(static_cast<int>(legendcolumns::NameWidth)).trimmed() : QString();
}

void PlotPageView::setTraceShown(QCPAbstractPlottable* p, bool shown)
{
    if (!p)
        return;
    p->setVisible(shown);
    if (QCPPlottableLegendItem* item = plot_->legend->itemWithPlottable(p))
        item->setTextColor(shown ? QColor(Qt::black) : QColor(0xA0, 0xA0, 0xA0));
}

// Copies what a redraw would lose: looks, ranges and undo steps. An existing undo step is taken as
// the sign that the operator has changed the view.
PlotViewState PlotPageView::viewState() const
{
    PlotViewState s;
    s.zoomed = !history_.empty();
    s.ranges = ranges();
    s.history = history_;
    for (int i = 0; i < plot_->plottableCount(); ++i) {
        const QCPAbstractPlottable* p = plot_->plottable(i);
        PlotViewState::TraceLook look;
        look.pen = p->pen();
        look.visible = p->visible();
        if (const auto* g = qobject_cast<const QCPGraph*>(p)) {
            look.lineStyle = g->lineStyle();
            look.scatter = g->scatterStyle();
        } else if (const auto* c = qobject_cast<const QCPCurve*>(p)) {
            look.lineStyle = c->lineStyle();
            look.scatter = c->scatterStyle();
        }
        s.looks.emplace_back(traceKey(p), look);
    }
    return s;
}

// Puts a saved state onto freshly drawn traces, matched by traceKey; a trace without a saved look
// keeps its new one. The state should come from the same plot choice, as the ranges and the stored
// line styles mean nothing for another.
void PlotPageView::restoreViewState(const PlotViewState& s)
{
    for (int i = 0; i < plot_->plottableCount(); ++i) {
        QCPAbstractPlottable* p = plot_->plottable(i);
        const QString key = traceKey(p);
        const auto found = std::find_if(s.looks.begin(), s.looks.end(), [&](const auto& l) { return l.first == key; });
        if (found == s.looks.end())
            continue;
        const PlotViewState::TraceLook& look = found->second;
        p->setPen(look.pen);
        if (auto* g = qobject_cast<QCPGraph*>(p)) {
            g->setLineStyle(static_cast<QCPGraph::LineStyle>(look.lineStyle));
            g->setScatterStyle(look.scatter);
        } else if (auto* c = qobject_cast<QCPCurve*>(p)) {
            c->setLineStyle(static_cast<QCPCurve::LineStyle>(look.lineStyle));
            c->setScatterStyle(look.scatter);
        }
        setTraceShown(p, look.visible);
    }
    // With no zoom or pan before, the ranges just fitted to the new data stay.
    if (s.zoomed) {
        plot_->xAxis->setRange(s.ranges.horizontal);
        plot_->yAxis->setRange(s.ranges.vertical);
        history_ = s.history;
    }
    plot_->replot();
}

// Scales both axes about the pointer, which keeps its coordinates; positive steps zoom in. One
// step with the pointer at 20 turns 0 to 100 into 3 to 88, since 20 - 20 * 0.85 = 3 and 20 + 80 *
// 0.85 = 88.
void PlotPageView::zoomAbout(const QPoint& pixel, double steps)
{
    const double factor = std::pow(0.85, steps);
    plot_->xAxis->scaleRange(factor, plot_->xAxis->pixelToCoord(pixel.x()));
    plot_->yAxis->scaleRange(factor, plot_->yAxis->pixelToCoord(pixel.y()));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Text for the pointer's position. Trajectories are QCPCurve objects and fail the cast to
// QCPGraph, so for them, or where no visible trace covers the pointer's time, the pointer's own
// two coordinates are given.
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
    // A time history: the value of the trace nearest the pointer at the pointer's time.
    const QCPGraph* nearest = nullptr;
    double nearestValue = 0;
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < plot_->plottableCount(); ++i) {
        const auto* g = qobject_cast<const QCPGraph*>(plot_->plottable(i));
        if (!g || !g->visible() || g->data()->isEmpty())
            continue;
        const auto data = g->data();
        // No value is made up before a trace's first sample or after its last.
        if (x < data->constBegin()->key || x > (data->constEnd() - 1)->key)
            continue;
        // A binary search for the first sample at or after x; it relies on the container being
        // sorted by key.
        auto above = data->findBegin(x, false);
        if (above == data->constEnd())
            --above;
        double v = above->value;
        if (above != data->constBegin() && above->key > x) {
            const auto below = above - 1;
            // Linear between the two neighbours: samples (1, 10) and (2, 20) at x = 1.25 give t =
            // 0.25 and v = 12.5. The divisor is above zero because below lies before x and above
            // after it.
            const double t = (x - below->key) / (above->key - below->key);
            v = below->value + t * (above->value - below->value);
        }
        // Compared in pixels, as the pointer sees it, so the result does not depend on the axis
        // scale.
        const double distance = std::abs(g->valueAxis()->coordToPixel(v) - pos.y());
        if (distance < best) {
            best = distance;
            nearest = g;
            nearestValue = v;
        }
    }
    if (nearest)
        return QString("%1: %2    %3: %4  %5")
            .arg(hName, QString::number(x, 'f', 2), vName, QString::number(nearestValue, 'f', 2), traceKey(nearest));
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
        // A straight line item runs endlessly through its two points, so the second one only sets
        // the direction and the 1.0 is no length.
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
    // The menu does not block, so a redraw may delete the trace while it is open. The pointer then
    // becomes null; the colour action checks for that here, and the thickness and style setters
    // return on null.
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
    // Enabled by the history at the moment the menu opens.
    menu->addAction("Undo Zoom/Pan", this, [this] { undo(); })->setEnabled(!history_.empty());
    menu->addAction("Show All", this, [this] {
        // Stored first, so that Undo leads back from the full view to the zoomed one.
        remember();
        plot_->rescaleAxes();
        plot_->replot(QCustomPlot::rpQueuedReplot);
    });
    menu->popup(globalPos);
}

// The state machine of the mouse. A press sets drag_, moves act on it and the left button's
// release ends it. Returning true keeps the event from the plot's own handlers; false lets it
// through.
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
        // What a plain press means stays open until the pointer moves or the button comes up, so
        // only its start is noted here.
        if (e->button() == Qt::LeftButton && !ctrl && !shift) {
            // A legend entry clicked, or the start of a drag that pans.
            pressPos_ = pos;
            pressRanges_ = ranges();
            pressedEntry_ = legendPlottableAt(pos);
            drag_ = Drag::PlainPress;
            return true;
        }
        if (e->button() == Qt::LeftButton && ctrl) {
            pressPos_ = pos;
            pressRanges_ = ranges();
            if (shift) {
                drag_ = Drag::Pan;
                // A pan stores its undo step once at the press. For a zoom box zoomTo does it, and
                // only when the box is large enough.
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
        if (drag_ == Drag::PlainPress) {
            const bool moved = (pos - pressPos_).manhattanLength() > QApplication::startDragDistance();
            // A press on a legend entry, or outside the axis rectangle, does not turn into a pan
            // however far the pointer goes; its moves are swallowed.
            if (!moved || pressedEntry_ || !plot_->axisRect()->rect().contains(pressPos_))
                return true;
            // The ranges are still those of the press, so a plain drag also makes a single undo
            // step.
            remember();
            drag_ = Drag::Pan;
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
        // Another button released during a drag is swallowed and the drag goes on; without a drag
        // the event passes through.
        if (drag_ == Drag::None || e->button() != Qt::LeftButton)
            return drag_ != Drag::None;
        const Drag was = drag_;
        drag_ = Drag::None;
        if (was == Drag::PlainPress) {
            QCPAbstractPlottable* entry = pressedEntry_;
            pressedEntry_ = nullptr;
            // Counts as a click only if the button comes up over the same entry, so sliding off it
            // cancels.
            if (entry && legendPlottableAt(e->position().toPoint()) == entry) {
                setTraceShown(entry, !entry->visible());
                plot_->replot(QCustomPlot::rpQueuedReplot);
            }
            return true;
        }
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
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        const QPoint pos = e->position().toPoint();
        if (!plot_->axisRect()->rect().contains(pos) || e->angleDelta().y() == 0)
            return false;
        const qint64 now = clock_.elapsed();
        // Wheel turns no more than 600 ms apart share one undo step. Turns at 0, 300 and 800 ms
        // make one; a further turn at 1500 ms starts a second. A negative time means the wheel has
        // not been used yet.
        if (lastWheelMs_ < 0 || now - lastWheelMs_ > 600)
            remember();
        lastWheelMs_ = now;
        // Qt reports 120 for one notch of a common wheel, so a notch is one step and finer devices
        // give fractions.
        zoomAbout(pos, e->angleDelta().y() / 120.0);
        return true;
    }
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
