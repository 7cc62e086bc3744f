// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ReportPdf.h"

#include <QtCore/QSaveFile>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPdfWriter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "session/SummaryText.h"

namespace torvan {

using namespace session;

namespace {

// Lays a data set summary out on a single A4 page and writes it as a PDF, or returns a reason when
// there is no summary or the file fails. Control runs from writeReportPdf, which opens the file
// and the painter, to drawPage, which walks down the page with a running y and calls drawTable,
// drawWrapped and drawPlot. The table and wrapped text return the height they used, so the two
// plots must come last: they divide what remains. Positions are in device pixels, converted from
// millimetres, so the writer's resolution has to match the constant here.
constexpr int Dpi = 300;
constexpr double PageWidthMm = 210.0;
constexpr double PageHeightMm = 297.0;
constexpr double MarginMm = 14.0;

// Millimetres to device pixels through 25.4 mm per inch: 14 mm becomes 14 * 300 / 25.4, about 165
// pixels. Pen widths pass through here too, so line weights keep their printed size if Dpi
// changes.
double mm(double v) { return v * Dpi / 25.4; }

// Unpacks a colour held as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor qcolor(Rgb c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The size is in points, so its pixel height depends on the device: 9 points are 37.5 pixels at
// 300 dpi. The style hint lets Qt fall back to another sans serif face where the named family is
// not installed.
QFont font(double points, bool bold = false)
{
    QFont f("DejaVu Sans");
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Borrows its samples: the vector behind values must outlive the drawing. drawPage points it into
// the summary it was handed, which stays unchanged until the page is done.
struct Trace {
    QString name;
    QColor color;
    const std::vector<float>* values;
};

// A step of 1, 2 or 5 times a power of ten giving about `wanted` intervals.
double niceStep(double span, int wanted)
{
    // Written as a negated comparison so that a NaN span also takes this exit; the logarithm below
    // needs a positive number.
    if (!(span > 0.0))
        return 1.0;
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    // The cut points round the leading factor to a near neighbour. A span of 150 with 8 wanted
    // gives raw 18.75, power 10 and factor 1.875, so the step is 20 and the span holds 7.5
    // intervals.
    return (f < 1.5 ? 1.0 : f < 3.5 ? 2.0 : f < 7.5 ? 5.0 : 10.0) * power;
}

// A time plot of the traces in `area`: frame, grid, ticks, axis names and a
// legend. Traces longer than the plot is wide are drawn as their minimum and
// maximum per device pixel column, which keeps every peak.
void drawPlot(QPainter& p, const QRectF& area, const QString& title, const QString& yName,
              const std::vector<Trace>& traces, double startMs, double periodMs)
{
    p.save();
    p.setFont(font(9, true));
    p.setPen(Qt::black);
    // Measured against the painter's device, since metrics for the screen's resolution would be
    // far too small for the coordinates used on the page.
    const QFontMetricsF titleMetrics(p.font(), p.device());
    p.drawText(QPointF(area.left(), area.top() + titleMetrics.ascent()), title);

    const QFont tickFont = font(7);
    const QFontMetricsF tm(tickFont, p.device());
    // The plot proper is the area less its lettering: 13 mm on the left for the value labels and
    // the turned axis name, 2 mm on the right, the title above, and two lines of tick text below
    // for the time labels and the time axis name.
    const QRectF plot(area.left() + mm(13), area.top() + titleMetrics.height() + mm(2), area.width() - mm(15),
                      area.height() - titleMetrics.height() - mm(2) - tm.height() * 2 - mm(2));

    // One range serves all traces so that they share the axes: n takes the longest trace, lo and
    // hi the extremes of the finite samples.
    std::size_t n = 0;
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (const Trace& t : traces) {
        n = std::max(n, t.values->size());
        for (float v : *t.values) {
            // A NaN or infinite sample would spoil the range, and with it the scale of all traces.
            if (!std::isfinite(v))
                continue;
            // The first finite sample replaces the starting zeros; otherwise a trace running from
            // 20 to 30 would have its axis pulled down to 0.
            lo = any ? std::min(lo, static_cast<double>(v)) : v;
            hi = any ? std::max(hi, static_cast<double>(v)) : v;
            any = true;
        }
    }
    // A flat or empty range would make py divide by zero. A constant 5 is widened to 4 .. 6, and
    // no data at all to -1 .. 1.
    if (!any || hi - lo < 1e-9) {
        lo -= 1.0;
        hi += 1.0;
    }
    // Six percent of air at both ends keeps peaks off the frame: 0 .. 50 becomes -3 .. 53.
    const double pad = (hi - lo) * 0.06;
    lo -= pad;
    hi += pad;
    const double x0 = startMs;
    // n samples span n - 1 periods. With one sample or none a single period is assumed, so that px
    // does not divide by a zero time span.
    const double x1 = startMs + static_cast<double>(n > 1 ? n - 1 : 1) * periodMs;
    auto px = [&](double x) { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); };
    // Device y grows downwards, so values are measured up from the bottom edge.
    auto py = [&](double y) { return plot.bottom() - (y - lo) / (hi - lo) * plot.height(); };

    // Grid and ticks.
    p.setFont(tickFont);
    const QPen grid(QColor(0xDD, 0xDD, 0xDD), mm(0.15));
    const double xs = niceStep(x1 - x0, 8), ys = niceStep(hi - lo, 5);
    // Starts at the first multiple of the step inside the range, which puts the labels on round
    // times: from -15 with a step of 20 the first tick is at 0. The small allowance keeps a last
    // tick that repeated addition has pushed just past the end.
    for (double x = std::ceil(x0 / xs) * xs; x <= x1 + 1e-9; x += xs) {
        p.setPen(grid);
        p.drawLine(QPointF(px(x), plot.top()), QPointF(px(x), plot.bottom()));
        p.setPen(Qt::black);
        const QString label = qs(fixedText(x, xs < 1.0 ? 1 : 0));
        p.drawText(QPointF(px(x) - tm.horizontalAdvance(label) / 2, plot.bottom() + tm.ascent() + mm(0.8)), label);
    }
    for (double y = std::ceil(lo / ys) * ys; y <= hi + 1e-12; y += ys) {
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), py(y)), QPointF(plot.right(), py(y)));
        p.setPen(Qt::black);
        // Decimals follow the step so that neighbouring labels differ: a step of 0.05 needs two,
        // 0.5 one, and 1 or more none.
        const QString label = qs(fixedText(y, ys < 0.1 ? 2 : ys < 1.0 ? 1 : 0));
        p.drawText(QPointF(plot.left() - tm.horizontalAdvance(label) - mm(1), py(y) + tm.ascent() / 2 - mm(0.3)), label);
    }
    const QString xName = "Time (ms)";
    p.drawText(QPointF(plot.center().x() - tm.horizontalAdvance(xName) / 2, plot.bottom() + tm.height() * 2 + mm(0.8)),
               xName);
    // The axis name runs upwards, so its start is placed half its length below the plot's centre
    // before the turn. The nested save and restore confine the shifted and rotated coordinates to
    // this one text; the traces below rely on the unrotated ones.
    p.save();
    p.translate(area.left() + tm.ascent(), plot.center().y() + tm.horizontalAdvance(yName) / 2);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), yName);
    p.restore();

    // Traces.
    p.setClipRect(plot);
    // One column per whole pixel of plot width, and at least one, since the sample count is
    // divided by it.
    const int columns = std::max(1, static_cast<int>(plot.width()));
    for (const Trace& t : traces) {
        const std::vector<float>& v = *t.values;
        if (v.empty())
            continue;
        QPainterPath path;
        // Up to two samples per column the polyline through the samples is no longer than the min
        // and max form, so nothing is reduced. With 1972 columns that holds up to 3944 samples.
        const double perColumn = static_cast<double>(v.size()) / columns;
        if (perColumn <= 2.0) {
            for (std::size_t i = 0; i < v.size(); ++i) {
                const QPointF q(px(x0 + static_cast<double>(i) * periodMs), py(v[i]));
                i == 0 ? path.moveTo(q) : path.lineTo(q);
            }
        } else {
            for (int c = 0; c < columns; ++c) {
                const std::size_t a = static_cast<std::size_t>(c * perColumn);
                // The end is exclusive and reaches one sample into the next column, so adjacent
                // columns share a sample and the line joins without a gap. At 2.5 samples per
                // column the first takes samples 0 .. 2 and the second 2 .. 5. The minimum with
                // the size stops the last column at the end of the data.
                const std::size_t b = std::min(v.size(), static_cast<std::size_t>((c + 1) * perColumn) + 1);
                const auto [mn, mx] = std::minmax_element(v.begin() + static_cast<std::ptrdiff_t>(a),
                                                          v.begin() + static_cast<std::ptrdiff_t>(b));
                // The middle of the pixel column; both extremes are drawn at this one x, as a
                // vertical stroke.
                const double x = plot.left() + c + 0.5;
                // Keep the order in time, so the line does not jump back.
                const bool minFirst = mn < mx;
                const QPointF first(x, py(minFirst ? *mn : *mx)), second(x, py(minFirst ? *mx : *mn));
                c == 0 ? path.moveTo(first) : path.lineTo(first);
                path.lineTo(second);
            }
        }
        p.setPen(QPen(t.color, mm(0.3)));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // Clipping ends before the frame is drawn, since the clip would cut off the outer half of its
    // line. The frame also comes after the traces so that they do not cover it.
    p.setClipping(false);
    p.setPen(QPen(Qt::black, mm(0.2)));
    p.drawRect(plot);

    // Legend in the top right corner.
    const QFont legendFont = font(7);
    const QFontMetricsF lm(legendFont, p.device());
    p.setFont(legendFont);
    double wide = 0;
    for (const Trace& t : traces)
        wide = std::max(wide, lm.horizontalAdvance(t.name));
    const double lineLength = mm(5), rowHeight = lm.height();
    // Sized from the widest name and the number of traces, and anchored to the plot's right edge,
    // so longer names extend it to the left.
    const QRectF box(plot.right() - wide - lineLength - mm(4), plot.top() + mm(1.5), wide + lineLength + mm(3),
                     rowHeight * static_cast<double>(traces.size()) + mm(1.5));
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), mm(0.15)));
    // An alpha of 230 out of 255 keeps the names readable while a trace running behind the box
    // still shows faintly.
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(box);
    for (std::size_t k = 0; k < traces.size(); ++k) {
        // The half row centres the sample line in its row; the name's baseline is then lowered by
        // about half its ascent to sit level with it.
        const double y = box.top() + mm(0.75) + rowHeight * (static_cast<double>(k) + 0.5);
        p.setPen(QPen(traces[k].color, mm(0.5)));
        p.drawLine(QPointF(box.left() + mm(1), y), QPointF(box.left() + mm(1) + lineLength, y));
        p.setPen(Qt::black);
        p.drawText(QPointF(box.left() + mm(2) + lineLength, y + lm.ascent() / 2 - mm(0.3)), traces[k].name);
    }
    p.restore();
}

