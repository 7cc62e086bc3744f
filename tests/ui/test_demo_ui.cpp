// SPDX-License-Identifier: GPL-3.0-or-later
// The live display, the tab control's loops and the remaining callbacks on the real
// window against the simulated instrument over TCP on loopback. The scripted
// operator's processEvents stands for the event processing of each pass: the test
// clicks there, as the operator would while the loop runs.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <numbers>
#include <qcustomplot.h>

#include "WindowRig.h"
#include "device/Service.h"
#include "app/RemainingCallbacks.h"
#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "session/TestObjects.h"
#include "app/TnMain.h"
#include "device/Device.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"
#include "ui/Demo.h"
#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/PlotPage.h"
#include "ui/Screens.h"
#include "ui/ServicePanel.h"
#include "ui/Widgets.h"

using namespace torvan;
using ui::Ctl;

namespace {

// Drives the live display, the I/O check and the remaining buttons on a real window joined to a
// simulated instrument. Opening the Live page or pressing its button enters a loop that returns
// only when the display has ended, so a test installs its step first, acts from inside the loop
// through the operator's onProcessEvents, and checks the outcome after the call comes back. The
// loops are steered by the flags demoRunning and ioCheckRunning in the shared application state,
// which the rig clears before it is torn down. Marker and legend calculations are plain functions
// and are tested first, without a window.
struct Rig : torvan::testing::WindowRig {
    ui::PlotPage plotPage{gui};
    app::RemainingCallbacks rc{gui};
    int passes = 0;

    explicit Rig(int n, const Configure& configure = {})
        : WindowRig(n, [](sim::SimulatorOptions& o) { o.loaderIdleMs = 60; }, configure)
    {
        // The list has to be on disk before restoreTestObjects is given the folder. The
        // right-click test later expects its new entry to be appended to this same file.
        dir.write("isotestobject.txt", "D - Driver dummy\r\nP - Passenger dummy\r\nV - Vehicle\r\n");
        app::restoreTestObjects(w, dir.path);
        tn.wire();
        plotPage.wire();
        rc.wire();
    }
    // This body runs before the members and the WindowRig base are destroyed, so the flags are
    // cleared while everything the loops use still exists.
    ~Rig()
    {
        // Loops still flagged would go on polling the link being closed.
        app.demoRunning = 0;
        app.ioCheckRunning = 0;
    }

    // Runs `step(pass)` at each pass of a running loop (pass 0: before the first).
    void onEachPass(const std::function<void(int)>& step)
    {
        // Starting again from 0 lets one test run the loop twice with pass numbers that mean the
        // same each time.
        passes = 0;
        // The counter is raised before the step runs, so after a loop that ended in pass 3 it
        // stands at 4. The step is copied into the callback, but what it captured by reference
        // must outlive the loop.
        op.onProcessEvents = [this, step] { step(passes++); };
    }

    QCustomPlot* live() const { return w.graph(Ctl::GRAPH1)->plot(); }
    std::vector<QCPItemEllipse*> ovals() const
    {
        // The plot owns its items. Tests read these pointers within the pass that fetched them and
        // keep only counts or coordinates.
        std::vector<QCPItemEllipse*> out;
        for (int i = 0; i < live()->itemCount(); ++i)
            if (auto* e = qobject_cast<QCPItemEllipse*>(live()->item(i)))
                out.push_back(e);
        return out;
    }
};

// An oval is stored by two opposite corners, so its centre is their mean: corners at 3 and 5 give
// 4. The result is in plot coordinates, the same as the marker's h and v.
double centreH(const QCPItemEllipse* e) { return (e->topLeft->coords().x() + e->bottomRight->coords().x()) / 2; }
double centreV(const QCPItemEllipse* e) { return (e->topLeft->coords().y() + e->bottomRight->coords().y()) / 2; }

}  // namespace

// ---------------------------------------------------------------- markers and legends

