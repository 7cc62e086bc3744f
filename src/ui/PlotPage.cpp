// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PlotPage.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <array>
#include <memory>
#include <QPushButton>
#include <QTabWidget>
#include <qcustomplot.h>

#include "device/Connection.h"
#include "session/CalibrationFolder.h"
#include "ui/ExportPage.h"
#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/PlotData.h"
#include "ui/PlotPageView.h"
#include "ui/Screens.h"
#include "ui/SummaryPanel.h"
#include "ui/Widgets.h"

namespace torvan::ui {

namespace {

QFont legendFont()
{
    QFont f(plottext::LegendFont);
    // Where Courier New is not installed, another fixed-width face keeps the columns.
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(9);
    return f;
}

PlotControls readControls(const MainWindow& w)
{
    PlotControls c;
    c.filterValue = w.ring(Ctl::PLOTFILTER)->value().toInt();
    c.filterDimmed = w.isDimmed(Ctl::PLOTFILTER);
    c.relAbs = w.switchCtl(Ctl::REL_ABS_SWITCH)->value();
    c.relAbsDimmed = w.isDimmed(Ctl::REL_ABS_SWITCH);
    return c;
}

void writeControls(MainWindow& w, const PlotControls& c)
{
    w.ring(Ctl::PLOTFILTER)->selectValue(c.filterValue);
    w.setDimmed(Ctl::PLOTFILTER, c.filterDimmed);
    w.switchCtl(Ctl::REL_ABS_SWITCH)->setValue(c.relAbs);
    w.setDimmed(Ctl::REL_ABS_SWITCH, c.relAbsDimmed);
}

bool nothingLoaded(const MainWindow& w) { return w.string(Ctl::StrStatus)->text() == plottext::NothingLoaded; }

// The legend sits at the top of a column right of the plot, under the header
// line, which follows the legend's left edge.
void placeLegend(QCustomPlot* plot)
{
    QCPLegend* legend = plot->legend;
    if (legend->layout() != plot->axisRect()->insetLayout())
        return;  // placed already
    plot->axisRect()->insetLayout()->take(legend);
    auto* column = new QCPLayoutGrid;
    plot->plotLayout()->addElement(0, 1, column);
    plot->plotLayout()->setColumnStretchFactor(1, 0.001);
    column->addElement(0, 0, legend);
    column->addElement(1, 0, new QCPLayoutElement(plot));
    column->setRowStretchFactor(0, 0.001);
    column->setRowStretchFactor(1, 1);
    column->setMargins(QMargins(0, 0, 0, 0));
    legend->setMargins(QMargins(6, 4, 6, 4));
    legend->setFont(legendFont());
    legend->setBorderPen(QPen(QColor(0xA0, 0xA0, 0xA0)));
    legend->setIconSize(24, 12);
    legend->setRowSpacing(0);
}

// Paints the graph's label, the legend header, with each heading over its legend
// column ("Max" and "Min" over the ends of their numbers); the label keeps its text.
class HeaderPainter : public QObject {
public:
    explicit HeaderPainter(Graph* graph) : QObject(graph), graph_(graph) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QLabel* label = graph_->captionLabel();
        if (watched != label || event->type() != QEvent::Paint)
            return false;
        const QCustomPlot* plot = graph_->plot();
        const std::vector<LegendHeading> headings = legendHeadings(plot->legend, label->text());
        if (headings.empty())
            return false;  // no legend entry to stand over: the label as it is
        QPainter p(label);
        p.setFont(label->font());
        p.setPen(label->palette().color(QPalette::WindowText));
        const QFontMetricsF metrics(label->font());
        // The plot's pixels in the label's.
        const double shift = plot->geometry().left() - label->geometry().left();
        for (const LegendHeading& h : headings) {
            const double w = metrics.horizontalAdvance(h.text);
            const double x = shift + (h.alignRight ? h.x - w : h.x);
            p.drawText(QRectF(x, 0, w + 2, label->height()), Qt::AlignLeft | Qt::AlignVCenter, h.text);
        }
        return true;
    }

private:
    Graph* graph_;
};

// "WorldSID w/IRT   s/n 123   sled 17   12-31-2026   T1.CSV": the data set's
// type, serial number, test comment, date and file, for a saved picture.
QString pictureTitle(const DataSet& r, const QString& file)
{
    QStringList parts;
    parts << QString::fromStdString(r.typeName()).trimmed();
    if (!QString::fromStdString(r.serialNumber).trimmed().isEmpty())
        parts << "s/n " + QString::fromStdString(r.serialNumber).trimmed();
    parts << QString::fromStdString(r.testComment).trimmed() << QString::fromStdString(r.testDate).trimmed();
    const QString name = QFileInfo(QDir::fromNativeSeparators(file)).fileName();
    parts << (name.isEmpty() ? file : name);
    parts.removeAll(QString());
    return parts.join("   ");
}

}  // namespace