// Draws text wrapped into the width; returns the height used.
double drawWrapped(QPainter& p, const QRectF& area, const QString& text, const QFont& f, const QColor& color)
{
    p.setFont(f);
    p.setPen(color);
    // Measured with the same flags and font as the drawing below, so that the returned height
    // matches the wrapped lines. Callers advance y by it, which lets a note of two lines push down
    // what follows.
    const QRectF used = p.boundingRect(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    p.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return used.height();
}

// Draws the table from top downwards and returns its full height, header included. Cells are
// placed by the measured column widths, so the header and all rows line up whatever the texts are.
double drawTable(QPainter& p, double top, double left, double width, const DataSetSummary& s)
{
    const std::vector<SummaryRow> rows = summaryRows(s);
    const QFont cellFont = font(8), headFont = font(8, true);
    const double rowHeight = mm(5.2);
    // Each column as wide as its widest text, and what is left shared out evenly.
    std::array<double, SummaryColumns.size()> widths{};
    const QFontMetricsF headMetrics(headFont, p.device()), cellMetrics(cellFont, p.device());
    for (std::size_t c = 0; c < SummaryColumns.size(); ++c) {
        widths[c] = headMetrics.horizontalAdvance(SummaryColumns[c]);
        for (const SummaryRow& r : rows)
            widths[c] = std::max(widths[c], cellMetrics.horizontalAdvance(qs(r.cells[c])));
        // Room for the 1.2 mm inset on both sides of the text, which the header and body cells
        // take off again when drawing.
        widths[c] += mm(2.4);
    }
    double used = 0.0;
    for (double w : widths)
        used += w;
    // Spare width goes to all columns in equal parts: 300 pixels over among ten columns add 30 to
    // each. The zero floor stops columns from being shrunk below their text when there is nothing
    // to spare.
    for (double& w : widths)
        w += std::max(0.0, width - used) / static_cast<double>(widths.size());
    auto columnLeft = [&](std::size_t c) {
        double x = left;
        for (std::size_t k = 0; k < c; ++k)
            x += widths[k];
        return x;
    };
    auto columnWidth = [&](std::size_t c) { return widths[c]; };

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xEC, 0xF2));
    p.drawRect(QRectF(left, top, width, rowHeight));
    p.setFont(headFont);
    p.setPen(Qt::black);
    for (std::size_t c = 0; c < SummaryColumns.size(); ++c) {
        const QRectF cell(columnLeft(c) + mm(1.2), top, columnWidth(c) - mm(2.4), rowHeight);
        p.drawText(cell, Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight), SummaryColumns[c]);
    }
    double y = top + rowHeight;
    p.setFont(cellFont);
    for (const SummaryRow& r : rows) {
        for (std::size_t c = 0; c < SummaryColumns.size(); ++c) {
            const QRectF box(columnLeft(c), y, columnWidth(c), rowHeight);
            // A null pointer marks a column that carries no rating, so only the peak and VC cells
            // can be coloured. An unrated value in them is drawn as plain black text without a
            // fill.
            const Rating* rating = c == PeakColumn ? &r.peak : c == VcColumn ? &r.vc : nullptr;
            const bool rated = rating && rating->grade != Grade::Unrated;
            if (rated) {
                p.setPen(Qt::NoPen);
                p.setBrush(qcolor(ratingColor(*rating)));
                p.drawRect(box);
            }
            p.setPen(rated ? qcolor(ratingTextColor(*rating)) : QColor(Qt::black));
            p.drawText(box.adjusted(mm(1.2), 0, -mm(1.2), 0), Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight),
                       qs(r.cells[c]));
        }
        // The rule lies on the row's top edge and is drawn after the row's fills, which would
        // otherwise paint over it.
        p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), mm(0.12)));
        p.drawLine(QPointF(left, y), QPointF(left + width, y));
        y += rowHeight;
    }
    p.setPen(QPen(Qt::black, mm(0.2)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(left, top, width, y - top));
    return y - top;
}

