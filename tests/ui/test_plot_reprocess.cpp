// SPDX-License-Identifier: GPL-3.0-or-later
// A raw data file chosen with the Plot page's SELECT FILE: the Connect page laid
// out for its type, "Continue Reprocessing" waited for while the operator edits
// the codes, the conversion with the calibration file, the derived channels, and
// the plot; a missing calibration file leaves the data set in memory as it was.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTabWidget>
#include <qcustomplot.h>

#include "TempFolder.h"
#include "session/LedCodes.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "files/ExportFixtures.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/IRTraccCalcs.h"
#include "processing/LengthCalcs.h"
#include "sim/cal/CalibrationGenerator.h"
#include "support/FakeOperator.h"
#include "support/RawDownload.h"
#include "ui/ExportPage.h"
#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/PlotPage.h"
#include "ui/SummaryPanel.h"
#include "ui/Widgets.h"

using namespace torvan;
using ui::Ctl;

namespace {

constexpr int Rows = 400;
const LocalTime Now{2026, 12, 31, 7, 8, 9};

// A raw WorldSID download over a crash pulse, processed as the download driver
// does it (codes of test object 'D'), ready for its first export.
DataSet processedRawDownload(const Config& config, Operator& op, const std::string& calDir)
{
    DataSet r = torvan::testing::rawCrashDownload(WorldSid, "Left Side", Rows);
    setRawFileCodes(r, [&](int led) { return session::ledCodeCell(config, WorldSid, false, 'D', '0', led + 1); });
    ConversionState state;
    ConversionOptions options;
    options.calDirectory = calDir;
    EXPECT_EQ(ConvertWSIDdata(r, op, Side::Left, state, options), 0);
    EXPECT_TRUE(IRTraccCalcs(r, config.useMmeIrtChannelNames != 0));
    CalcChannelOffsets(r);
    EXPECT_TRUE(LengthCalcs(r));
    return r;
}

// The WorldSID codes of a shipped configuration.
Config wsidConfig()
{
    Config c;
    static const char* ribs[6] = {"SHRI", "TRRI", "TRRI", "TRRI", "ABRI", "ABRI"};
    static const char* fine1[6] = {"00", "01", "02", "03", "01", "02"};
    for (int n = 0; n < 18; ++n) {
        const std::string base = std::string(ribs[n / 3]) + " " + fine1[n / 3] + " ";
        c.wsidLeftCodes[static_cast<std::size_t>(n)] = base + (n % 3 == 0 ? "LE" : n % 3 == 1 ? "LM" : "LF");
        c.wsidRightCodes[static_cast<std::size_t>(n)] = base + (n % 3 == 0 ? "RE" : n % 3 == 1 ? "RM" : "RF");
    }
    return c;
}

struct Window {
    AppState app;
    Config config = wsidConfig();
    DataSet record;
    DeviceInfo info;
    torvan::testing::FakeOperator op;
    ui::MainWindow w;
    ui::GuiContext gui{w, app, config, record, info, op, {}};
    torvan::testing::TempFolder dir;
    app::TnMain tn{gui, dir.path};
    ui::PlotPage plotPage{gui};
    ui::ExportPage exportPage{gui};

    Window()
    {
        dir.write("isotestobject.txt", "D - Driver dummy\r\nP - Passenger dummy\r\nV - Vehicle\r\n");
        app::restoreTestObjects(w, dir.path);
        tn.quitOnClose = false;
        tn.wire();
        plotPage.wire();
        exportPage.wire();
        plotPage.readHooks.raw.calibrationFolder = dir.path.string();
        w.show();
    }
    std::string file(const std::string& name) const { return (dir.path / name).string(); }
    QCustomPlot* plot() const { return w.graph(Ctl::DATAPLOT)->plot(); }
    int page() const { return w.tab()->currentIndex(); }
};

// What the window showed while the re-processing waited.
struct Waiting {
    bool seen = false;
    bool buttonShown = false;
    int page = -1;
    std::string type, calDate, firstCode;
    bool tableOpen = false, objectOpen = false, directionOpen = false;
};

}  // namespace

