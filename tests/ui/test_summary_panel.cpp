// SPDX-License-Identifier: GPL-3.0-or-later
// The Plot page's test summary in the real window: filled after a download from
// the simulated instrument and after a file read, its cells coloured by the
// configured limits, a peak in a run of bad samples flagged, "no pre-trigger
// average" for a download without 10 ms before the trigger (without a popup),
// and Report… writing the one-page PDF.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <qcustomplot.h>

#include <filesystem>
#include <string>

#include "WindowRig.h"
#include "files/FileSave.h"
#include "session/SummaryLimits.h"
#include "session/SummaryText.h"
#include "support/PdfText.h"
#include "ui/ExportPage.h"
#include "ui/PlotPage.h"
#include "ui/SummaryPanel.h"

using namespace torvan;
using ui::Ctl;

namespace {

const LocalTime Now{2026, 12, 31, 7, 8, 9};

struct Rig : torvan::testing::WindowRig {
    ui::PlotPage plotPage{gui};
    ui::ExportPage exportPage{gui};

    Rig(const std::string& address, const Configure& configure)
        : WindowRig(address, [](sim::SimulatorOptions& o) { o.status = 3; }, configure)
    {
        tn.stayWaitMs = 0;
        tn.wire();
        plotPage.wire();
        exportPage.wire();
    }

    ui::SummaryPanel* panel() const { return w.summaryPanel(); }
    QString cell(int row, int column) const { return panel()->table()->item(row, column)->text(); }
    int rowOf(const QString& rib) const
    {
        for (int r = 0; r < panel()->table()->rowCount(); ++r)
            if (cell(r, 0).startsWith(rib))
                return r;
        return -1;
    }

    ::testing::AssertionResult download(int startMs, int stopMs)
    {
        auto ok = connect();
        if (!ok)
            return ok;
        w.numeric(Ctl::DL_START_TIME)->setValue(startMs);
        w.numeric(Ctl::DL_STOP_TIME)->setValue(stopMs);
        if (tn.DOWNLOAD_BUT() != 0 && record.sampleCount == 0)
            return ::testing::AssertionFailure() << "the download failed";
        return ::testing::AssertionSuccess();
    }
};

// The thorax 2 rib's middle LED (LED 7) unseen over the rib's peak.
void dropoutOverThorax2Peak(sim::SimulatorOptions& o)
{
    o.dropoutLed = 7;
    o.dropoutFromMs = 34.0;
    o.dropoutToMs = 38.0;
}

}  // namespace

TEST(SummaryPanel, FollowsTheDownloadAndTheFileRead)
{
    Rig r("127.0.22.1", dropoutOverThorax2Peak);
    ui::SummaryPanel* panel = r.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->reportButton()->isEnabled()) << "nothing to report before a data set";
    ASSERT_TRUE(r.download(-20, 150));

    // One row per rib, in the order of the ribs.
    ASSERT_EQ(panel->table()->rowCount(), 6);
    const char* ribs[] = {"Shoulder", "Thorax 1", "Thorax 2", "Thorax 3", "Abdomen 1", "Abdomen 2"};
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(ribs[row]);
        EXPECT_TRUE(r.cell(row, 0).startsWith(ribs[row]));
        // The simulated ribs are pushed in by up to 40 mm, peaking 30 ms into a
        // 60 ms pulse from 5 ms on (later for the lower ribs).
        const double peak = r.cell(row, 1).toDouble(), at = r.cell(row, 2).toDouble();
        EXPECT_GT(peak, 20.0);
        EXPECT_LT(peak, 42.0);
        EXPECT_GT(at, 33.0);
        EXPECT_LT(at, 40.0);
        EXPECT_GT(r.cell(row, 5).toDouble(), 0.5) << "rate m/s";
        // No VC for the shoulder.
        EXPECT_EQ(r.cell(row, 3) == "-", row == 0);
    }

    // The peak of thorax 2 lies where its middle LED was unseen: flagged, and told.
    EXPECT_EQ(r.cell(2, 0), "Thorax 2 *");
    EXPECT_GT(r.cell(2, 6).toDouble(), 0.0) << "bad samples %";
    for (int row : {0, 1, 3, 4, 5})
        EXPECT_EQ(r.cell(row, 6), "0.0");
    const std::string notes = panel->notes()->text().toStdString();
    EXPECT_NE(notes.find("Thorax 2: the peak lies in a run of bad samples"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Thorax 2 Middle: bad samples between -10 ms and the peak"), std::string::npos) << notes;

    // Coloured by the WorldSID limits: thorax and abdomen peaks and every VC,
    // the shoulder (no limits) left plain.
    using session::PeakColumn, session::VcColumn, session::ratingColor, session::rateValue;
    const session::SummaryLimits limits = session::summaryLimitsFor(r.config, "WorldSID");
    for (int row = 1; row < 6; ++row) {
        const session::LimitBand& band = row <= 3 ? limits.thorax : limits.abdomen;
        EXPECT_EQ(ui::toRgb(panel->table()->item(row, PeakColumn)->background().color()),
                  ratingColor(rateValue(r.cell(row, PeakColumn).toDouble(), band)));
        EXPECT_EQ(ui::toRgb(panel->table()->item(row, VcColumn)->background().color()),
                  ratingColor(rateValue(r.cell(row, VcColumn).toDouble(), limits.vc)));
    }
    EXPECT_EQ(panel->table()->item(0, PeakColumn)->background().style(), Qt::NoBrush);

    // VC(t) of the three thorax ribs, over the whole data set.
    ASSERT_EQ(panel->vcPlot()->graphCount(), 3);
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(panel->vcPlot()->graph(g)->name(), ribs[g + 1]);
        EXPECT_EQ(panel->vcPlot()->graph(g)->data()->size(), r.record.sampleCount);
    }
    EXPECT_TRUE(panel->reportButton()->isEnabled());
    EXPECT_EQ(panel->summary()->identity.source, "downloaded from the instrument");

    // The same data set exported and read back with SELECT FILE: the panel follows.
    const std::string path = (r.dir.path / "T1.MME").string();
    ASSERT_EQ(FileSaveTo(r.op, r.config, r.record, {2, 0, 0}, path, Now), 0);
    const std::string written = (r.dir.path / "T1" / "T1.MME").string();
    const QString before = r.cell(1, 1);
    r.op.expectFile(written);
    r.w.button(Ctl::FILESELECT)->click();
    ASSERT_EQ(panel->summary()->identity.source, written);
    ASSERT_EQ(panel->table()->rowCount(), 6);
    EXPECT_NEAR(r.cell(1, 1).toDouble(), before.toDouble(), 0.11);
    EXPECT_EQ(r.cell(2, 0), "Thorax 2 *");
}

