// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows is what is true, on the real widgets against the
// simulated instrument: a failed conversion leaves the pages on the data set in
// memory and says where the calibration file was looked for; a recording that was
// never downloaded, and a data set never exported, are not lost without a
// question; the erase waits go through the operator; connecting says so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <qcustomplot.h>
#include <thread>

#include "WindowRig.h"
#include "files/ExportFixtures.h"
#include "files/FileSave.h"
#include "processing/Calibration.h"
#include "processing/ConvertWorldsidData.h"
#include "sim/cal/CalibrationGenerator.h"
#include "ui/DownloadData.h"
#include "ui/ExportPage.h"
#include "ui/Graph.h"
#include "ui/PlotPage.h"

using namespace torvan;
using ui::Ctl;

namespace {

// The window as main wires it, its status box fed by the operator as the Qt
// operator feeds it, on 127.0.23.n.
struct Rig : torvan::testing::WindowRig {
    ui::PlotPage plotPage{gui};
    ui::ExportPage exportPage{gui};
    std::vector<std::string> statusSeen;

    Rig(int n, const Configure& configure)
        : WindowRig("127.0.23." + std::to_string(n), [](sim::SimulatorOptions& o) { o.eraseSectors = 3; }, configure)
    {
        op.onStatus = [this](std::string_view text, Rgb color) {
            statusSeen.emplace_back(text);
            w.setStatus(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), color);
        };
        tn.stayWaitMs = 0;
        // The download window of the shipped configuration.
        w.numeric(Ctl::DL_START_TIME)->setValue(-10);
        w.numeric(Ctl::DL_STOP_TIME)->setValue(400);
        tn.wire();
        plotPage.wire();
        exportPage.wire();
    }
};

void holdingWorldSid(sim::SimulatorOptions& o, const char* serial)
{
    o.typeText = "WorldSID";
    o.serialNumber = serial;
    o.status = 3;
    o.erased = false;
}

}  // namespace

TEST(WindowState, AFailedConversionLeavesThePagesOnTheDataSetTheyShow)
{
    // The data set in memory: the download of serial 57 (converted by the instrument).
    Rig first(10, [](sim::SimulatorOptions& o) { holdingWorldSid(o, "57"); });
    ASSERT_TRUE(first.connect());
    first.tn.DOWNLOAD_BUT();
    ASSERT_EQ(first.record.serialNumber, "57");
    const std::vector<float> samples57(first.record.samples.begin(),
                                       first.record.samples.begin() +
                                           static_cast<std::ptrdiff_t>(first.record.sampleCount) * first.record.columnCount);
    const QString label = first.w.string(Ctl::StrStatus)->text();
    ASSERT_EQ(label, ui::DownloadedText);

    // Serial 123 sends raw words; the configured folder holds no calibration file.
    sim::SimulatorOptions o = torvan::testing::WindowRig::options("127.0.23.11", {}, {});
    holdingWorldSid(o, "123");
    sim::Simulator second(o);
    ASSERT_TRUE(second.start()) << second.lastError();
    first.tn.CONNECT_BUT();  // DISCONNECT
    first.w.string(Ctl::IPADDRESS)->setText("127.0.23.11");
    first.tn.CONNECT_BUT();
    ASSERT_EQ(first.app.linkStatus, 3);
    const std::filesystem::path folder = first.dir.path / "cal";
    std::filesystem::create_directories(folder);
    first.config.calibrationFolder = folder.string();
    first.w.setActivePage(ui::tabs::Connect);
    first.op.expectMessage(CalFileErrorTitle);
    first.tn.DOWNLOAD_BUT();
    EXPECT_EQ(first.op.pendingExpectations(), 0u);
    EXPECT_EQ(first.op.messages().back().text, CalFileErrorText) << "the popup keeps its text";
    EXPECT_EQ(second.commandCount("RAWDUMP"), 1);

    // The pages go on naming and showing serial 57's data set, and stay where they were.
    EXPECT_EQ(first.record.hasRawWords, 0);
    ASSERT_GE(first.record.samples.size(), samples57.size());
    EXPECT_TRUE(std::equal(samples57.begin(), samples57.end(), first.record.samples.begin()));
    EXPECT_EQ(first.w.string(Ctl::StrStatus)->text(), label);
    EXPECT_EQ(first.w.string(Ctl::FILEBOX)->text(), label);
    EXPECT_EQ(first.w.activePage(), ui::tabs::Connect) << "neither Plot nor Export is raised";
    // The status says which file was looked for, and where, on a line under the box.
    const std::string name = calibrationFileName("123", "01-15-2026", "Left Side");
    EXPECT_EQ(first.w.statusText(), "Calibration file not found");
    const QString note = first.w.statusNote();
    EXPECT_TRUE(note.contains(QString::fromStdString(name))) << note.toStdString();
    EXPECT_TRUE(note.contains(QString::fromStdString(std::filesystem::absolute(folder).lexically_normal().string())))
        << note.toStdString();

    // With the file in the configured folder, the same download converts.
    ASSERT_FALSE(sim::writeCalibrationFile(folder.string(), WorldSid, "123", "01-15-2026", "Left Side").empty());
    first.tn.DOWNLOAD_BUT();
    EXPECT_EQ(first.record.hasRawWords, 1);
    EXPECT_EQ(first.record.columnCount, 91);
    EXPECT_EQ(first.w.string(Ctl::StrStatus)->text(), ui::DownloadedText);
    EXPECT_EQ(first.w.activePage(), ui::tabs::Export);
    EXPECT_TRUE(first.w.statusNote().isEmpty()) << "the next status clears the line";
    first.tn.CONNECT_BUT();
    second.stop();
}