int SetupPlotScreen(GuiContext& gui)
{
    MainWindow& w = gui.window;
    Ring* choice = w.ring(Ctl::PLOTDATA);
    choice->clear();
    for (const PlotChoice& c : plotChoices(gui.record))
        choice->append(c.entry, c.value);
    choice->setIndex(0);
    w.setShown(Ctl::TN_DIR_MSG, false);
    PlotControls c = readControls(w);
    applyFilterRule(gui.record, c);
    applySetupZeroingRule(gui.record, c);
    writeControls(w, c);
    return 0;
}

void PlotData(GuiContext& gui)
{
    MainWindow& w = gui.window;
    if (nothingLoaded(w))
        return;
    Graph* graph = w.graph(Ctl::DATAPLOT);
    QCustomPlot* plot = graph->plot();
    const int value = w.ring(Ctl::PLOTDATA)->value().toInt();
    plot->clearPlottables();
    graph->captionLabel()->setVisible(true);
    placeLegend(plot);
    if (auto* view = plot->findChild<PlotPageView*>())
        view->forgetHistory();

    PlotControls controls = readControls(w);
    const QFont font = legendFont();
    const DataSet& record = gui.record;
    auto sink = [&](const PlotTrace& t) {
        QPen pen(toQColor(t.color), t.thickness, Qt::SolidLine);
        QCPAbstractPlottable* p = nullptr;
        if (t.trajectory) {
            auto* curve = new TrajectoryCurve(plot->xAxis, plot->yAxis);
            QVector<QCPCurveData> data(t.count);
            for (int i = 0; i < t.count; ++i)
                data[i] = QCPCurveData(i, t.x[i], t.y[i]);
            curve->data()->set(data, true);
            p = curve;
        } else {
            auto* g = new TimeTrace(plot->xAxis, plot->yAxis);
            QVector<QCPGraphData> data(t.count);
            bool sorted = true;
            for (int i = 0; i < t.count; ++i) {
                data[i] = QCPGraphData(t.x[i], t.y[i]);
                sorted = sorted && (i == 0 || t.x[i - 1] <= t.x[i]);
            }
            g->data()->set(data, sorted);
            g->setAdaptiveSampling(true);
            p = g;
        }
        p->setPen(pen);
        p->setName(QString::fromStdString(t.legend));
        if (QCPPlottableLegendItem* item = plot->legend->itemWithPlottable(p))
            item->setFont(font);
    };
    const PlotFrame frame = producePlot(gui.record, gui.workspace, value, controls, sink);
    writeControls(w, controls);
    if (record.sampleCount > 0 && static_cast<std::size_t>(record.sampleCount) > limits::TraceValues)
        gui.op.message("Plot Problem",
                       capacityMessage("Samples to plot", static_cast<std::size_t>(record.sampleCount), limits::TraceValues));

    graph->captionLabel()->setVisible(frame.showLabel);
    // Under its header line the legend is at least as wide as the header.
    plot->legend->setMinimumSize(
        frame.showLabel ? QFontMetrics(legendFont()).horizontalAdvance(graph->caption()) + 16 : 0, 0);
    plot->xAxis->setLabel(QString::fromStdString(frame.horizontalName));
    plot->yAxis->setLabel(QString::fromStdString(frame.verticalName));
    // Z of the dummy frame points down: the YZ views show it downwards so the
    // rib is seen the right way up.
    plot->yAxis->setRangeReversed(frame.verticalReversed);
    plot->legend->setVisible(plot->plottableCount() > 0);
    plot->rescaleAxes();
    // A little room around the traces, so that none runs along a frame edge.
    plot->xAxis->scaleRange(1.04);
    plot->yAxis->scaleRange(1.06);
    plot->replot();
    if (auto* view = plot->findChild<PlotPageView*>())
        view->valueUnit = QString::fromStdString(frame.valueUnit);
}