TEST(PlotReprocess, RawDataFileGoesThroughTheDialogueAndIsPlotted)
{
    Window win;
    ASSERT_FALSE(sim::writeCalibrationFile(win.dir.path.string(), WorldSid, "123", "01-02-2025", "Left Side").empty());
    win.op.allowMessages = false;
    // The first export of the raw download writes the raw data file beside it.
    DataSet download = processedRawDownload(win.config, win.op, win.dir.path.string());
    ExportWritten written;
    ASSERT_EQ(FileSaveTo(win.op, win.config, download, {0, 0, 0}, win.file("T1.CSV"), Now, &written), 0);
    const std::string rdf = win.file("T1.RDF");
    ASSERT_EQ(written.lastFile, rdf);

    Waiting seen;
    win.op.onProcessEvents = [&] {
        if (seen.seen || !win.w.isShown(Ctl::REPROCESS_BUTTON))
            return;
        seen.seen = true;
        seen.buttonShown = true;
        seen.page = win.page();
        seen.type = win.w.string(Ctl::TNtype)->text().toStdString();
        seen.calDate = win.w.string(Ctl::CALDATE)->text().toStdString();
        seen.firstCode = win.w.ledTable()->cellText(1, ui::ledcol::IsoCodes).toStdString();
        seen.tableOpen = !win.w.isDimmed(Ctl::LED_TABLE);
        seen.objectOpen = !win.w.isDimmed(Ctl::TESTOBJECT);
        seen.directionOpen = !win.w.isDimmed(Ctl::TN_DIRECTION);
        // The operator chooses another test object, which rewrites the table's codes,
        // and presses "Continue Reprocessing".
        ASSERT_TRUE(win.w.ring(Ctl::TESTOBJECT)->selectValue(static_cast<int>('P')));
        emit win.w.ring(Ctl::TESTOBJECT)->committed();
        win.w.button(Ctl::REPROCESS_BUTTON)->click();
    };
    win.op.expectFile(rdf);
    win.op.expectMessage("Re-Processing Raw Data File");
    win.w.button(Ctl::FILESELECT)->click();

    EXPECT_EQ(win.op.pendingExpectations(), 0u);
    ASSERT_TRUE(seen.seen) << "the reader never waited for Continue Reprocessing";
    EXPECT_EQ(win.op.messages().front().text, "Set the ISO Codes and then click on Continue Reprocessing button");
    EXPECT_EQ(seen.page, ui::tabs::Connect);
    EXPECT_EQ(seen.type, "WorldSID");
    EXPECT_EQ(seen.calDate, "01-02-2025");
    EXPECT_TRUE(seen.tableOpen);
    EXPECT_TRUE(seen.objectOpen);
    EXPECT_TRUE(seen.directionOpen);
    EXPECT_EQ(seen.firstCode.substr(0, 2), "D ");  // the type's default test object

    // After the dialogue: button hidden, flag back, the Plot page shows the file.
    EXPECT_FALSE(win.w.isShown(Ctl::REPROCESS_BUTTON));
    EXPECT_EQ(win.app.reprocessContinue, 0);
    EXPECT_EQ(win.page(), ui::tabs::Plot);
    EXPECT_EQ(win.w.string(Ctl::FILEBOX)->text().toStdString(), rdf);
    EXPECT_EQ(win.w.string(Ctl::StrStatus)->text().toStdString(), rdf);
    EXPECT_FALSE(win.w.isDimmed(Ctl::BtnExport));

    // The data set: converted again with the calibration file, derived channels
    // added, codes from the LED table as the operator left it.
    const DataSet& r = win.record;
    EXPECT_EQ(r.deviceType, WorldSid);
    EXPECT_EQ(r.columnCount, 91);
    EXPECT_EQ(r.sampleCount, Rows);
    EXPECT_EQ(r.directionLabel, "Left Side");
    EXPECT_EQ(r.filePath, rdf);
    DataSet expected;
    expected.applyTypeGeometry(WorldSid);
    const char position = win.w.ring(Ctl::POSITION)->value().toInt();
    setRawFileCodes(expected,
                    [&](int led) { return session::ledCodeCell(win.config, WorldSid, false, 'P', position, led + 1); });
    for (int k = 0; k < 60; ++k)
        EXPECT_EQ(r.isoCodes[k], expected.isoCodes[k]) << k;
    for (int k = 60; k < 90; ++k)
        EXPECT_EQ(r.isoCodes[k].text()[0], 'P') << k;
    EXPECT_TRUE(std::equal(r.samples.begin(), r.samples.begin() + Rows * 91, download.samples.begin()));

    // Plotted: the WorldSID choices with the derived channels, the first drawn.
    EXPECT_EQ(win.w.ring(Ctl::PLOTDATA)->count(), 24);
    EXPECT_EQ(win.w.ring(Ctl::PLOTDATA)->label().toStdString(), "ribs 1-3 X");
    EXPECT_EQ(win.plot()->plottableCount(), 9);
    EXPECT_EQ(win.plot()->plottable(0)->name().left(13).trimmed().toStdString(), "SHRI 00 LE X");
    // Unfiltered and absolute, with enough pre-trigger data: both export rings open.
    EXPECT_FALSE(win.w.isDimmed(Ctl::ExportFilter));
    EXPECT_FALSE(win.w.isDimmed(Ctl::ExportAbsRel));

    // Summarised: the six ribs of the re-processed data set, with their peaks.
    const ui::SummaryPanel* summary = win.w.summaryPanel();
    ASSERT_NE(summary->summary(), nullptr);
    EXPECT_EQ(summary->summary()->identity.source, rdf);
    ASSERT_EQ(summary->table()->rowCount(), 6);
    for (int row = 0; row < 6; ++row)
        EXPECT_NE(summary->table()->item(row, 1)->text(), "-") << row;
}