TEST(DemoMarkers, PolarRotatesIntoTheDummyFrameExceptErrorMarkers)
{
    // Six LEDs as X, Y pairs: (100, 0), (2, 2), (50, 50), (0, 0), (10, 20) and (30, 40).
    const double values[] = {100, 0, 2, 2, 50, 50, 0, 0, 10, 20, 30, 40};
    // View 0 turns the point by 41 degrees, with the side choosing the sign of the horizontal: X =
    // 100, Y = 0 gives 100 * cos 41 = 75.5 upward and 100 * sin 41 = 65.6 to the right or left.
    // View 1 leaves it unturned, X upward and Y across, whatever the side.
    struct Case {
        int view, side;
        double h0, v0;
    } cases[] = {{0, 1, 65.6, 75.5}, {0, 0, -65.6, 75.5}, {1, 1, 0.0, 100.0}, {1, 0, 0.0, 100.0}};
    for (const Case& c : cases) {
        const auto m = ui::demoMarkers(Polar, false, c.view, c.side, 12, values);
        ASSERT_EQ(m.size(), 6u);
        EXPECT_NEAR(m[0].h, c.h0, 0.05) << c.view << c.side;
        EXPECT_NEAR(m[0].v, c.v0, 0.05) << c.view << c.side;
        // X = Y = 2 and X = Y = 0 are codes of unseen LEDs: drawn where they say, unrotated.
        EXPECT_EQ(m[1].h, 2.0);
        EXPECT_EQ(m[1].v, 2.0);
        EXPECT_EQ(m[3].h, 0.0);
        EXPECT_EQ(m[3].v, 0.0);
    }
    // X = Y above the code range is a real position and turns.
    const auto m = ui::demoMarkers(Polar, false, 0, 1, 12, values);
    // The point (50, 50) lies at 45 degrees and radius 70.7. Turned by 41 it stands at 86 degrees,
    // which leaves about 4.9 of height.
    EXPECT_NEAR(m[2].v, std::hypot(50, 50) * std::cos((45.0 + 41.0) * std::numbers::pi / 180.0), 1e-9);
    // Both LEDs of a rib share a colour.
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(m[static_cast<std::size_t>(n)].color, m[static_cast<std::size_t>(n + 3)].color);
    // Index 3 shares this red although its position is an error code: the colour goes by LED, not
    // by what was measured.
    EXPECT_EQ(m[0].color, 0xFF0000u);
}

TEST(DemoMarkers, AxesAndColoursFollowTheType)
{
    // Room for 18 LEDs with three coordinates each.
    std::array<double, 54> v{};
    // Each value is its own index plus 1, so a result shows where it was read from: in a 3-D type
    // the LED at index 1 has X = 4, Y = 5 and Z = 6.
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<double>(i + 1);
    // 3-D types: vertical Y and horizontal X or Z; the 50th 3D vertical X and horizontal Y or Z.
    auto ws = ui::demoMarkers(WorldSid, false, 0, 0, 54, v.data());
    ASSERT_EQ(ws.size(), 18u);
    EXPECT_EQ(ws[1].v, 5.0);
    EXPECT_EQ(ws[1].h, 4.0);
    EXPECT_EQ(ws[1].color, 0xFF0000u);  // the rib's colour: LEDs 1-3 red
    EXPECT_EQ(ws[3].color, 0x0000FFu);
    ws = ui::demoMarkers(WorldSid, false, 1, 0, 54, v.data());
    // View 1 takes Z for the horizontal in place of X; the vertical stays on Y.
    EXPECT_EQ(ws[1].h, 6.0);
    const auto h3 = ui::demoMarkers(Hybrid50th3D, false, 1, 0, 18, v.data());
    ASSERT_EQ(h3.size(), 6u);
    // Here X = 1, Y = 2 and Z = 3: X goes upward and, in view 1, Z goes across.
    EXPECT_EQ(h3[0].v, 1.0);
    EXPECT_EQ(h3[0].h, 3.0);
    const auto adj = ui::demoMarkers(Hybrid50th, true, 0, 0, 24, v.data());
    // Two coordinates per LED, so 24 values make 12 markers. Index 6 begins at the thirteenth
    // value, hence X = 13 upward and Y = 14 across.
    ASSERT_EQ(adj.size(), 12u);
    EXPECT_EQ(adj[6].color, 0xC0C0C0u);
    EXPECT_EQ(adj[6].v, 13.0);
    EXPECT_EQ(adj[6].h, 14.0);
    // More values than the installation can colour are not drawn.
    EXPECT_EQ(ui::demoMarkers(Hybrid5th, false, 0, 0, 54, v.data()).size(), 12u);
    // A count of zero gives no markers, even though the array holds values.
    EXPECT_TRUE(ui::demoMarkers(SidIIs, false, 0, 0, 0, v.data()).empty());
    EXPECT_EQ(ui::demoHorizontalAxisName(Ballistic, 0), "Y");
    EXPECT_EQ(ui::demoHorizontalAxisName(SidIIs, 1), "Z");
    // This type has no axis to name in view 1, and an empty string says so.
    EXPECT_TRUE(ui::demoHorizontalAxisName(Hybrid50th, 1).isEmpty());
}

