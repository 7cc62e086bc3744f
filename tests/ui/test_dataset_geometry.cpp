// SPDX-License-Identifier: GPL-3.0-or-later
// The data set in memory keeps its own layout when the window is laid out for
// another instrument: a data set of one type (downloaded, or read from a file our
// writers wrote), then a connection to an instrument of another type, and the
// Plot and Export pages still describe the data set as it came in.

#include <gtest/gtest.h>

#include <QPushButton>
#include <qcustomplot.h>
#include <ostream>
#include <set>

#include "TempFolder.h"
#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "device/Connection.h"
#include "files/ExportFixtures.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"
#include "ui/ExportPage.h"
#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/PlotPage.h"
#include "ui/Screens.h"
#include "ui/Widgets.h"

using namespace torvan;
using ui::Ctl;

namespace {

sim::SimulatorOptions instrument(int n, const std::string& type)
{
    sim::SimulatorOptions o;
    o.address = "127.0.0." + std::to_string(n);
    o.log = false;
    o.timeScale = 100.0;
    o.typeText = type;
    o.serialNumber = type == "Polar" ? "31" : "57";
    o.calDate = type == "Polar" ? "03-04-2025" : "01-15-2026";
    o.status = 3;  // holding a recording
    return o;
}

// What the Plot page shows for every entry it offers.
struct PlotView {
    std::vector<std::string> entries;
    std::vector<std::string> traces;  // per entry: the legend names, trace sizes and sums
    bool operator==(const PlotView&) const = default;
};

void PrintTo(const PlotView& v, std::ostream* os)
{
    for (std::size_t i = 0; i < v.entries.size(); ++i)
        *os << "\n  " << v.entries[i] << " -> " << (i < v.traces.size() ? v.traces[i].substr(0, 160) : "");
}

struct Window {
    sim::Simulator first;
    sim::Simulator second;
    AppState app;
    Config config;
    DataSet record;
    DeviceInfo info;
    torvan::testing::FakeOperator op;
    ui::MainWindow w;
    ui::GuiContext gui{w, app, config, record, info, op, {}};
    torvan::testing::TempFolder dir;
    app::TnMain tn{gui, dir.path};
    ui::PlotPage plotPage{gui};
    ui::ExportPage exportPage{gui};
    std::set<const sim::Simulator*> started;

    Window(int firstAddress, const std::string& firstType, int secondAddress, const std::string& secondType)
        : first(instrument(firstAddress, firstType)), second(instrument(secondAddress, secondType))
    {
        dir.write("isotestobject.txt", "D - Driver dummy\r\nP - Passenger dummy\r\nV - Vehicle\r\n");
        app::restoreTestObjects(w, dir.path);
        app::wireServiceHooks(gui);
        tn.quitOnClose = false;
        tn.stayWaitMs = 0;
        tn.wire();
        plotPage.wire();
        exportPage.wire();
        config.defaultExportFormat = 0;  // CSV
        config.defaultRelativeAbsolute = 0;
    }
    ~Window()
    {
        Disconnect(app);
        first.stop();
        second.stop();
    }

    ::testing::AssertionResult connectTo(sim::Simulator& s)
    {
        if (app.linkStatus >= 0)
            tn.CONNECT_BUT();  // the same button disconnects
        if (started.insert(&s).second && !s.start())
            return ::testing::AssertionFailure() << "simulator: " << s.lastError();
        w.string(Ctl::IPADDRESS)->setText(QString::fromStdString(s.initialOptions().address));
        tn.CONNECT_BUT();
        if (app.linkStatus < 0)
            return ::testing::AssertionFailure() << "not connected to " << s.initialOptions().address;
        return ::testing::AssertionSuccess();
    }

    // The Export button with the page's choices, into `name` in the test folder.
    std::string exportAs(const std::string& name)
    {
        const std::string path = (dir.path / name).string();
        op.expectFile(path);
        op.expectMessage("Export Status");
        w.button(Ctl::BtnExport)->click();
        EXPECT_EQ(op.messages().back().text, "Export Successful") << name;
        return dir.read(name);
    }

    PlotView plotView()
    {
        PlotView v;
        ui::Ring* choice = w.ring(Ctl::PLOTDATA);
        QCustomPlot* plot = w.graph(Ctl::DATAPLOT)->plot();
        for (int i = 0; i < choice->count(); ++i) {
            v.entries.push_back(choice->labelAt(i).toStdString());
            choice->setIndex(i);
            ui::PlotData(gui);
            std::string traces;
            for (int k = 0; k < plot->plottableCount(); ++k) {
                QCPAbstractPlottable* p = plot->plottable(k);
                double sum = 0;
                int n = 0;
                if (auto* g = qobject_cast<QCPGraph*>(p))
                    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it, ++n)
                        sum += it->value;
                else if (auto* c = qobject_cast<QCPCurve*>(p))
                    for (auto it = c->data()->constBegin(); it != c->data()->constEnd(); ++it, ++n)
                        sum += it->key + it->value;
                traces += p->name().toStdString() + ":" + std::to_string(n) + ":" + std::to_string(sum) + ";";
            }
            v.traces.push_back(traces);
        }
        choice->setIndex(0);
        return v;
    }
};

// The first lines of a CSV export (its header).
std::string headerLines(const std::string& csv, int lines)
{
    std::size_t at = 0;
    for (int i = 0; i < lines && at != std::string::npos; ++i)
        at = csv.find('\r', at + 1);
    return csv.substr(0, at);
}

