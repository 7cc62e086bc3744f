// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SummaryPanel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "report/ReportPdf.h"
#include "session/SummaryText.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace torvan::ui {

using namespace session;

namespace {

// Shows the summary of a data set as a rated table, notes, a limits legend and a VC plot, and
// writes it out as a PDF report. A summary arrives through the receiver that showSummary returns,
// which passes it to setSummary; that stores it and refills the views from the stored object.
// REPORT reads the panel's summary later and does nothing unless it is available.
QString qs(const std::string& s) { return QString::fromStdString(s); }

QString joined(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& l : lines)
        list << qs(l);
    return list.join('\n');
}

// The limits in a line, then a swatch of each rating colour.
QString limitsLegend(const DataSetSummary& s)
{
    // An empty text clears the legend left by an earlier data set.
    if (!s.available())
        return {};
    const std::string limits = limitsShortText(s);
    if (limits.empty())
        return NoLimitsText;
    // The label shows rich text, so the limits are escaped; a "<" in them would otherwise be read
    // as a tag.
    QString text = "Limits (higher / lower performance / capping): " + qs(limits).toHtmlEscaped() + "<br>";
    // Poor is listed twice, once for each value of the flag, because colours and name are looked
    // up from the whole Rating and not from the grade alone.
    const Rating swatches[] = {{Grade::Good, false}, {Grade::Adequate, false}, {Grade::Marginal, false},
                               {Grade::Weak, false}, {Grade::Poor, false},     {Grade::Poor, true}};
    for (const Rating& r : swatches)
        text += QString("<span style=\"background:%1; color:%2\">&nbsp;%3&nbsp;</span> ")
                    .arg(toQColor(ratingColor(r)).name(), toQColor(ratingTextColor(r)).name(),
                         QString::fromUtf8(ratingName(r).data(), static_cast<qsizetype>(ratingName(r).size())));
    return text;
}

}  // namespace

SummaryPanel::SummaryPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("SUMMARY_PANEL");
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    auto* group = new QGroupBox("Test Summary", this);
    auto* left = new QVBoxLayout(group);
    // The column count comes from SummaryColumns, the same array that gives the headings and
    // bounds the cell loop in fillTable.
    table_ = new QTableWidget(0, static_cast<int>(SummaryColumns.size()), group);
    table_->setObjectName("SUMMARY_TABLE");
    QStringList heads;
    for (const char* h : SummaryColumns)
        heads << h;
    table_->setHorizontalHeaderLabels(heads);
    table_->verticalHeader()->setVisible(false);
    // The minimum height below counts on this row height: 24 + 6 * 20 + 4 = 148 pixels. Change
    // both together.
    table_->verticalHeader()->setDefaultSectionSize(20);
    // Six ribs in view without scrolling.
    table_->setMinimumHeight(24 + 6 * 20 + 4);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With no selection and no focus, a highlight can't cover the rating colours of the cells.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    left->addWidget(table_, 1);

    notes_ = new QLabel("No data set loaded", group);
    notes_->setObjectName("SUMMARY_NOTES");
    notes_->setWordWrap(true);
    left->addWidget(notes_);

    auto* buttons = new QHBoxLayout;
    limits_ = new QLabel(group);
    limits_->setObjectName("SUMMARY_LIMITS");
    limits_->setWordWrap(true);
    limits_->setProperty("role", "notice");
    limits_->setTextFormat(Qt::RichText);
    buttons->addWidget(limits_, 1);
    report_ = new QPushButton(QStringLiteral("Report\u2026"), group);
    report_->setObjectName("SUMMARY_REPORT");
    report_->setAutoDefault(false);
    // Stays disabled until setSummary receives a summary that is available.
    report_->setEnabled(false);
    buttons->addWidget(report_);
    left->addLayout(buttons);
    root->addWidget(group, 3);

    vcPlot_ = new QCustomPlot(this);
    vcPlot_->setObjectName("SUMMARY_VC_PLOT");
    vcPlot_->setMinimumSize(320, 160);
    vcPlot_->xAxis->setLabel("Time (ms)");
    vcPlot_->yAxis->setLabel("VC (m/s)");
    // The axis rectangle sits in cell (0, 0) at first. The new row moves it down and frees that
    // cell for the title.
    vcPlot_->plotLayout()->insertRow(0);
    vcPlot_->plotLayout()->addElement(0, 0, new QCPTextElement(vcPlot_, "VC(t) of the thorax ribs"));
    vcPlot_->legend->setVisible(false);
    QFont legend = vcPlot_->legend->font();
    legend.setPointSizeF(8);
    vcPlot_->legend->setFont(legend);
    root->addWidget(vcPlot_, 2);
}