TEST(DemoLegend, TextsAndColoursPerType)
{
    auto texts = [](const std::vector<ui::DemoLegendEntry>& l) {
        std::vector<std::string> out;
        for (const auto& e : l)
            out.push_back(e.text);
        return out;
    };
    // The last argument looks up an LED's ISO code. It may be left empty here because these
    // legends take their texts from the type alone.
    EXPECT_EQ(texts(ui::demoLegend(Polar, false, {})), (std::vector<std::string>{"RIB 4", "RIB 5", "RIB 6"}));
    EXPECT_EQ(texts(ui::demoLegend(Ballistic, false, {})).size(), 3u);
    EXPECT_EQ(texts(ui::demoLegend(Hybrid50th3D, false, {})),
              (std::vector<std::string>{"UP LE", "MI LE", "LO LE", "UP RI", "MI RI", "LO RI"}));
    const auto ws = ui::demoLegend(WorldSid5th, false, {});
    ASSERT_EQ(ws.size(), 6u);
    EXPECT_EQ(ws[5].text, "RIB 6");
    EXPECT_EQ(ws[1].color, ui::democolors::List2[5]);
    const auto sid = ui::demoLegend(SidIIs, false, {});
    EXPECT_EQ(sid[3].color, 0xFFFF00u);
    // LEDs are numbered from 1, so the first legend entry asks for LED 1. Every other LED gets the
    // second code.
    const auto adj = ui::demoLegend(Hybrid50th, true, [](int led) {
        return led == 1 ? std::string("D 1 RIBS 04 LE H3 DS X/Y ") : std::string("D 1 STRN 02 RI H3 DS X/Y ");
    });
    ASSERT_EQ(adj.size(), 12u);
    // The entry is cut from the code: "RIBS 04 LE" becomes "RIB 4 LE" and "STRN 02 RI" becomes
    // "STR 2 RI", with the leading zero dropped.
    EXPECT_EQ(adj[0].text, "RIB 4 LE");
    EXPECT_EQ(adj[1].text, "STR 2 RI");
    EXPECT_EQ(adj[11].color, 0x800080u);
}

// ---------------------------------------------------------------- the loop on the window

TEST(LiveDisplay, LeavingThePageStopsTheLoopAndReenablesTheArmButton)
{
    Rig r(231);
    ASSERT_TRUE(r.connect());
    // Shows that the timer was running beforehand, so that finding it stopped during the loop and
    // active afterwards means something.
    ASSERT_TRUE(r.w.timer()->isActive());
    bool armOffWhileRunning = false, timerOffWhileRunning = false;
    std::vector<std::size_t> ovalCounts;
    r.onEachPass([&](int pass) {
        // Pass 0 comes before the first drawing, so ovals are counted from pass 1.
        if (pass >= 1)
            ovalCounts.push_back(r.ovals().size());
        if (pass == 3) {
            armOffWhileRunning = !r.sim.manualArmEnabled();
            timerOffWhileRunning = !r.w.timer()->isActive();
            // The page is changed from inside the loop, which is still on the call stack. The loop
            // has to notice this and end by itself.
            r.w.setActivePage(ui::tabs::Connect);
        }
    });
    r.w.setActivePage(ui::tabs::Live);
    // Passes 0 to 3 ran: the one that left the page was the last.
    EXPECT_EQ(r.passes, 4);
    EXPECT_TRUE(armOffWhileRunning);
    EXPECT_TRUE(timerOffWhileRunning);
    // One oval per LED at every pass.
    EXPECT_EQ(ovalCounts, (std::vector<std::size_t>{18, 18, 18}));
    EXPECT_EQ(r.live()->graphCount(), 6);  // legend entries, one per rib
    EXPECT_EQ(r.app.demoRunning, 0);
    EXPECT_EQ(r.w.label(Ctl::DEMO_BUT), "START");
    EXPECT_TRUE(r.sim.manualArmEnabled());
    EXPECT_TRUE(r.w.timer()->isActive());
    // Each of the three drawn passes needed positions from the instrument. Only a lower limit is
    // set, since further requests do no harm.
    EXPECT_GE(r.sim.commandCount("CURRENT_POSITIONS"), 3);
}