TEST(WindowState, ARecordingNeverDownloadedIsErasedOnlyOnAnAnswerOtherThanTheDefault)
{
    Rig r(12, [](sim::SimulatorOptions& o) { holdingWorldSid(o, "57"); });
    ASSERT_TRUE(r.connect());
    // Enter (the default) keeps the recording.
    r.op.expectTwoButtons(0, "Erase Request");
    r.tn.ERASE_BUT();
    ASSERT_EQ(r.op.popups().size(), 1u);
    const auto& asked = r.op.popups().back();
    EXPECT_EQ(asked.text.rfind(app::workflowtext::EraseQuestion, 0), 0u) << "the question stays first";
    EXPECT_NE(asked.text.find("has not been downloaded"), std::string::npos) << asked.text;
    EXPECT_EQ(asked.defaultButton, 2) << "No is the default";
    EXPECT_EQ(r.sim.commandCount("ERASE"), 0);

    // Once downloaded, the question is the plain one.
    r.tn.DOWNLOAD_BUT();
    r.op.expectConfirm(true, "Erase Request");
    r.tn.ERASE_BUT();
    EXPECT_EQ(r.op.popups().back().text, app::workflowtext::EraseQuestion);
    EXPECT_EQ(r.app.linkStatus, 0);

    // A new recording has not been downloaded either.
    r.tn.ARM_BUT();
    r.tn.TRIGGER_BUT();
    for (int i = 0; i < 400 && r.app.linkStatus != 3; ++i) {
        r.tn.TIMER_TICK();
        QTest::qWait(5);
    }
    ASSERT_EQ(r.app.linkStatus, 3);
    r.op.expectTwoButtons(1, "Erase Request");
    r.tn.ERASE_BUT();
    EXPECT_EQ(r.app.linkStatus, 0) << "Yes erases";
}

TEST(WindowState, ClosingWithADataSetNotExportedAsksFirst)
{
    Rig r(13, [](sim::SimulatorOptions& o) { holdingWorldSid(o, "57"); });
    r.w.show();
    ASSERT_TRUE(r.connect());
    r.tn.DOWNLOAD_BUT();
    ASSERT_EQ(r.record.serialNumber, "57");

    // The default answer keeps the window, the link and the data set.
    r.op.expectTwoButtons(0, app::workflowtext::UnexportedTitle);
    EXPECT_FALSE(r.w.close());
    EXPECT_TRUE(r.w.isVisible());
    EXPECT_EQ(r.app.linkStatus, 3);
    EXPECT_EQ(r.op.popups().back().defaultButton, 2);
    EXPECT_NE(r.op.popups().back().text.find(ui::DownloadedText), std::string::npos) << "names the data set";
    EXPECT_FALSE(std::filesystem::exists(r.dir.path / "reinit.txt")) << "nothing of the close ran";

    // Exported, it closes without a question.
    const std::string path = (r.dir.path / "T1.CSV").string();
    r.op.expectFile(path);
    r.op.expectMessage(ui::exporttext::DoneTitle);
    ui::CB_BtnExport(r.gui);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(r.w.close());
    EXPECT_EQ(r.app.linkStatus, -1);
    EXPECT_TRUE(std::filesystem::exists(r.dir.path / "reinit.txt"));
}