void PlotDataAgain(GuiContext& gui)
{
    PlotPageView* view = gui.window.graph(Ctl::DATAPLOT)->plot()->findChild<PlotPageView*>();
    if (!view) {
        PlotData(gui);
        return;
    }
    const PlotViewState kept = view->viewState();
    PlotData(gui);
    view->restoreViewState(kept);
}

void help(GuiContext& gui)
{
    gui.op.message(plottext::HelpTitle, std::string(plottext::Help) + plottext::HelpMore);
}

int FILESELECT(GuiContext& gui, const FileReadHooks& hooks)
{
    // The re-processing dialogue lays the Connect page out for the raw file's type,
    // and the window's layout follows it; a read that fails (a missing
    // calibration file) leaves the layout as it was. The data set in memory
    // describes itself either way.
    const DeviceType type = gui.info.deviceType;
    const std::string direction = gui.info.directionLabel;
    if (GetFileData(gui.record, gui.config, gui.op, hooks) == 0) {
        // A file read is on disk already; a re-processed raw data file is new data.
        gui.dataSetUnexported = gui.record.hasRawWords == 1;
        PlotData(gui);
        return 0;
    }
    gui.info.deviceType = type;
    gui.info.directionLabel = direction;
    return 0;
}

RawFileHooks windowRawFileHooks(GuiContext& gui)
{
    RawFileHooks h;
    h.prepareConnectPage = [&gui](const DataSet& raw) {
        MainWindow& w = gui.window;
        const std::string_view name = raw.profile().name;
        w.string(Ctl::TNtype)->setText(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        w.string(Ctl::CALDATE)->setText(QString::fromStdString(raw.calDate));
        // The LED table for the type, without asking an instrument.
        SetupScreens(gui, 0);
        for (Ctl c : {Ctl::LED_TABLE, Ctl::POSITION, Ctl::TESTOBJECT, Ctl::TN_DIRECTION})
            w.setDimmed(c, false);
    };
    // While the codes are being set, nothing may start another download, file read
    // or export (the pause would end inside it and the codes be taken from a page
    // that changed under it), nor a connect that lays the table out again.
    static constexpr Ctl held[] = {Ctl::FILESELECT, Ctl::BtnExport, Ctl::DOWNLOAD_BUT, Ctl::RAWDOWNLOAD,
                                   Ctl::CONNECT};
    auto wasDimmed = std::make_shared<std::array<bool, std::size(held)>>();
    h.showReprocessButton = [&gui, wasDimmed](bool show) {
        MainWindow& w = gui.window;
        if (show) {
            w.setActivePage(tabs::Connect);
            for (std::size_t i = 0; i < std::size(held); ++i) {
                (*wasDimmed)[i] = w.isDimmed(held[i]);
                w.setDimmed(held[i], true);
            }
            w.setShown(Ctl::REPROCESS_BUTTON, true);
            // Space now continues, instead of pressing again the button that started this.
            w.button(Ctl::REPROCESS_BUTTON)->setFocus(Qt::OtherFocusReason);
        } else {
            w.setShown(Ctl::REPROCESS_BUTTON, false);
            for (std::size_t i = 0; i < std::size(held); ++i)
                w.setDimmed(held[i], (*wasDimmed)[i]);
            w.setActivePage(tabs::Plot);
        }
    };
    // The operator edits codes and direction while every other callback stays
    // live, until REPROCESS_BUTTON sets reprocessContinue. The wait sleeps in the
    // event loop instead of spinning on it.
    h.awaitCodes = [&gui] {
        constexpr int LookEveryMs = 50;
        while (gui.app.reprocessContinue != 1)
            gui.op.wait(LookEveryMs);
        gui.app.reprocessContinue = 0;
    };
    h.ledCodeCell = [&gui](int led) {
        const LedTable* t = gui.window.ledTable();
        return led + 1 <= t->rows() ? t->cellText(led + 1, ledcol::IsoCodes).toStdString() : std::string();
    };
    h.directionLabel = [&gui] { return gui.window.ring(Ctl::TN_DIRECTION)->label().toStdString(); };
    // Where the download looks for them.
    h.calibrationFolder = session::calibrationFolder(gui.config);
    h.conversionState = &gui.conversion;
    h.workspace = &gui.workspace;
    return h;
}

FileReadHooks windowFileReadHooks(GuiContext& gui)
{
    FileReadHooks h;
    h.disconnect = [&gui] { Disconnect(gui.app); };
    h.ctrlScreens = [&gui] { CtrlScreens(gui); };
    h.showFilePath = [&gui](const std::string& path) {
        const QString p = QString::fromStdString(path);
        gui.window.string(Ctl::FILEBOX)->setText(p);
        gui.window.string(Ctl::StrStatus)->setText(p);
        gui.window.setDimmed(Ctl::BtnExport, false);
    };
    h.setupPlotScreen = [&gui] { SetupPlotScreen(gui); };
    h.setupExportScreen = [&gui] { SetupExportScreen(gui); };
    h.raw = windowRawFileHooks(gui);
    return session::summarizingReadHooks(std::move(h), gui.config, showSummary(gui));
}

PlotPage::PlotPage(GuiContext& gui) : gui_(gui)
{
    readHooks = windowFileReadHooks(gui);
    QCustomPlot* plot = gui.window.graph(Ctl::DATAPLOT)->plot();
    view_ = new PlotPageView(plot);
    placeLegend(plot);
    Graph* graph = gui.window.graph(Ctl::DATAPLOT);
    graph->captionLabel()->setFont(legendFont());
    // The header follows the legend; it must not widen the page.
    graph->captionLabel()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    graph->captionLabel()->setMinimumWidth(0);
    graph->captionLabel()->installEventFilter(new HeaderPainter(graph));
    connect(plot, &QCustomPlot::afterReplot, graph->captionLabel(), [graph] { graph->captionLabel()->update(); });
    view_->pictureText = [&gui, graph, view = view_] {
        PictureText t;
        t.title = pictureTitle(gui.record, gui.window.string(Ctl::FILEBOX)->text());
        t.unit = "Values in " + view->valueUnit;
        if (graph->captionLabel()->isVisible())
            t.header = graph->caption();
        t.headerFont = legendFont();
        return t;
    };
}

void PlotPage::wire()
{
    MainWindow& w = gui_.window;
    gui_.hooks.setupPlotScreen = [](GuiContext& g) { SetupPlotScreen(g); };
    connect(w.ring(Ctl::PLOTDATA), &Ring::committed, this, [this] { PlotData(gui_); });
    connect(w.ring(Ctl::PLOTFILTER), &Ring::committed, this, [this] { PlotDataAgain(gui_); });
    connect(w.switchCtl(Ctl::REL_ABS_SWITCH), &Switch::committed, this, [this] { PlotDataAgain(gui_); });
    connect(w.button(Ctl::PLOTHELP), &QPushButton::clicked, this, [this] { help(gui_); });
    connect(w.button(Ctl::FILESELECT), &QPushButton::clicked, this, [this] { FILESELECT(gui_, readHooks); });
    if (SummaryPanel* summary = w.summaryPanel())
        connect(summary->reportButton(), &QPushButton::clicked, this, [this] { REPORT(gui_); });
    // The page shows the data set in memory whenever it becomes the active page.
    connect(w.tab(), &QTabWidget::currentChanged, this, [this](int index) {
        if (index == tabs::Plot)
            PlotData(gui_);
    });
}

}  // namespace torvan::ui