TEST(LiveDisplay, WorldSidViewSwitchMovesMarkersToZAndRenamesTheAxis)
{
    Rig r(232);
    ASSERT_TRUE(r.connect());
    QString axisBefore, axisAfter;
    std::vector<double> centres;
    r.onEachPass([&](int pass) {
        if (pass == 1) {
            // The axis name is read before the switch is moved. The new view shows in the next
            // pass, so the second reading waits for pass 2.
            axisBefore = r.live()->xAxis->label();
            r.w.switchCtl(Ctl::COORD_SYS_SW)->setOn(true);
        }
        if (pass == 2) {
            axisAfter = r.live()->xAxis->label();
            for (auto* e : r.ovals())
                centres.push_back(centreH(e));
            // The same button starts and stops the display; while the loop runs it means stop.
            r.rc.DEMO_BUT();  // STOP
        }
    });
    r.w.setActivePage(ui::tabs::Live);
    EXPECT_EQ(axisBefore, "X");
    EXPECT_EQ(axisAfter, "Z");
    // The simulated instrument keeps every Z still, so the markers sit on them exactly.
    int count = 0;
    std::array<double, 54> values{};
    // Asks the instrument itself once the display has ended, over the link that is still open.
    ASSERT_EQ(torvan::getPoints(r.app, r.op, count, values), 0);
    ASSERT_EQ(count, 54);
    ASSERT_EQ(centres.size(), 18u);
    // With X, Y, Z per LED, Z of the LED at index n is value 3n + 2, for example value 5 for index
    // 1.
    for (int n = 0; n < 18; ++n)
        EXPECT_NEAR(centres[static_cast<std::size_t>(n)], values[static_cast<std::size_t>(3 * n + 2)], 1e-9) << n;
}

TEST(LiveDisplay, ButtonStartRestoresTheScalesOpeningThePageKeepsThem)
{
    Rig r(233);
    ASSERT_TRUE(r.connect());
    // Ranges well away from the standard ones, so that keeping them and restoring them cannot be
    // confused.
    r.live()->xAxis->setRange(10, 20);
    r.live()->yAxis->setRange(30, 40);
    r.onEachPass([&](int pass) {
        if (pass == 2)
            r.rc.DEMO_BUT();  // STOP
    });
    r.w.setActivePage(ui::tabs::Live);
    EXPECT_EQ(r.w.label(Ctl::DEMO_BUT), "START");
    EXPECT_EQ(r.live()->xAxis->range(), QCPRange(10, 20));
    EXPECT_EQ(r.live()->yAxis->range(), QCPRange(30, 40));

    // The first step stopped the loop in its pass 2. Installing a new one resets the pass count
    // for the second run.
    r.onEachPass([&](int pass) {
        if (pass == 1) {
            EXPECT_EQ(r.w.label(Ctl::DEMO_BUT), "STOP");
        }
        if (pass == 2)
            r.rc.DEMO_BUT();
    });
    r.rc.DEMO_BUT();  // START
    // Starting by the button puts back the standard scales, which is how an operator gets out of a
    // zoom.
    EXPECT_EQ(r.live()->xAxis->range(), QCPRange(-165, 165));
    EXPECT_EQ(r.live()->yAxis->range(), QCPRange(0, 190));
    EXPECT_EQ(r.app.demoRunning, 0);
}