TEST(PlotReprocess, MissingCalibrationFileLeavesTheDataSetAndThePlot)
{
    Window win;
    win.op.allowMessages = false;
    // A Polar data set in memory, read from a file and plotted.
    DataSet polar = torvan::testing::makeRecord(Polar, 300);
    for (int i = 0; i < polar.sampleCount; ++i) {
        polar.at(i, 0) = -10.0f + 0.1f * static_cast<float>(i);
        for (int c = 1; c < polar.columnCount; ++c)
            polar.at(i, c) = static_cast<float>(c + 0.01 * i);
    }
    polar.startTimeMs = -10.0f;
    ASSERT_EQ(FileSaveTo(win.op, win.config, polar, {0, 0, 0}, win.file("P.CSV"), Now), 0);
    ASSERT_EQ(ReadDataFile(win.record, win.file("P.CSV"), win.config, win.op, ui::windowFileReadHooks(win.gui)), 0);
    ui::PlotData(win.gui);
    const int traces = win.plot()->plottableCount();
    ASSERT_GT(traces, 0);
    const DataSet before = win.record;

    // A raw data file whose calibration file is not there.
    DataSet download = processedRawDownload(win.config, win.op, [&] {
        const std::string cal = win.file("cal");
        std::filesystem::create_directories(cal);
        EXPECT_FALSE(sim::writeCalibrationFile(cal, WorldSid, "123", "01-02-2025", "Left Side").empty());
        return cal;
    }());
    ASSERT_EQ(FileSaveTo(win.op, win.config, download, {0, 0, 0}, win.file("T2.CSV"), Now), 0);

    win.op.onProcessEvents = [&] {
        if (win.w.isShown(Ctl::REPROCESS_BUTTON))
            win.w.button(Ctl::REPROCESS_BUTTON)->click();
    };
    win.op.expectFile(win.file("T2.RDF"));
    win.op.expectMessage("Re-Processing Raw Data File");
    win.op.expectMessage(CalFileErrorTitle);
    win.w.button(Ctl::FILESELECT)->click();
    EXPECT_EQ(win.op.pendingExpectations(), 0u);
    EXPECT_EQ(win.op.messages().back().text, CalFileErrorText);

    // The data set is the Polar one, geometry and side included.
    const DataSet& r = win.record;
    EXPECT_EQ(r.deviceType, before.deviceType);
    EXPECT_EQ(r.ledCount, before.ledCount);
    EXPECT_EQ(r.coordsPerLed, before.coordsPerLed);
    EXPECT_EQ(r.ambientCount, before.ambientCount);
    EXPECT_EQ(r.samplePeriodMs, before.samplePeriodMs);
    EXPECT_EQ(r.directionLabel, before.directionLabel);
    EXPECT_EQ(r.columnCount, before.columnCount);
    EXPECT_EQ(r.filePath, win.file("P.CSV"));
    EXPECT_EQ(win.w.string(Ctl::FILEBOX)->text().toStdString(), win.file("P.CSV"));
    EXPECT_FALSE(win.w.isShown(Ctl::REPROCESS_BUTTON));
    EXPECT_EQ(win.app.reprocessContinue, 0);
    // The Plot page still draws the Polar set as before.
    ui::PlotData(win.gui);
    EXPECT_EQ(win.plot()->plottableCount(), traces);
}