TEST(SummaryPanel, DownloadWithoutTenMillisecondsBeforeTheTriggerHasNoPreTriggerAverage)
{
    // A side-impact dummy of one LED per rib; any popup would fail the test.
    Rig r("127.0.22.2", [](sim::SimulatorOptions& o) { o.typeText = "SIDIIs"; });
    ASSERT_TRUE(r.download(-5, 100));
    ui::SummaryPanel* panel = r.panel();
    ASSERT_EQ(panel->table()->rowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(r.cell(row, 1), "-");
        EXPECT_EQ(r.cell(row, 3), "-");
        EXPECT_GT(r.cell(row, 5).toDouble(), 0.5) << "the rate needs no average";
    }
    EXPECT_TRUE(panel->notes()->text().startsWith("no pre-trigger average")) << panel->notes()->text().toStdString();
    EXPECT_TRUE(r.op.popups().empty());
}

TEST(SummaryPanel, ReportWritesTheOnePagePdf)
{
    Rig r("127.0.22.3", {});
    ASSERT_TRUE(r.download(-20, 120));
    ui::SummaryPanel* panel = r.panel();
    QPushButton* report = panel->reportButton();
    ASSERT_TRUE(report->isEnabled());

    // Cancelled: nothing is written.
    r.op.expectFile(std::nullopt, ui::summarytext::ReportTitle);
    report->click();
    EXPECT_TRUE(std::filesystem::is_empty(r.dir.path));

    const std::string pdf = (r.dir.path / "report.pdf").string();
    r.op.expectFile(pdf, ui::summarytext::ReportTitle);
    report->click();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(torvan::testing::pdfPages(pdf), 1);
    const std::string text = torvan::testing::pdfText(pdf);
    // The identity and the very cells of the window's table.
    EXPECT_NE(text.find("Torvan test report"), std::string::npos) << text;
    EXPECT_NE(text.find(r.record.testComment), std::string::npos);
    for (int row = 0; row < panel->table()->rowCount(); ++row)
        for (int c = 0; c < panel->table()->columnCount(); ++c)
            EXPECT_NE(text.find(r.cell(row, c).toStdString()), std::string::npos) << row << " " << c;

    // A folder that does not exist: the reason in a popup, no file.
    const std::string nowhere = (r.dir.path / "missing" / "report.pdf").string();
    r.op.expectFile(nowhere, ui::summarytext::ReportTitle);
    r.op.expectMessage(ui::summarytext::ReportError);
    report->click();
    EXPECT_EQ(r.op.pendingExpectations(), 0u);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}
