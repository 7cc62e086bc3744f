// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the Plot page's graph does with the mouse and keyboard: zoom to a box
// (Ctrl + left drag), pan (Ctrl + Shift + left drag), undo of the last 25 zoom
// and pan operations (Ctrl + Space), zoom out (Ctrl + right click), a menu on a
// legend entry for the trace's colour, thickness and style, a menu on the plot
// to save the picture, and a crosshair with the coordinates under the mouse.
// Where those gestures leave a gesture free: the wheel zooms about the pointer,
// a plain drag pans, a click on a legend entry hides or shows its trace, and the
// crosshair reads the value of the nearest trace at the pointer's time.
// Trajectory curves skip points that fall on the pixel already drawn.

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QVector>
#include <QElapsedTimer>
#include <deque>
#include <functional>
#include <vector>
#include <qcustomplot.h>

class QRubberBand;

namespace torvan::ui {

// Keeps the first point, every point that leaves the pixel of the last point
// kept, and the last point: the same picture with far fewer segments when
// thousands of points share a pixel.
QVector<QPointF> dropSamePixelPoints(const QVector<QPointF>& points);
// Then keeps only the points where the line bends by more than `tolerance`
// pixels, in one pass (cone of directions from the last point kept): every point
// left out lies within `tolerance` of the line drawn.
QVector<QPointF> simplifyPolyline(const QVector<QPointF>& points, double tolerance = 0.5);

// Draws a solid line of width w (w x ratio device pixels on a high-density
// screen) as that many one-device-pixel lines side by side, in both directions:
// on a raster the same stroke as the wide pen, without the cost of stroking the
// zigzag of an envelope. Antialiased, vector (PDF) and patterned lines take the
// wide pen. false when the caller should draw as usual.
bool drawThickPolylineFast(QCPPainter* painter, const std::function<void()>& drawPolyline);

// Draws the polyline with the painter's solid, aliased pen as a mask of the
// view's device pixels: the pixels a one-pixel line passes through, widened as
// drawThickPolylineFast widens it, painted in one image. false (nothing drawn)
// for a pen, painter or device the mask does not match.
bool drawPolylineMask(QCPPainter* painter, const QVector<QPointF>& points, const QRect& view);

// A time history; QCustomPlot's adaptive sampling keeps the minimum and maximum
// of each pixel column once there are more points than pixels.
class TimeTrace : public QCPGraph {
    Q_OBJECT
public:
    TimeTrace(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

// A curve (points in sample order) drawn through simplifyPolyline; with a plain
// line and the view around the data, the points go to pixels in one loop.
class TrajectoryCurve : public QCPCurve {
    Q_OBJECT
public:
    TrajectoryCurve(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPCurve(keyAxis, valueAxis) {}
    void setDecimated(bool on) { decimated_ = on; }
    bool decimated() const { return decimated_; }

protected:
    void draw(QCPPainter* painter) override;
    void drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    bool decimated_ = true;
};

struct AxisRanges {
    QCPRange horizontal;
    QCPRange vertical;
};

// A heading of the legend's header line and where it stands in the plot's pixels.
struct LegendHeading {
    QString text;
    double x = 0;            // left edge, or right edge when alignRight
    bool alignRight = false;
};
// The words of the header (`caption`, "Channel ... Max ... Min") over the legend's
// columns: the first over the names, the others right-aligned over the ends of the
// maximum and minimum columns of the entries. Empty while the legend has no entry.
std::vector<LegendHeading> legendHeadings(const QCPLegend* legend, const QString& caption);

// What a saved picture carries besides the plot itself.
struct PictureText {
    QString title;   // the test's identity: type, serial, comment, date, file
    QString unit;    // the values' unit, as a line of its own
    QString header;  // the legend's header line ("" when the plot shows none)
    QFont headerFont;
};

// The operator's view of one plot, kept when the same plot is drawn again with
// another filter class or zeroing: the ranges and their undo history (when the
// operator had zoomed or panned) and each trace's look, by trace name.
struct PlotViewState {
    struct TraceLook {
        QPen pen;
        int lineStyle = 1;  // QCPGraph / QCPCurve line style
        QCPScatterStyle scatter;
        bool visible = true;
    };
    bool zoomed = false;
    AxisRanges ranges;
    std::deque<AxisRanges> history;
    std::vector<std::pair<QString, TraceLook>> looks;
};

class PlotPageView : public QObject {
    Q_OBJECT
public:
    static constexpr int UndoDepth = 25;

    explicit PlotPageView(QCustomPlot* plot);
    QCustomPlot* plot() const { return plot_; }

    // The graph's drawing settings (decimation, fast polylines).
    static void applyDrawingSettings(QCustomPlot* plot);

    // Operations, also reachable from the mouse and keyboard.
    void zoomTo(const QRect& pixels);
    void panBy(const QPoint& fromPixel, const QPoint& toPixel, const AxisRanges& start);
    void zoomOut();
    bool undo();
    void forgetHistory() { history_.clear(); }
    int historySize() const { return static_cast<int>(history_.size()); }
    AxisRanges ranges() const;

    // The legend entry under a point of the plot (nullptr: none).
    QCPAbstractPlottable* legendPlottableAt(const QPoint& pos) const;
    // Trace attributes the legend menu changes.
    static void setTraceColor(QCPAbstractPlottable* p, const QColor& color);
    static void setTraceThickness(QCPAbstractPlottable* p, int pixels);
    enum class TraceStyle { Line, Dashed, Dotted, Points, LineAndPoints };
    static void setTraceStyle(QCPAbstractPlottable* p, TraceStyle style);

    // Saves the picture; the format follows the name (".pdf" or else PNG). The
    // picture has the plot's size and carries the title and unit lines and the
    // legend's header (pictureText) above the plot and the legend.
    bool savePicture(const QString& path);
    std::function<PictureText()> pictureText;
    // The unit of the values plotted now ("mm"; set with each plot).
    QString valueUnit = "mm";

    // The view and looks before a re-plot, put back after it.
    PlotViewState viewState() const;
    void restoreViewState(const PlotViewState& state);
    // The name a trace is known by: its legend name without the numbers.
    static QString traceKey(const QCPAbstractPlottable* p);
    // Hides or shows a trace; its legend entry is greyed while hidden.
    void setTraceShown(QCPAbstractPlottable* p, bool shown);
    // The wheel's zoom about a pixel: `steps` notches (positive zooms in).
    void zoomAbout(const QPoint& pixel, double steps);
    // The crosshair readout text for a point of the plot.
    QString readoutAt(const QPoint& pos) const;
    QString readout() const;
    void updateCrosshair(const QPoint& pos);

    // The file dialog of "Save Picture" (replaced in tests); "" = cancelled.
    std::function<QString(bool pdf)> askPicturePath;
    // The colour dialog of the legend menu (replaced in tests).
    std::function<QColor(const QColor& current)> askColor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remember();
    void showLegendMenu(QCPAbstractPlottable* p, const QPoint& globalPos);
    void showPlotMenu(const QPoint& globalPos);
    void ensureOverlay();

    QCustomPlot* plot_;
    std::deque<AxisRanges> history_;
    QRubberBand* band_ = nullptr;
    QPoint pressPos_;
    AxisRanges pressRanges_;
    // PlainPress: a left press without keys, a pan once it moves, a legend click
    // when it does not.
    enum class Drag { None, Zoom, Pan, PlainPress } drag_ = Drag::None;
    QCPAbstractPlottable* pressedEntry_ = nullptr;
    // One turn of the wheel is one operation to undo, however many notches it has.
    QElapsedTimer clock_;
    qint64 lastWheelMs_ = -1;
    QCPItemStraightLine* crossH_ = nullptr;
    QCPItemStraightLine* crossV_ = nullptr;
    QCPItemText* readout_ = nullptr;
};

}  // namespace torvan::ui