// While "Continue Reprocessing" is awaited: the button has the focus, the wait
// sleeps instead of spinning, and nothing that would start a nested download,
// file read or export can be pressed; Space continues.
TEST(PlotReprocess, TheWaitForContinueHoldsTheNestedActionsAndFocusesTheButton)
{
    Window win;
    win.op.allowMessages = false;
    // The calibration files lie in the folder the configuration names.
    const std::string cal = win.file("cal");
    std::filesystem::create_directories(cal);
    ASSERT_FALSE(sim::writeCalibrationFile(cal, WorldSid, "123", "01-02-2025", "Left Side").empty());
    win.config.calibrationFolder = cal;
    win.plotPage.readHooks = ui::windowFileReadHooks(win.gui);
    DataSet download = processedRawDownload(win.config, win.op, cal);
    ASSERT_EQ(FileSaveTo(win.op, win.config, download, {0, 0, 0}, win.file("T3.CSV"), Now), 0);
    win.w.setDimmed(Ctl::BtnExport, false);  // a data set was in memory before

    static constexpr Ctl nested[] = {Ctl::FILESELECT, Ctl::BtnExport, Ctl::DOWNLOAD_BUT, Ctl::RAWDOWNLOAD,
                                     Ctl::CONNECT};
    bool seen = false;
    win.op.onProcessEvents = [&] {
        if (seen || !win.w.isShown(Ctl::REPROCESS_BUTTON))
            return;
        seen = true;
        EXPECT_EQ(win.w.focusWidget(), win.w.button(Ctl::REPROCESS_BUTTON));
        for (Ctl c : nested)
            EXPECT_TRUE(win.w.isDimmed(c)) << ui::ctlName(c);
        // Space on the focused control: "Continue Reprocessing", not a nested read.
        QTest::keyClick(win.w.focusWidget(), Qt::Key_Space);
    };
    win.op.expectFile(win.file("T3.RDF"));
    win.op.expectMessage("Re-Processing Raw Data File");
    win.w.button(Ctl::FILESELECT)->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(win.op.pendingExpectations(), 0u) << "no second file dialog";
    EXPECT_EQ(win.record.columnCount, 91) << "converted with the configured folder's calibration file";
    // The pause waited in the operator's wait (no busy loop).
    ASSERT_FALSE(win.op.waits().empty());
    for (int ms : win.op.waits())
        EXPECT_GT(ms, 0);
    // Afterwards the actions are as they were, and the new data set is owed an export.
    EXPECT_FALSE(win.w.isDimmed(Ctl::FILESELECT));
    EXPECT_FALSE(win.w.isDimmed(Ctl::BtnExport));
    EXPECT_TRUE(win.w.isDimmed(Ctl::DOWNLOAD_BUT)) << "no instrument connected";
    EXPECT_TRUE(win.gui.dataSetUnexported);
}
