// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli summary, download --summary and report against the simulator over
// loopback TCP: every instrument type gives its table (or says why it cannot),
// the window's summary panel shows the very numbers the command line prints for
// the same data set, and the report is one PDF page holding them.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "WindowPath.h"
#include "files/FileSave.h"
#include "session/SummaryText.h"
#include "sim/Simulator.h"
#include "support/PdfText.h"
#include "ui/PlotPage.h"
#include "ui/SummaryPanel.h"

using namespace torvan;
using namespace torvan::clitest;

namespace {

QStringList download(const std::string& address, const char* out, int startMs = -20, int stopMs = 120)
{
    return {"download", "--address", QString::fromStdString(address), "--start", QString::number(startMs),
            "--stop",   QString::number(stopMs), "--out", out, "--summary"};
}

QJsonObject json(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

// The rows of the text table: the cells between runs of two or more blanks.
std::vector<std::vector<std::string>> tableRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    const std::size_t head = text.find("\nrib ");
    if (head == std::string::npos)
        return rows;
    std::size_t at = text.find('\n', head + 1) + 1;
    const std::regex gap(" {2,}");
    while (at < text.size() && text[at] != '\n') {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        rows.emplace_back(std::sregex_token_iterator(line.begin(), line.end(), gap, -1), std::sregex_token_iterator());
        at = end + 1;
    }
    return rows;
}

// The window's table as the command line prints it: the cells, then the peak and
// VC ratings ("-" unrated).
std::vector<std::vector<std::string>> windowRows(const ui::SummaryPanel& panel)
{
    std::vector<std::vector<std::string>> rows;
    const QTableWidget* t = panel.table();
    for (int r = 0; r < t->rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < t->columnCount(); ++c)
            row.push_back(t->item(r, c)->text().toStdString());
        for (int c : {session::PeakColumn, session::VcColumn}) {
            const QString rating = t->item(r, c)->toolTip();
            row.push_back(rating.isEmpty() ? "-" : rating.toStdString());
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(CliSummary, EveryTypeGivesItsTable)
{
    WorkFolder dir;
    dir.sub("out");
    struct Type {
        const char* text;
        QStringList flags;
        int rows;
        bool viscous;  // the dummy has VC constants
    };
    const Type types[] = {
        {"Polar", {}, 6, false},
        {"5th Female", {}, 12, true},
        {"Hybrid III 50th", {}, 12, true},
        {"50th 3D", {}, 6, true},
        {"SIDIIs", {}, 6, true},
        {"SIDIIs", {"--direction", "right"}, 6, true},
        {"Ballistic", {}, 3, false},
        {"WorldSID", {}, 6, true},
        {"WorldSID 5th", {}, 6, true},
    };
    int n = 10;
    for (const Type& t : types) {
        SCOPED_TRACE(std::string(t.text) + " " + t.flags.join(' ').toStdString());
        const std::string address = "127.0.22." + std::to_string(n++);
        sim::Simulator simulator(holding(address, t.text, "57"));
        ASSERT_TRUE(simulator.start()) << simulator.lastError();
        const CliResult r = cli(dir.path(), download(address, "out/T.CSV") << "--json" << t.flags);
        ASSERT_EQ(r.exitCode, 0) << r;
        const QJsonObject o = json(r.out);
        ASSERT_TRUE(o["available"].toBool()) << r.out;
        EXPECT_TRUE(o["preTriggerAverage"].toBool());
        const QJsonArray ribs = o["ribs"].toArray();
        ASSERT_EQ(ribs.size(), t.rows);
        for (const QJsonValue& v : ribs) {
            const QJsonObject rib = v.toObject();
            SCOPED_TRACE(rib["rib"].toString().toStdString());
            // The simulated chest is pushed in by up to 40 mm, most at 30 ms into a
            // 60 ms pulse from 5 ms on: a positive compression there shows that the
            // channel and the sign compression has in it were picked right.
            EXPECT_GT(rib["peakMm"].toDouble(), 16.0);
            EXPECT_LT(rib["peakMm"].toDouble(), 42.0);
            EXPECT_GT(rib["peakMs"].toDouble(), 33.0);
            EXPECT_LT(rib["peakMs"].toDouble(), 42.0);
            EXPECT_GT(rib["rateMaxMps"].toDouble(), 0.5);
            EXPECT_EQ(rib["badPercent"].toDouble(), 0.0);
            const bool shoulder = rib["region"].toString() == "shoulder";
            EXPECT_EQ(rib["vcMaxMps"].isDouble(), t.viscous && !shoulder);
            if (rib["vcMaxMps"].isDouble()) {
                EXPECT_GT(rib["vcMaxMps"].toDouble(), 0.05);
            }
        }
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "T.CSV"));
        std::filesystem::remove(dir.path() / "out" / "T.CSV");
    }
}

TEST(CliSummary, AWorldSidFileWithoutIrTraccChannelsSaysWhy)
{
    WorkFolder dir;
    // A WorldSID data set of positions only, as a file names it without "w/IRT".
    DataSet r;
    r.applyTypeGeometry(WorldSid);
    r.resetTypeName();
    ASSERT_TRUE(r.setShape(400, 61));
    r.startTimeMs = -20.0f;
    for (int i = 0; i < 400; ++i) {
        r.at(i, 0) = -20.0f + 0.1f * static_cast<float>(i);
        for (int c = 1; c < 61; ++c)
            r.at(i, c) = 50.0f + static_cast<float>(c);
    }
    for (int k = 0; k < 60; ++k)
        r.isoCodes[static_cast<std::size_t>(k)] = k < 54 ? "D0TRRI01LEWSDS" + std::string(1, "XYZ"[k % 3]) + "0"
                                                         : "D0SENSTORE99PO00";
    r.rawFileSaved = 1;
    torvan::testing::FakeOperator op;
    Config config;
    ASSERT_EQ(FileSaveTo(op, config, r, {0, 0, 0}, dir.file("WS.CSV"), LocalTime{2026, 12, 31, 1, 2, 3}), 0);

    for (const char* command : {"summary", "report"}) {
        SCOPED_TRACE(command);
        QStringList args{command, "WS.CSV"};
        if (std::string(command) == "report")
            args << "WS.pdf";
        const CliResult result = cli(dir.path(), args);
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_EQ(result.err, "Error: No summary: the data set has no IR-TRACC style deflections (a WorldSID record "
                              "without \"w/IRT\")\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "WS.pdf"));
    }
    // A file of another program is refused by its reader, as the window refuses it.
    const std::filesystem::path foreign = std::filesystem::path(TORVAN_FOREIGN_FIXTURES) / "diadem-11" / "testdata.DAT";
    const CliResult refused = cli(dir.path(), {"summary", QString::fromStdString(foreign.string())});
    EXPECT_EQ(refused.exitCode, 1) << refused;
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(refused.err.empty());
}

TEST(CliSummary, AFileFilteredBeforeIsNotFilteredAgain)
{
    WorkFolder dir;
    dir.sub("out");
    const std::string address = "127.0.22.32";
    sim::Simulator simulator(holding(address, "SIDIIs", "57"));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    // The download's summary is of the data set in memory, which the export's filter leaves as it was.
    const CliResult downloaded = cli(dir.path(), download(address, "out/F.CSV") << "--json" << "--filter" << "60");
    ASSERT_EQ(downloaded.exitCode, 0) << downloaded;
    EXPECT_EQ(json(downloaded.out)["filterClass"].toInt(), 180);
    const CliResult read = cli(dir.path(), {"summary", "out/F.CSV", "--json"});
    ASSERT_EQ(read.exitCode, 0) << read;
    const QJsonObject o = json(read.out);
    EXPECT_EQ(o["filterClass"].toInt(), 0);
    EXPECT_TRUE(o["notes"].toArray().contains("the data set was filtered to class 60 before: it is not filtered again"))
        << read.out;
}

TEST(CliSummary, WindowAndCommandLineGiveTheSameNumbers)
{
    WorkFolder dir;
    dir.sub("out");
    const std::string address = "127.0.22.30";
    sim::SimulatorOptions o = holding(address, "WorldSID", "57");
    // The middle LED of thorax 2 unseen over its peak, so that a flag is compared too.
    o.dropoutLed = 7;
    o.dropoutFromMs = 34.0;
    o.dropoutToMs = 38.0;
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();

    const CliResult text = cli(dir.path(), download(address, "out/T1.CSV", -20, 150));
    ASSERT_EQ(text.exitCode, 0) << text;
    const std::vector<std::vector<std::string>> cliRows = tableRows(text.out);
    ASSERT_EQ(cliRows.size(), 6u) << text.out;
    EXPECT_EQ(cliRows[2][0], "Thorax 2 *");
    const CliResult fileText = cli(dir.path(), {"summary", "out/T1.CSV"});
    ASSERT_EQ(fileText.exitCode, 0) << fileText;
    const CliResult fileJson = cli(dir.path(), {"summary", "out/T1.CSV", "--json"});
    ASSERT_EQ(fileJson.exitCode, 0) << fileJson;

    InFolder here(dir.path());
    Window win(dir.path(), address);
    ui::PlotPage plotPage(win.gui);
    plotPage.wire();
    ASSERT_TRUE(win.connect());
    ASSERT_TRUE(win.download(-20, 150));
    const ui::SummaryPanel& panel = *win.w.summaryPanel();
    EXPECT_EQ(windowRows(panel), cliRows) << "after the download";

    // The command line's file read back in the window: the same table as its summary of the file.
    win.op.expectFile((dir.path() / "out" / "T1.CSV").string());
    win.w.button(ui::Ctl::FILESELECT)->click();
    EXPECT_EQ(win.op.pendingExpectations(), 0u);
    EXPECT_EQ(windowRows(panel), tableRows(fileText.out)) << "after the file read";
    // The JSON object holds the same values unrounded.
    const QJsonArray ribs = json(fileJson.out)["ribs"].toArray();
    ASSERT_EQ(ribs.size(), 6);
    for (int k = 0; k < 6; ++k) {
        const QJsonObject rib = ribs[k].toObject();
        EXPECT_EQ(session::fixedText(rib["peakMm"].toDouble(), 1), panel.table()->item(k, 1)->text().toStdString());
        EXPECT_EQ(session::fixedText(rib["rateMaxMps"].toDouble(), 2), panel.table()->item(k, 5)->text().toStdString());
        EXPECT_EQ(rib["peakInBadRun"].toBool(), k == 2);
    }
}

TEST(CliReport, OnePageHoldingTheSummary)
{
    WorkFolder dir;
    dir.sub("out");
    const std::string address = "127.0.22.31";
    sim::Simulator simulator(holding(address, "Hybrid III 50th", "57"));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    const CliResult text = cli(dir.path(), download(address, "out/T1.DAT"));
    ASSERT_EQ(text.exitCode, 0) << text;

    const CliResult r = cli(dir.path(), {"report", "out/T1.DAT", "out/T1.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r;
    const std::string pdf = (dir.path() / "out" / "T1.pdf").string();
    EXPECT_EQ(torvan::testing::pdfPages(pdf), 1);
    const std::string page = torvan::testing::pdfText(pdf);
    EXPECT_NE(page.find("Torvan test report"), std::string::npos) << page;
    EXPECT_NE(page.find("50th Male"), std::string::npos);
    const auto rows = tableRows(text.out);
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < 7; ++c)
            EXPECT_NE(page.find(row[c]), std::string::npos) << row[0] << " column " << c;

    // Bad names are refused before anything is read.
    for (const char* out : {"out/T1.txt", "missing/T1.pdf"}) {
        const CliResult bad = cli(dir.path(), {"report", "out/T1.DAT", out});
        EXPECT_EQ(bad.exitCode, 2) << bad;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / out));
    }
}
