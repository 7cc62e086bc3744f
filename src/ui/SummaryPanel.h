// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Plot page's test summary: a table rib | peak mm | at ms | VC max m/s |
// at ms | rate m/s | bad samples %, its peak and VC cells coloured by the
// configured limits, the notes the operator must see, a plot of VC(t) of the
// thorax ribs, and the Report… button of the one-page PDF report.

#include <QWidget>

#include <memory>

#include "session/DataSetSummary.h"
#include "ui/GuiContext.h"

class QCustomPlot;
class QLabel;
class QPushButton;
class QTableWidget;

namespace torvan::ui {

class SummaryPanel : public QWidget {
    Q_OBJECT
public:
    explicit SummaryPanel(QWidget* parent = nullptr);

    // Shows `summary` and keeps it for the report.
    void setSummary(session::DataSetSummary summary);
    // The summary shown; null before the first data set.
    const session::DataSetSummary* summary() const { return summary_.get(); }

    QTableWidget* table() const { return table_; }
    QLabel* notes() const { return notes_; }
    QLabel* limits() const { return limits_; }
    QCustomPlot* vcPlot() const { return vcPlot_; }
    QPushButton* reportButton() const { return report_; }

private:
    void fillTable(const session::DataSetSummary& s);
    void fillPlot(const session::DataSetSummary& s);

    std::unique_ptr<session::DataSetSummary> summary_;
    QTableWidget* table_;
    QLabel* notes_;
    QLabel* limits_;
    QCustomPlot* vcPlot_;
    QPushButton* report_;
};

// What the window does with the summary the session hands it after each load
// (a download, a raw-file re-processing or a file read): the Plot page's panel
// shows it.
session::SummaryReceiver showSummary(GuiContext& gui);

// Report…: asks where to save the report and writes it; a failure is shown as
// "Report Error". 0 or -1 (also when cancelled or nothing is summarised).
int REPORT(GuiContext& gui);

namespace summarytext {
inline constexpr const char* ReportTitle = "Save Test Report";
inline constexpr const char* ReportError = "Report Error";
}  // namespace summarytext

}  // namespace torvan::ui