TEST(LiveDisplay, PolarMarkersAreDrawnRotatedOnTheWindow)
{
    Rig r(234, [](sim::SimulatorOptions& o) { o.typeText = "Polar"; });
    ASSERT_TRUE(r.connect());
    ASSERT_TRUE(r.w.isShown(Ctl::DEMO_DIR_SW));
    std::vector<std::pair<double, double>> drawn;
    std::array<double, 54> seen{};
    r.onEachPass([&](int pass) {
        if (pass == 1) {
            // The markers are copied as numbers before the button ends the loop, so the check does
            // not rely on items still being in the plot.
            drawn.clear();
            for (auto* e : r.ovals())
                drawn.emplace_back(centreH(e), centreV(e));
            r.rc.DEMO_BUT();
        }
    });
    // Both switches are set before the page is opened, so the first drawing already uses the left
    // side and the dummy's coordinates.
    r.w.switchCtl(Ctl::DEMO_DIR_SW)->setOn(false);  // Left
    r.w.switchCtl(Ctl::COORD_SYS_SW)->setOn(false);  // Dummy
    r.w.setActivePage(ui::tabs::Live);
    ASSERT_EQ(drawn.size(), 6u);
    int count = 0;
    ASSERT_EQ(torvan::getPoints(r.app, r.op, count, seen), 0);
    // The simulated positions wobble by less than half a millimetre between queries.
    for (int n = 0; n < 6; ++n) {
        double x = seen[static_cast<std::size_t>(2 * n)], y = seen[static_cast<std::size_t>(2 * n + 1)];
        // Turns x and y in place; the 0 is the left side, matching the switch above. Afterwards x
        // is the height and y the horizontal position.
        ui::polarToDummy(x, y, 0);
        // If both coordinates move by 0.5 between the two queries, the point moves by about 0.71,
        // and turning it does not change that distance. A tolerance of 1.0 therefore covers the
        // wobble.
        EXPECT_NEAR(drawn[static_cast<std::size_t>(n)].first, y, 1.0) << n;
        EXPECT_NEAR(drawn[static_cast<std::size_t>(n)].second, x, 1.0) << n;
    }
    EXPECT_EQ(r.live()->graph(0)->name(), "RIB 4");
}

TEST(LiveDisplay, SwitchingToThePlotPageStopsTheDisplayAndDrawsThePlot)
{
    Rig r(235, [](sim::SimulatorOptions& o) {
        o.typeText = "SIDIIs";
        o.status = 3;
    });
    ASSERT_TRUE(r.connect());
    r.w.numeric(Ctl::DL_START_TIME)->setValue(-10);
    r.w.numeric(Ctl::DL_STOP_TIME)->setValue(100);
    r.tn.DOWNLOAD_BUT();
    ASSERT_GT(r.record.sampleCount, 0);
    QCustomPlot* dataPlot = r.w.graph(Ctl::DATAPLOT)->plot();
    // Emptied on purpose, so that whatever is counted at the end was drawn by switching to the
    // Plot page and not by the download.
    dataPlot->clearPlottables();
    r.onEachPass([&](int pass) {
        if (pass == 2)
            r.w.setActivePage(ui::tabs::Plot);
    });
    r.w.setActivePage(ui::tabs::Live);
    EXPECT_EQ(r.passes, 3);
    EXPECT_EQ(r.app.demoRunning, 0);
    // Ending the display must not pull the operator back to the page it was started from.
    EXPECT_EQ(r.w.activePage(), ui::tabs::Plot);
    EXPECT_GT(dataPlot->plottableCount(), 0);
    EXPECT_TRUE(r.sim.manualArmEnabled());
}

TEST(LiveDisplay, OpeningDiagnosticsRunsTheIoCheckAloneAndBothLoopsEnd)
{
    Rig r(236);
    ASSERT_TRUE(r.connect());
    // The Diagnostics page stays hidden until this callback opens it, and it needs the connection
    // made above.
    r.tn.COPYWRITEBUT();
    ASSERT_TRUE(r.w.isPageShown(ui::tabs::Diagnostics));
    std::vector<std::string> trace;
    auto positions = [&] { return std::to_string(r.sim.commandCount("CURRENT_POSITIONS")); };
    // The window's I/O check, traced.
    r.rc.hooks.checkio = [&](ui::GuiContext& g) {
        // Records the display's flag and request count at the moment the check begins: the flag
        // must already be 0, or both loops would count as running.
        trace.push_back("check starts, demo flag " + std::to_string(g.app.demoRunning) + ", positions " + positions());
        // The hook stands in for the window's own call, so it has to run the real check itself.
        ui::Checkio(g);
        trace.push_back("check ends, positions " + positions());
    };
    int demoPasses = 0, checkPasses = 0;
    // One callback serves both loops and tells them apart by their flags. The check is tested
    // first because it runs nested inside a pass of the display.
    r.op.onProcessEvents = [&] {
        if (r.app.ioCheckRunning) {
            if (++checkPasses == 3)
                r.w.setActivePage(ui::tabs::Export);
        } else if (r.app.demoRunning && ++demoPasses == 2) {
            // This call returns only after the whole I/O check has ended, and only then can the
            // display loop carry on and finish.
            r.w.setActivePage(ui::tabs::Diagnostics);
        }
    };
    r.w.setActivePage(ui::tabs::Live);
    // The outer display resumes only to end: no position request while the check ran, or after.
    ASSERT_EQ(trace.size(), 2u);
    // Takes the request count from the end of the first entry. The three checks that follow
    // compare against it, so the number of display passes need not be known.
    const std::string before = trace[0].substr(trace[0].rfind(' ') + 1);
    EXPECT_EQ(trace[0], "check starts, demo flag 0, positions " + before);
    EXPECT_EQ(trace[1], "check ends, positions " + before);
    EXPECT_EQ(positions(), before);
    EXPECT_EQ(r.app.demoRunning, 0);
    EXPECT_EQ(r.app.ioCheckRunning, 0);
    EXPECT_EQ(r.w.label(Ctl::CHECKIOBUT), "Check I/O");
    EXPECT_EQ(r.w.label(Ctl::DEMO_BUT), "START");
    EXPECT_EQ(r.w.activePage(), ui::tabs::Export);
    EXPECT_GE(r.sim.commandCount("GETIO"), 3);
    EXPECT_TRUE(r.sim.manualArmEnabled());
}

