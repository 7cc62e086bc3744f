// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window "Torvan Ver 6.0": the tab control TAB with its five pages and
// every control of the catalogue, each reachable by its constant.

#include <QMainWindow>
#include <QTimer>
#include <QList>
#include <array>
#include <functional>
#include <span>

#include "common/Operator.h"
#include "ui/Controls.h"

class QTabWidget;
class QPushButton;
class QLabel;
class QCustomPlot;

namespace torvan::ui {

class Ring;
class Switch;
class StringField;
class NumericField;
class Lamp;
class Slide;
class LedTable;
class Graph;
class SummaryPanel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The one accessor from constant to control (QTimer for TIMER, QWidget otherwise).
    QObject* control(Ctl c) const { return controls_[static_cast<std::size_t>(c)]; }
    QWidget* widget(Ctl c) const;
    template <class T>
    T* as(Ctl c) const { return qobject_cast<T*>(control(c)); }

    // Typed shortcuts; nullptr when the constant is of another kind.
    Ring* ring(Ctl c) const;
    Switch* switchCtl(Ctl c) const;
    StringField* string(Ctl c) const;
    NumericField* numeric(Ctl c) const;
    QPushButton* button(Ctl c) const;
    Lamp* lamp(Ctl c) const;
    Slide* slide(Ctl c) const;
    QLabel* text(Ctl c) const;
    Graph* graph(Ctl c) const;
    LedTable* ledTable() const;
    QTimer* timer() const;
    QTabWidget* tab() const;
    QWidget* page(int index) const;
    // The Plot page's test summary.
    SummaryPanel* summaryPanel() const { return summaryPanel_; }

    // Attributes every control has.
    void setDimmed(Ctl c, bool dimmed);
    bool isDimmed(Ctl c) const;
    void setShown(Ctl c, bool shown);
    bool isShown(Ctl c) const;  // not explicitly hidden
    QString label(Ctl c) const;
    void setLabel(Ctl c, const QString& text);

    // Tab pages.
    void setPageShown(int index, bool shown);
    bool isPageShown(int index) const;
    void setActivePage(int index);
    int activePage() const;

    // The status box: text in its colour on a matching light background. A second
    // line of the text goes under the box (statusNote), so that it reads whole.
    void setStatus(const QString& text, Rgb color);
    QString statusText() const;
    QString statusNote() const;
    Rgb statusColor() const;

    // Asked before the window closes; false keeps it open (empty: it closes).
    std::function<bool()> closeGuard;

signals:
    // PANELCB events.
    void closeRequested();
    void gotFocus();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Tab and Shift+Tab go through the active page's controls in reading order,
    // then to the tab bar.
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void add(Ctl c, QObject* control);
    void fitStatusFont();
    qreal statusPointSize_ = 12.0;
    QLabel* statusNote_ = nullptr;
    QWidget* buildConnectPage();
    QWidget* buildPlotPage();
    QWidget* buildLivePage();
    QWidget* buildDiagnosticsPage();
    QWidget* buildExportPage();

    std::array<QObject*, ControlCount> controls_{};
    std::array<QString, 5> pageLabels_;
    SummaryPanel* summaryPanel_ = nullptr;
};

// The widgets of a control that Tab stops at, in order: those that take the
// keyboard, and of a switch only its chosen segment (as of a group of radio buttons).
QList<QWidget*> focusStops(QObject* control);
// The active-or-not page's controls in reading order (column by column, top to bottom).
std::span<const Ctl> readingOrder(int page);

// Preset entry of IPSELECT and IPADDRESS: the instrument's factory address.
inline constexpr const char* FactoryAddress = "192.168.1.100";

}  // namespace torvan::ui