TEST(WindowState, EraseWaitsThroughTheOperatorBetweenItsPolls)
{
    Rig r(14, [](sim::SimulatorOptions& o) { holdingWorldSid(o, "57"); });
    r.tn.erasePollMs = 1000;  // the program's own rhythm
    // The fake operator spends no time in a wait; the instrument needs a little.
    r.op.onProcessEvents = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    ASSERT_TRUE(r.connect());
    r.tn.DOWNLOAD_BUT();
    r.op.expectConfirm(true, "Erase Request");
    r.tn.ERASE_BUT();
    EXPECT_EQ(r.app.linkStatus, 0);
    // One wait of the rhythm before every progress query, and no other pause.
    const int polls = r.sim.commandCount("E");
    ASSERT_GT(polls, 0);
    EXPECT_EQ(static_cast<int>(r.op.waits().size()), polls);
    for (int ms : r.op.waits())
        EXPECT_EQ(ms, 1000);
}

TEST(WindowState, ConnectingSaysWhereUntilTheOutcomeWithABusyPointer)
{
    Rig r(15, [](sim::SimulatorOptions& o) { o.typeText = "50th ADJ"; });
    // The LED assignment is read in the middle of the connect.
    QString statusMeanwhile;
    Qt::CursorShape cursorMeanwhile = Qt::ArrowCursor;
    auto read = r.gui.hooks.getLedInfo;
    r.gui.hooks.getLedInfo = [&](ui::GuiContext& g) {
        statusMeanwhile = r.w.statusText();
        cursorMeanwhile = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        read(g);
    };
    ASSERT_TRUE(r.connect());
    EXPECT_EQ(statusMeanwhile, "Connecting to 127.0.23.15");
    EXPECT_EQ(cursorMeanwhile, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is back once connected";
    EXPECT_EQ(r.w.statusText(), "Connected - Idle");

    // Nothing at the address: the page says "Disconnected" by the time the popup tells why.
    r.tn.CONNECT_BUT();
    r.sim.stop();
    r.statusSeen.clear();
    r.op.expectMessage("Error");
    r.tn.CONNECT_BUT();
    ASSERT_FALSE(r.statusSeen.empty());
    EXPECT_EQ(r.statusSeen.front(), "Connecting to 127.0.23.15");
    EXPECT_EQ(r.w.statusText(), "Disconnected");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WindowState, FilesThatAreNotReadSayWhyInOnePopup)
{
    Rig r(16, {});
    // A data set in memory, read from a file and plotted.
    DataSet set = torvan::testing::makeRecord(Polar, 300);
    for (int i = 0; i < set.sampleCount; ++i)
        set.at(i, 0) = -10.0f + 0.1f * static_cast<float>(i);
    set.startTimeMs = -10.0f;
    const std::string csv = (r.dir.path / "P.CSV").string();
    ASSERT_EQ(FileSaveTo(r.op, r.config, set, {0, 0, 0}, csv, LocalTime{2026, 1, 2, 3, 4, 5}), 0);
    r.op.expectFile(csv);
    r.w.button(Ctl::FILESELECT)->click();
    ASSERT_EQ(r.record.filePath, csv);
    const int traces = r.w.graph(Ctl::DATAPLOT)->plot()->plottableCount();

    // The same file named in lower case, a folder, an ISO test folder without its channel files.
    std::filesystem::copy_file(csv, r.dir.path / "p.csv");
    DataSet iso = set;
    ASSERT_EQ(FileSaveTo(r.op, r.config, iso, {2, 0, 0}, (r.dir.path / "I.MME").string(), LocalTime{2026, 1, 2, 3, 4, 5}), 0);
    std::filesystem::remove_all(r.dir.path / "I" / "CHANNEL");
    const struct {
        std::string path;
        const char* says;
    } cases[] = {{(r.dir.path / "p.csv").string(), "Rename it to p.CSV"},
                 {r.dir.path.string(), "not a regular file"},
                 {(r.dir.path / "I" / "I.MME").string(), "CHANNEL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        r.op.clear();
        r.op.expectFile(c.path);
        r.op.expectMessage("Error in Plot");
        r.w.button(Ctl::FILESELECT)->click();
        EXPECT_EQ(r.op.pendingExpectations(), 0u);
        ASSERT_EQ(r.op.messages().size(), 1u) << "one popup";
        EXPECT_NE(r.op.messages()[0].text.find(c.says), std::string::npos) << r.op.messages()[0].text;
        // Nothing was read: the data set, its name and its plot stay.
        EXPECT_EQ(r.record.filePath, csv);
        EXPECT_EQ(r.w.string(Ctl::FILEBOX)->text().toStdString(), csv);
        EXPECT_EQ(r.w.graph(Ctl::DATAPLOT)->plot()->plottableCount(), traces);
    }
}