TEST(LiveDisplay, LostLinkEndsTheDisplayAndShowsTheWindowDisconnected)
{
    Rig r(237);
    ASSERT_TRUE(r.connect());
    r.onEachPass([&](int pass) {
        // The fault waits for the next position request, so the link breaks in the middle of a
        // running display.
        if (pass == 2) {
            sim::Fault f;
            f.kind = sim::FaultKind::CloseConnection;
            f.command = "CURRENT_POSITIONS";
            r.sim.injectFault(f);
        }
        ASSERT_LT(pass, 50) << "the display did not end";
    });
    // The message appears while the loop is running, so it has to be announced to the operator
    // before the page is opened.
    r.op.expectMessage(std::string(linktext::CommErrorTitle));
    r.w.setActivePage(ui::tabs::Live);
    EXPECT_EQ(r.app.demoRunning, 0);
    EXPECT_EQ(r.app.linkStatus, -1);
    EXPECT_EQ(r.w.statusText(), "Disconnected");
    // With the link gone the page is hidden again, just as before the first connection.
    EXPECT_FALSE(r.w.isPageShown(ui::tabs::Live));
    EXPECT_EQ(r.w.label(Ctl::DEMO_BUT), "START");
}

TEST(LiveDisplay, ClosingTheWindowEndsTheDisplayAndTheLink)
{
    Rig r(240);
    ASSERT_TRUE(r.connect());
    r.onEachPass([&](int pass) {
        if (pass == 2)
            r.w.close();
        ASSERT_LT(pass, 50) << "the display did not end";
    });
    r.w.setActivePage(ui::tabs::Live);
    // The pass that closed the window was the last. The window object belongs to the rig, so it
    // can still be asked about its state.
    EXPECT_EQ(r.passes, 3);
    EXPECT_EQ(r.app.demoRunning, 0);
    EXPECT_EQ(r.app.linkStatus, -1);
    EXPECT_EQ(r.app.instrumentSession, nullptr);
    // Nothing is sent over the closed link, nothing is shown.
    EXPECT_FALSE(r.w.timer()->isActive());
    // Closing is the operator's own wish, so unlike a lost link it brings up no message.
    EXPECT_TRUE(r.op.popups().empty());
}

// ---------------------------------------------------------------- other callbacks

TEST(Callbacks, NoticeLineOpensDiagnosticsOnlyWhileConnected)
{
    Rig r(238);
    r.tn.COPYWRITEBUT();
    EXPECT_FALSE(r.w.isPageShown(ui::tabs::Diagnostics));
    ASSERT_TRUE(r.connect());
    // Connecting alone does not open the page; the callback has to be called again once the link
    // is up.
    EXPECT_FALSE(r.w.isPageShown(ui::tabs::Diagnostics));
    r.tn.COPYWRITEBUT();
    EXPECT_TRUE(r.w.isPageShown(ui::tabs::Diagnostics));
}