// The order down the page matters: y moves past each block as it is drawn, and the plot height is
// worked out from where it ends up.
void drawPage(QPainter& p, const DataSetSummary& s)
{
    // The page layout has no margins of its own, so the 14 mm are kept by these coordinates: 182
    // mm of usable width, with the bottom at 283 mm.
    const double left = mm(MarginMm), width = mm(PageWidthMm - 2 * MarginMm);
    const double bottom = mm(PageHeightMm - MarginMm);
    double y = mm(MarginMm);

    p.setFont(font(15, true));
    p.setPen(Qt::black);
    const QFontMetricsF title(p.font(), p.device());
    p.drawText(QPointF(left, y + title.ascent()), "Torvan test report");
    p.setFont(font(10));
    const QString type = qs(s.identity.typeName);
    p.drawText(QPointF(left + width - QFontMetricsF(p.font(), p.device()).horizontalAdvance(type), y + title.ascent()),
               type);
    y += title.height() + mm(2);
    p.setPen(QPen(QColor(0x30, 0x50, 0x80), mm(0.5)));
    p.drawLine(QPointF(left, y), QPointF(left + width, y));
    y += mm(3);

    // Identity: the short fields in two columns, the long ones across the page.
    const auto lines = identityLines(s);
    const QFont labelFont = font(8, true), valueFont = font(8);
    const QFontMetricsF valueMetrics(valueFont, p.device());
    const double lineHeight = valueMetrics.height() * 1.15, labelWidth = mm(30);
    auto field = [&](double x, double ly, double w, const std::pair<std::string, std::string>& line) {
        p.setFont(labelFont);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawText(QRectF(x, ly, labelWidth, lineHeight), Qt::AlignLeft | Qt::AlignTop, qs(line.first));
        p.setFont(valueFont);
        p.setPen(Qt::black);
        // Cut in the middle, so a long file path keeps its beginning and its file name.
        const QString value = valueMetrics.elidedText(qs(line.second), Qt::ElideMiddle, w - labelWidth - mm(1));
        p.drawText(QRectF(x + labelWidth, ly, w - labelWidth, lineHeight), Qt::AlignLeft | Qt::AlignTop, value);
    };
    // A value counts as short when it fits half the page beside its label, which leaves 91 - 30 -
    // 2 = 59 mm. After the first long one, all later fields go to the long list too, so the order
    // of the fields is kept.
    std::vector<std::pair<std::string, std::string>> shortLines, longLines;
    for (const auto& line : lines)
        (valueMetrics.horizontalAdvance(qs(line.second)) < width / 2 - labelWidth - mm(2) && longLines.empty()
             ? shortLines
             : longLines)
            .push_back(line);
    // Rounded up so that the left column takes the odd field: of five, three go left and two
    // right, and the fourth (k = 3) starts the right column at row 3 % 3 = 0. With no short fields
    // this is 0, but the loop that divides by it does not run.
    const std::size_t perColumn = (shortLines.size() + 1) / 2;
    for (std::size_t k = 0; k < shortLines.size(); ++k)
        field(left + (k < perColumn ? 0.0 : width / 2), y + lineHeight * static_cast<double>(k % perColumn), width / 2,
              shortLines[k]);
    y += lineHeight * static_cast<double>(perColumn);
    for (const auto& line : longLines) {
        field(left, y, width, line);
        y += lineHeight;
    }
    y += mm(3);

    y += drawTable(p, y, left, width, s) + mm(2);
    const std::vector<std::string> limits = limitLines(s);
    QString limitText = limits.empty() ? QString(NoLimitsText) : QString("Limits: ");
    for (std::size_t k = 0; k < limits.size(); ++k)
        limitText += (k ? "; " : "") + qs(limits[k]);
    if (!limits.empty())
        limitText += QString(". Colours: ") + RatingColorsText + ".";
    y += drawWrapped(p, QRectF(left, y, width, mm(20)), limitText, font(7), QColor(0x40, 0x40, 0x40)) + mm(1.5);
    y += drawWrapped(p, QRectF(left, y, width, mm(20)), qs(qualityLine(s)), font(7),
                     QColor(0x40, 0x40, 0x40)) +
         mm(1.5);
    for (const std::string& note : summaryNotes(s))
        y += drawWrapped(p, QRectF(left, y, width, mm(20)), "Note: " + qs(note), font(7.5, true), QColor(0xA0, 0x10, 0x10)) +
             mm(0.5);
    y += mm(3);

    // The two plots share what is left above the footer.
    const double footer = mm(6);
    // Half of what is left after the footer and the 4 mm gap between the plots: with y at 130 mm
    // that is (283 - 6 - 130 - 4) / 2 = 71.5 mm. The 40 mm floor keeps the plots legible when many
    // notes have used up the page.
    const double plotHeight = std::max(mm(40), (bottom - footer - y - mm(4)) / 2);
    std::vector<Trace> deflections, vcs;
    for (std::size_t k = 0; k < s.summary.channels.size(); ++k) {
        const ChannelSummary& c = s.summary.channels[k];
        // The colour goes by the channel's index in the summary, not by its place in either plot,
        // so a rib has the same colour in both even when an earlier channel has no VC.
        const QColor color = qcolor(summaryTraceColor(static_cast<int>(k)));
        if (!c.compression.empty())
            deflections.push_back({qs(c.name), color, &c.compression});
        if (c.hasVc)
            vcs.push_back({qs(c.name), color, &c.vc});
    }
    const QString relative = s.summary.preTriggerAverage ? "relative to the pre-trigger average" : "absolute";
    drawPlot(p, QRectF(left, y, width, plotHeight), "Rib deflection (compression positive, " + relative + ")",
             "Deflection (mm)", deflections, s.summary.startTimeMs, s.summary.samplePeriodMs);
    y += plotHeight + mm(4);
    if (!vcs.empty())
        drawPlot(p, QRectF(left, y, width, plotHeight), "Viscous criterion VC(t)", "VC (m/s)", vcs, s.summary.startTimeMs,
                 s.summary.samplePeriodMs);
    else
        drawWrapped(p, QRectF(left, y, width, mm(10)), "No viscous criterion for this data set.", font(8), Qt::black);

    p.setFont(font(6.5));
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawText(QRectF(left, bottom - footer, width, footer), Qt::AlignLeft | Qt::AlignBottom,
               "Torvan Ver 6.0. Peaks of the class 180 filtered deflection; rate by the five-point difference; "
               "VC = s \u00b7 V \u00b7 D / D0.");
}

}  // namespace

// Leaves error untouched on success. The availability check comes before the file is opened, so a
// data set without a summary does not disturb an existing report.
bool writeReportPdf(const DataSetSummary& summary, const std::string& path, std::string& error)
{
    if (!summary.available()) {
        error = summary.whyNone();
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit; returning early
    // without a commit discards it.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = "Could not write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    {
        // The inner scope destroys the writer, which holds a pointer to the file, before the
        // commit below.
        QPdfWriter writer(&file);
        // Set before painting begins, as the coordinates from mm assume this many pixels per inch.
        writer.setResolution(Dpi);
        // Zero margins put the painter's origin at the corner of the sheet.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle("Torvan test report");
        writer.setCreator("Torvan Ver 6.0");
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            error = "Could not write " + path;
            return false;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        drawPage(painter, summary);
        // Ending the painter completes the PDF document, so it has to happen before the commit.
        painter.end();
    }
    // Write errors met while painting surface here as well, since QSaveFile remembers them and
    // then refuses to commit.
    if (!file.commit()) {
        error = "Could not write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

}  // namespace torvan
