// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Demo.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <numbers>
#include <qcustomplot.h>

#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace torvan::ui {

namespace {

constexpr double PolarRotationDeg = 41.0;
constexpr qint64 RepaintIntervalMs = 15;

bool twoCoordinates(DeviceType type) { return type == Polar || type == Hybrid5th || type == Hybrid50th; }

// Which colour list the live markers of a type take, and how many LEDs it can colour.
struct Palette {
    const Rgb* colors;
    int size;
};
Palette markerPalette(DeviceType type, bool adjustable)
{
    if (type == WorldSid || type == WorldSid5th)
        return {democolors::List2.data(), static_cast<int>(democolors::List2.size())};
    if (type == Hybrid50th && adjustable)
        return {democolors::List3.data(), static_cast<int>(democolors::List3.size())};
    return {democolors::List1.data(), static_cast<int>(democolors::List1.size())};
}

QColor color(Rgb rgb) { return toQColor(rgb); }

// Every oval of the graph, whoever drew it; other items (the crosshair) stay.
void removeOvals(QCustomPlot* plot)
{
    for (int i = plot->itemCount() - 1; i >= 0; --i) {
        if (auto* oval = qobject_cast<QCPItemEllipse*>(plot->item(i)))
            plot->removeItem(oval);
    }
}

// Places an LED's oval on its marker, 6 mm wide and 3 mm high, framed and filled in its colour.
void placeOval(QCPItemEllipse* oval, const DemoMarker& m)
{
    oval->topLeft->setCoords(m.h - DemoMarkerWidth / 2, m.v + DemoMarkerHeight / 2);
    oval->bottomRight->setCoords(m.h + DemoMarkerWidth / 2, m.v - DemoMarkerHeight / 2);
    const QColor c = color(m.color);
    if (oval->brush().color() != c || oval->brush().style() != Qt::SolidPattern) {
        oval->setPen(QPen(c));
        oval->setBrush(QBrush(c));
    }
}

QCPItemEllipse* drawOval(QCustomPlot* plot, const DemoMarker& m)
{
    auto* oval = new QCPItemEllipse(plot);
    oval->setClipToAxisRect(true);
    oval->setSelectable(false);
    placeOval(oval, m);
    return oval;
}

// The legend shows each rib's colour; its own data point lies far outside the display.
void addLegendEntry(QCustomPlot* plot, const DemoLegendEntry& e)
{
    QCPGraph* g = plot->addGraph();
    g->setName(QString::fromStdString(e.text));
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color(e.color), color(e.color), 9));
    g->addData(-999.15, -999.15);
    g->setSelectable(QCP::stNone);
}

}  // namespace

bool isDemoErrorMarker(double x, double y) { return x > -0.000001 && x < 3.00001 && x == y; }

void polarToDummy(double& x, double& y, int side)
{
    const double r = std::sqrt(x * x + y * y);
    const double turn = (side == 1 ? PolarRotationDeg : -PolarRotationDeg) * std::numbers::pi / 180.0;
    const double theta = std::atan2(y, x) + turn;
    x = r * std::cos(theta);
    y = r * std::sin(theta);
}

std::vector<DemoMarker> demoMarkers(DeviceType type, bool adjustable, int view, int side, int count,
                                    const double* values)
{
    std::vector<DemoMarker> out;
    const int per = twoCoordinates(type) ? 2 : 3;
    const Palette palette = markerPalette(type, adjustable);
    int leds = std::max(count, 0) / per;
    // More LEDs than the installation has colours for cannot be told apart; a Polar has six.
    leds = std::min({leds, palette.size, type == Polar ? 6 : palette.size, MaxDemoValues / per});
    out.reserve(static_cast<std::size_t>(leds));
    for (int n = 1; n <= leds; ++n) {
        const double* c = values + (n - 1) * per;
        DemoMarker m;
        switch (type) {
        case Polar: {
            double x = c[0], y = c[1];
            if (view == 0 && !isDemoErrorMarker(x, y))
                polarToDummy(x, y, side);
            m.v = x;
            m.h = y;
            m.color = democolors::List1[static_cast<std::size_t>(n <= 3 ? n - 1 : n - 4)];
            break;
        }
        case Hybrid5th:
        case Hybrid50th:
            m.v = c[0];
            m.h = c[1];
            m.color = palette.colors[n - 1];
            break;
        case Hybrid50th3D:
            m.v = c[0];
            m.h = view == 0 ? c[1] : c[2];
            m.color = palette.colors[n - 1];
            break;
        default:  // SidIIs, Ballistic, WorldSid, WorldSid5th
            m.v = c[1];
            m.h = view == 0 ? c[0] : c[2];
            m.color = palette.colors[n - 1];
            break;
        }
        out.push_back(m);
    }
    return out;
}