TEST(DataSetGeometry, DownloadedPolarSetIsExportedAndPlottedAsPolarAfterConnectingToAWorldSid)
{
    Window win(225, "Polar", 226, "WorldSID");
    ASSERT_TRUE(win.connectTo(win.first));
    ASSERT_EQ(win.info.deviceType, Polar);
    win.w.ring(Ctl::TN_DIRECTION)->setIndex(1);  // mounted on the right
    win.w.numeric(Ctl::DL_START_TIME)->setValue(-10);
    win.w.numeric(Ctl::DL_STOP_TIME)->setValue(200);
    win.tn.DOWNLOAD_BUT();
    ASSERT_EQ(win.first.commandCount("DUMPBINA"), 1);
    ASSERT_EQ(win.record.columnCount, 15);
    const std::string before = win.exportAs("BEFORE.CSV");
    ASSERT_NE(before.find("Right Side"), std::string::npos) << headerLines(before, 8);
    const PlotView plotBefore = win.plotView();
    ASSERT_FALSE(plotBefore.entries.empty());

    ASSERT_TRUE(win.connectTo(win.second));
    // The window is laid out for the instrument now connected ...
    EXPECT_EQ(win.w.string(Ctl::TNtype)->text(), "WorldSID");
    EXPECT_EQ(win.info.deviceType, WorldSid);
    EXPECT_EQ(win.info.profile().ledCount, 18);
    EXPECT_EQ(win.w.ledTable()->cellText(18, ui::ledcol::Led), "18");
    EXPECT_FALSE(win.w.ledTable()->cellText(18, ui::ledcol::IsoCodes).isEmpty());
    // ... while the data set in memory is still the Polar test.
    const std::string after = win.exportAs("AFTER.CSV");
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "before:\n" << headerLines(before, 8) << "\nafter:\n" << headerLines(after, 8);
    EXPECT_EQ(win.plotView(), plotBefore);
    ui::SetupPlotScreen(win.gui);
    EXPECT_EQ(win.plotView(), plotBefore);
    // The instrument's own layout is untouched by the export and the plots.
    EXPECT_EQ(win.info.deviceType, WorldSid);
    EXPECT_EQ(win.info.profile().ledCount, 18);
    EXPECT_EQ(win.info.profile().coordsPerLed, 3);
    EXPECT_EQ(win.info.directionLabel, "Left Side");
    EXPECT_EQ(win.info.serialNumber, "57");

    // A download from the new instrument replaces the data set, layout and all.
    win.w.numeric(Ctl::DL_START_TIME)->setValue(-10);
    win.w.numeric(Ctl::DL_STOP_TIME)->setValue(50);
    win.tn.DOWNLOAD_BUT();
    ASSERT_EQ(win.second.commandCount("DUMPBINA"), 1);
    EXPECT_GE(win.record.columnCount, 61);
    const std::string worldSid = win.exportAs("WSID.CSV");
    EXPECT_EQ(worldSid.rfind("Torvan Type: WorldSID", 0), 0u) << headerLines(worldSid, 2);
    EXPECT_NE(win.plotView(), plotBefore);
}

TEST(DataSetGeometry, FiftiethFileReadStaysFiftiethAfterConnectingToAWorldSid)
{
    Window win(227, "Polar", 228, "WorldSID");
    // A 50th Male test written by our CSV writer and read back.
    DataSet set = torvan::testing::makeRecord(Hybrid50th, 400);
    for (int i = 0; i < set.sampleCount; ++i)
        for (int c = 1; c < set.columnCount; ++c)
            set.at(i, c) = static_cast<float>(30 + c + (i % 17) * 0.25);
    set.directionLabel = "CENTER in X Dir";
    const std::string file = (win.dir.path / "SET.CSV").string();
    ASSERT_EQ(FileSaveTo(win.op, win.config, set, ExportChoice{0, 0, 0}, file, LocalTime{2026, 12, 31, 7, 8, 9}), 0);
    ASSERT_EQ(ReadDataFile(win.record, file, win.config, win.op, ui::windowFileReadHooks(win.gui)), 0);
    ASSERT_EQ(win.record.deviceType, Hybrid50th);
    const std::string before = win.exportAs("BEFORE.CSV");
    const PlotView plotBefore = win.plotView();

    ASSERT_TRUE(win.connectTo(win.second));
    EXPECT_EQ(win.info.deviceType, WorldSid);
    const std::string after = win.exportAs("AFTER.CSV");
    EXPECT_TRUE(after == before) << "before:\n" << headerLines(before, 8) << "\nafter:\n" << headerLines(after, 8);
    EXPECT_EQ(win.plotView(), plotBefore);
    // Another file read replaces it.
    DataSet polar = torvan::testing::makeRecord(Polar, 200);
    const std::string polarFile = (win.dir.path / "POLAR.CSV").string();
    ASSERT_EQ(FileSaveTo(win.op, win.config, polar, ExportChoice{0, 0, 0}, polarFile, LocalTime{2026, 12, 31, 7, 8, 9}), 0);
    ASSERT_EQ(ReadDataFile(win.record, polarFile, win.config, win.op, ui::windowFileReadHooks(win.gui)), 0);
    EXPECT_EQ(win.exportAs("POLAR2.CSV").rfind("Torvan Type: Polar,", 0), 0u);
    EXPECT_NE(win.plotView(), plotBefore);
}

}  // namespace
