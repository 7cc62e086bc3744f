// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Demo.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <qcustomplot.h>

#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/ScreenProfile.h"
#include "ui/Widgets.h"

namespace torvan::ui {

namespace {

constexpr double PolarRotationDeg = 41.0;
constexpr qint64 RepaintIntervalMs = 15;

// Which colour list the live markers of a type take, and how many LEDs it can colour.
struct Palette {
    const Rgb* colors;
    int size;
};
Palette markerPalette(const ScreenProfile& screen, bool adjustable)
{
    if (screen.livePalette == LivePalette::RibTriples)
        return {democolors::List2.data(), static_cast<int>(democolors::List2.size())};
    if (adjustable)
        return {democolors::List3.data(), static_cast<int>(democolors::List3.size())};
    return {democolors::List1.data(), static_cast<int>(democolors::List1.size())};
}

// The distinct rib numbers of the type's LEDs, in LED order.
std::vector<std::string_view> ribsOf(const InstrumentProfile& profile)
{
    std::vector<std::string_view> ribs;
    for (const LedDesignation& d : profile.designations)
        if (std::find(ribs.begin(), ribs.end(), d.rib) == ribs.end())
            ribs.push_back(d.rib);
    return ribs;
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
    const InstrumentProfile& profile = profileOf(type);
    const ScreenProfile& screen = screenProfileOf(type);
    const int per = profile.coordsPerLed;
    const Palette palette = markerPalette(screen, adjustable && !profile.adjustableKey.empty());
    int leds = std::max(count, 0) / per;
    // More LEDs than the installation has colours for cannot be told apart.
    const int limit = screen.liveLedLimit > 0 ? screen.liveLedLimit : palette.size;
    leds = std::min({leds, palette.size, limit, MaxDemoValues / per});
    const std::vector<std::string_view> ribs = ribsOf(profile);
    out.reserve(static_cast<std::size_t>(leds));
    for (int n = 1; n <= leds; ++n) {
        const double* c = values + (n - 1) * per;
        DemoMarker m;
        m.color = palette.colors[n - 1];
        switch (screen.liveMarkers) {
        case LiveMarkers::PolarRotated: {
            double x = c[0], y = c[1];
            if (view == 0 && !isDemoErrorMarker(x, y))
                polarToDummy(x, y, side);
            m.v = x;
            m.h = y;
            break;
        }
        case LiveMarkers::Planar:
            m.v = c[0];
            m.h = c[1];
            break;
        case LiveMarkers::SternumViews:
            m.v = c[0];
            m.h = view == 0 ? c[1] : c[2];
            break;
        case LiveMarkers::SideViews:
            m.v = c[1];
            m.h = view == 0 ? c[0] : c[2];
            break;
        }
        if (screen.livePalette == LivePalette::PerRib) {
            const auto rib = std::find(ribs.begin(), ribs.end(), profile.designation(n).rib);
            m.color = democolors::List1[static_cast<std::size_t>(rib - ribs.begin()) % democolors::List1.size()];
        }
        out.push_back(m);
    }
    return out;
}

std::vector<DemoLegendEntry> demoLegend(DeviceType type, bool adjustable,
                                        const std::function<std::string(int led)>& ledCode)
{
    std::vector<DemoLegendEntry> out;
    const InstrumentProfile& profile = profileOf(type);
    const ScreenProfile& screen = screenProfileOf(type);
    if (adjustable && !profile.adjustableKey.empty()) {
        // The instrument's own assignment: rib, side and place from each LED's code cell.
        for (int n = 1; n <= profile.ledCount; ++n) {
            namespace cell = LedCodeCell;
            std::string code = ledCode ? ledCode(n) : std::string();
            code.resize(std::max<std::size_t>(code.size(), cell::FineLocation2At + 2), ' ');
            out.push_back({code.substr(cell::MainLocationAt, 3) + ' ' + code[cell::FineLocation1At + 1] + ' ' +
                               code.substr(cell::FineLocation2At, 2),
                           democolors::List3[static_cast<std::size_t>(n - 1)]});
        }
        return out;
    }
    if (!screen.liveLegend.empty()) {
        for (std::size_t i = 0; i < screen.liveLegend.size(); ++i)
            out.push_back({std::string(screen.liveLegend[i]), democolors::List1[i]});
        return out;
    }
    const std::vector<std::string_view> ribs = ribsOf(profile);
    for (std::size_t i = 0; i < ribs.size(); ++i) {
        // A rib's three LEDs share its colour: entry 3r of list 2.
        const Rgb c = screen.livePalette == LivePalette::RibTriples ? democolors::List2[3 * (i + 1) - 1]
                                                                     : democolors::List1[i];
        out.push_back({"RIB " + std::string(ribs[i]), c});
    }
    return out;
}

QString demoHorizontalAxisName(DeviceType type, int view)
{
    const std::string_view name = screenProfileOf(type).viewAxis[view == 0 ? 0 : 1];
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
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
    const DeviceType type = gui.info.deviceType;
    const bool adjustable = profileOf(type).isAdjustable(w.string(Ctl::TNtype)->text().toStdString());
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