// Takes the summary by value and replaces the stored one, so a pointer to the former summary is
// invalid after this call.
void SummaryPanel::setSummary(DataSetSummary summary)
{
    summary_ = std::make_unique<DataSetSummary>(std::move(summary));
    fillTable(*summary_);
    fillPlot(*summary_);
    std::vector<std::string> lines = summaryNotes(*summary_);
    // Notes are what the operator must act on; they stand out.
    notes_->setProperty("role", lines.empty() ? "notice" : "warning");
    // Property selectors in a style sheet are evaluated when a widget is polished. Without this
    // the label would keep the colours of its former role.
    notes_->style()->unpolish(notes_);
    notes_->style()->polish(notes_);
    // Added after the role is chosen, so the quality line alone doesn't turn the label into a
    // warning.
    if (summary_->available())
        lines.push_back(qualityLine(*summary_));
    notes_->setText(joined(lines));
    limits_->setText(limitsLegend(*summary_));
    limits_->setToolTip(QString(RatingColorsText));
    report_->setEnabled(summary_->available());
}

// Builds new items for every cell. setItem deletes the item it replaces, so no colour or tooltip
// of an earlier summary remains, and a smaller row count drops the surplus rows.
void SummaryPanel::fillTable(const DataSetSummary& s)
{
    const std::vector<SummaryRow> rows = summaryRows(s);
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const SummaryRow& row = rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < static_cast<int>(SummaryColumns.size()); ++c) {
            auto* item = new QTableWidgetItem(qs(row.cells[static_cast<std::size_t>(c)]));
            item->setTextAlignment(Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight));
            // Only the peak and VC columns carry a rating; for the others the pointer is null and
            // the cell keeps its default colours.
            const Rating* rating = c == PeakColumn ? &row.peak : c == VcColumn ? &row.vc : nullptr;
            if (rating && rating->grade != Grade::Unrated) {
                item->setBackground(toQColor(ratingColor(*rating)));
                item->setForeground(toQColor(ratingTextColor(*rating)));
                item->setToolTip(QString::fromUtf8(ratingName(*rating).data(),
                                                   static_cast<qsizetype>(ratingName(*rating).size())));
            }
            table_->setItem(r, c, item);
        }
    }
}

void SummaryPanel::fillPlot(const DataSetSummary& s)
{
    vcPlot_->clearGraphs();
    const TestSummary& t = s.summary;
    // k also counts the channels that are skipped, so a trace's colour follows its channel's
    // position: if channel 1 isn't plotted, channels 0 and 2 still use colours 0 and 2.
    for (std::size_t k = 0; k < t.channels.size(); ++k) {
        const ChannelSummary& c = t.channels[k];
        if (!plotsVc(c))
            continue;
        QCPGraph* g = vcPlot_->addGraph();
        // Sample i lies at startTimeMs + i * samplePeriodMs: with a start of -10 ms and a period
        // of 0.1 ms, sample 100 falls at 0 ms.
        QVector<QCPGraphData> data(static_cast<qsizetype>(c.vc.size()));
        for (std::size_t i = 0; i < c.vc.size(); ++i)
            data[static_cast<qsizetype>(i)] =
                QCPGraphData(t.startTimeMs + static_cast<double>(i) * t.samplePeriodMs, c.vc[i]);
        // The true says the points are already sorted by time, which holds while the sample period
        // is positive, and saves a sort.
        g->data()->set(data, true);
        g->setAdaptiveSampling(true);
        g->setPen(QPen(toQColor(summaryTraceColor(static_cast<int>(k))), 1.5));
        g->setName(qs(c.name));
    }
    vcPlot_->legend->setVisible(vcPlot_->graphCount() > 0);
    vcPlot_->rescaleAxes();
    // Widens the fitted range about its centre, so 0 to 1 becomes -0.05 to 1.05. It must follow
    // rescaleAxes, which would discard the margin.
    vcPlot_->yAxis->scaleRange(1.1);
    vcPlot_->replot();
}

// The returned receiver holds a bare pointer to the panel and must not be called once the panel is
// gone. Without a panel the receiver is empty, so callers have to test it first.
session::SummaryReceiver showSummary(GuiContext& gui)
{
    SummaryPanel* panel = gui.window.summaryPanel();
    if (!panel)
        return {};
    return [panel](DataSetSummary summary) { panel->setSummary(std::move(summary)); };
}

// Returns 0 once the PDF is written, and -1 when there is no available summary, the file choice is
// cancelled or writing fails. Only a failed write shows a message.
int REPORT(GuiContext& gui)
{
    const SummaryPanel* panel = gui.window.summaryPanel();
    // The tests run from left to right, each protecting the pointer that the next one uses.
    if (!panel || !panel->summary() || !panel->summary()->available())
        return -1;
    FileDialogRequest request;
    request.save = true;
    request.title = summarytext::ReportTitle;
    request.defaultDirectory = gui.config.defaultStorageLocation;
    request.defaultFileSpec = "*.pdf";
    request.fileTypeList = "*.pdf";
    const std::optional<std::string> path = gui.op.selectFile(request);
    if (!path || path->empty())
        return -1;
    std::string error;
    if (!writeReportPdf(*panel->summary(), *path, error)) {
        gui.op.message(summarytext::ReportError, error);
        return -1;
    }
    return 0;
}

}  // namespace torvan::ui