TEST(Callbacks, RightClickOnTheTestObjectAddsAnEntry)
{
    Rig r(239, [](sim::SimulatorOptions& o) { o.typeText = "SIDIIs"; });
    ASSERT_TRUE(r.connect());
    const std::string before = r.dir.read("isotestobject.txt");
    ui::Ring* ring = r.w.ring(Ctl::TESTOBJECT);
    const int entries = ring->count();
    // Three answers in turn: cancelled, not in the asked form, and correct. Only the last may add
    // an entry, so the ring grows by exactly one. The same text is already in the file, and a
    // duplicate is accepted.
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>{}, std::optional<std::string>{"VX"}, std::optional<std::string>{"V - Vehicle"}}) {
        r.op.expectPrompt(answer, "ADD ISO TEST OBJECT");
        emit ring->rightClicked();
        EXPECT_EQ(r.op.popups().back().text, "Enter a new test object in the form:\n 1 - Vehicle 1");
    }
    // Each right click used up its prompt, the rejected answers included.
    EXPECT_EQ(r.op.pendingExpectations(), 0u);
    ASSERT_EQ(ring->count(), entries + 1);
    EXPECT_EQ(ring->index(), entries);
    EXPECT_EQ(ring->label(), "V - Vehicle");
    // The value is the code of the entry's first character: 'V' is 86.
    EXPECT_EQ(ring->value().toInt(), 86);
    EXPECT_EQ(r.dir.read("isotestobject.txt"), before + "\nV - Vehicle");
    // The new choice also reaches the LED table, where the first character of the ISO code in each
    // of these six rows becomes that of the test object.
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(r.w.ledTable()->cellText(row, ui::ledcol::IsoCodes).at(0), 'V') << row;
    // The next start reads the new entry back.
    EXPECT_EQ(session::readTestObjects(r.dir.path / "isotestobject.txt").back(), "V - Vehicle");
}

TEST(Callbacks, LoaderButtonStopsTheIoCheckAndLoadsThroughTheWindow)
{
    Rig r(241);
    ASSERT_TRUE(r.connect());
    // The flag and the label are set by hand, with no loop running, to give the loader button
    // something to stop.
    r.app.ioCheckRunning = 1;
    r.w.setLabel(Ctl::CHECKIOBUT, "Stop");
    // Cancelled: the timer keeps running.
    r.op.expectFile(std::nullopt, " Select Torvan Firmware File");
    r.rc.LOADER();
    EXPECT_EQ(r.app.ioCheckRunning, 0);
    EXPECT_EQ(r.w.label(Ctl::CHECKIOBUT), "Check I/O");
    EXPECT_TRUE(r.w.timer()->isActive());
    // Cancelling the file choice comes before anything is sent, but the I/O check has been stopped
    // by then.
    EXPECT_EQ(r.sim.commandCount("LOADER"), 0);
    // A program loaded: LOADERMSG is gone again and the arm push-button back on.
    r.dir.write("fw.ldr", "S1\nS2\nS3\n");
    r.op.expectFile((r.dir.path / "fw.ldr").string());
    r.op.expectMessage("File Loader");
    // Set before the second call, which is the one that really loads.
    r.rc.loaderTiming.processTimeoutMs = 5000;
    r.rc.LOADER();
    EXPECT_EQ(r.op.messages().back().text, loadertext::LoadedOk);
    EXPECT_FALSE(r.w.isShown(Ctl::LOADERMSG));
    // One entry per line of the file written above.
    EXPECT_EQ(r.sim.loaderLines().size(), 3u);
    EXPECT_TRUE(r.sim.manualArmEnabled());
    // The number is exact, so an arm command added or dropped while connecting or loading shows up
    // here.
    EXPECT_EQ(r.sim.commandCount("MANARMENABLE"), 4);
    EXPECT_TRUE(r.w.timer()->isActive());
}

TEST(Callbacks, HelpAndReprocessButtons)
{
    // No connection is made: both buttons work without an instrument.
    Rig r(242);
    r.op.expectMessage("Help");
    r.w.button(Ctl::DEMOHELP)->click();
    EXPECT_EQ(r.op.popups().back().text,
              "PLOT HELP\n"
              "Zoom the plot by holding the CTRL key and Left mouse button and draw a box around the area of interest\n"
              "PAN the plot by holding the CTRL and SHIFT keys and Left mouse button and moving the mouse\n"
              "You can Zoom Out by holding the CTRL key and clicking the Right mouse button\n"
              "\n"
              "To get back to the original plot scales click the Stop Button and then restart Live mode");
    EXPECT_EQ(r.app.reprocessContinue, 0);
    // The button only sets the flag; in this test nothing is waiting for it.
    r.w.button(Ctl::REPROCESS_BUTTON)->click();
    EXPECT_EQ(r.app.reprocessContinue, 1);
}