std::vector<DemoLegendEntry> demoLegend(DeviceType type, bool adjustable,
                                        const std::function<std::string(int led)>& ledCode)
{
    std::vector<DemoLegendEntry> out;
    auto ribs = [&](int first, int last, const auto& colorOf) {
        for (int rib = first; rib <= last; ++rib)
            out.push_back({"RIB " + std::to_string(rib), colorOf(rib - first)});
    };
    auto list1 = [](int i) { return democolors::List1[static_cast<std::size_t>(i)]; };
    switch (type) {
    case Polar:
        ribs(4, 6, list1);
        break;
    case Hybrid50th3D: {
        const char* names[] = {"UP LE", "MI LE", "LO LE", "UP RI", "MI RI", "LO RI"};
        for (int i = 0; i < 6; ++i)
            out.push_back({names[i], list1(i)});
        break;
    }
    case Ballistic:
        ribs(1, 3, list1);
        break;
    case WorldSid:
    case WorldSid5th:
        // A rib's three LEDs share its colour: entry 3r of list 2.
        ribs(1, 6, [](int i) { return democolors::List2[static_cast<std::size_t>(3 * (i + 1) - 1)]; });
        break;
    case Hybrid50th:
        if (adjustable) {
            for (int n = 1; n <= 12; ++n) {
                std::string code = ledCode ? ledCode(n) : std::string();
                code.resize(std::max<std::size_t>(code.size(), 14), ' ');
                out.push_back({code.substr(4, 3) + ' ' + code[10] + ' ' + code.substr(12, 2),
                               democolors::List3[static_cast<std::size_t>(n - 1)]});
            }
            break;
        }
        [[fallthrough]];
    default:  // Hybrid5th, Hybrid50th, SidIIs
        ribs(1, 6, list1);
        break;
    }
    return out;
}

QString demoHorizontalAxisName(DeviceType type, int view)
{
    switch (type) {
    case Hybrid50th3D:
        return view == 0 ? "Y" : "Z";
    case Ballistic:
        return view == 0 ? "Y" : "Z";
    case SidIIs:
    case WorldSid:
    case WorldSid5th:
        return view == 0 ? "X" : "Z";
    default:
        return {};
    }
}

void Demo(GuiContext& gui, const DemoHooks& hooks)
{
    MainWindow& w = gui.window;
    AppState& app = gui.app;
    QCustomPlot* plot = w.graph(Ctl::GRAPH1)->plot();

    // 1.
    plot->clearPlottables();
    removeOvals(plot);

    // 2. No status query and no arming from the dummy while positions stream.
    const bool timerWasOn = w.timer()->isActive();
    w.timer()->stop();
    if (hooks.manualArmCtrl)
        hooks.manualArmCtrl(0);

    // 3, 4.
    const DeviceType type = gui.record.deviceType;
    const bool adjustable = type == Hybrid50th && w.string(Ctl::TNtype)->text().contains("50th ADJ");
    LedTable* table = w.ledTable();
    const auto legend = demoLegend(type, adjustable, [table](int led) {
        return led <= table->rows() ? table->cellText(led, ledcol::IsoCodes).toStdString() : std::string();
    });
    for (const DemoLegendEntry& e : legend)
        addLegendEntry(plot, e);
    plot->legend->setVisible(true);

    // 5.
    plot->replot();
    gui.op.processEvents();

    // 6. One pass after another, as fast as the link answers; only one oval per LED exists.
    std::array<double, MaxDemoValues> values{};
    // A display started inside this one (the page left and opened again) clears the
    // graph; guarded handles see that.
    std::vector<QPointer<QCPItemEllipse>> ovals;
    ovals.reserve(18);
    Switch* viewSwitch = w.switchCtl(Ctl::COORD_SYS_SW);
    Switch* sideSwitch = w.switchCtl(Ctl::DEMO_DIR_SW);
    QElapsedTimer sinceRepaint;
    // A closed link (lost, or disconnected from a popup inside a pass) ends the display too.
    while (app.demoRunning && app.linkStatus >= 0) {
        int count = 0;
        if (hooks.getPoints)
            hooks.getPoints(count, values);
        const int view = viewSwitch->isOn() ? 1 : 0;
        const int side = sideSwitch->isOn() ? 1 : 0;
        const auto markers = demoMarkers(type, adjustable, view, side, std::min(count, MaxDemoValues), values.data());

        const QString axis = demoHorizontalAxisName(type, view);
        if (!axis.isEmpty() && plot->xAxis->label() != axis)
            plot->xAxis->setLabel(axis);
        // Each LED keeps its one oval, moved to where the LED is now: the same picture as
        // deleting and drawing it anew, without rebuilding 18 plot items per pass
        // (that cost several times the position query over a fast link).
        std::erase_if(ovals, [](const QPointer<QCPItemEllipse>& o) { return o.isNull(); });
        while (ovals.size() > markers.size()) {
            plot->removeItem(ovals.back().data());
            ovals.pop_back();
        }
        for (std::size_t n = 0; n < markers.size(); ++n) {
            if (n < ovals.size())
                placeOval(ovals[n].data(), markers[n]);
            else
                ovals.push_back(drawOval(plot, markers[n]));
        }
        // The picture changes whole, in one queued repaint, at most at the screen's
        // rate: a fast link answers far more often than anyone can see.
        if (!sinceRepaint.isValid() || sinceRepaint.elapsed() >= RepaintIntervalMs) {
            plot->replot(QCustomPlot::rpQueuedReplot);
            sinceRepaint.start();
        }
        gui.op.processEvents();
    }
    plot->replot(QCustomPlot::rpQueuedReplot);

    // 7.
    if (timerWasOn && app.linkStatus >= 0)
        w.timer()->start();
    if (app.linkStatus >= 0 && hooks.manualArmCtrl)
        hooks.manualArmCtrl(1);
}

void demohelp(GuiContext& gui) { gui.op.message(demotext::HelpTitle, demotext::Help); }

}  // namespace torvan::ui
