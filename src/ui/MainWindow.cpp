// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "common/Version.h"
#include "session/ExportRules.h"
#include "session/TestObjects.h"
#include "ui/Graph.h"
#include "ui/LedTable.h"
#include "ui/SummaryPanel.h"
#include "ui/Widgets.h"

namespace torvan::ui {

namespace {

// Builds the operator's main window: five tab pages whose controls are registered under Ctl ids,
// so that the rest of the program reaches them by id and not by widget pointer. The constructor
// builds the pages, and each build method creates its controls, sets their starting state and
// hands them to add. The accessors then look up what add stored, so an id can be used only after
// its page is built. The window also runs its own Tab order, fits the status text to its box, and
// asks closeGuard before it closes.
QPushButton* makeButton(const QString& text, QWidget* parent, const char* role = nullptr)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    if (role)
        b->setProperty("role", role);
    b->setMinimumHeight(30);
    return b;
}

QGroupBox* makeGroup(const QString& title, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    return g;
}

// Hidden controls keep their place so the page does not jump when the state changes.
void keepPlaceWhenHidden(QWidget* w)
{
    // sizePolicy returns a copy, so the changed policy has to be set back on the widget.
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

// Draws the folder tree of an ISO export in logical coordinates. The pixmap is allocated in device
// pixels, so 220 by 160 at a ratio of 2 gives 440 by 320 pixels and stays sharp. The coordinates
// are fixed: a smaller width or height cuts the picture off and does not scale it.
QPixmap isoIllustration(int width, int height, qreal dpr)
{
    QPixmap pm(QSize(width, height) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap holds undefined pixels, so it must be filled before anything is painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x33, 0x3d, 0x4a);
    const QColor folder(0xf2, 0xc1, 0x4e);
    // x and y are the top left corner of an outline 24 wide and 18 high, with the folder's raised
    // tab at its right. The name starts 32 to the right, on a baseline 14 below the top.
    auto drawFolder = [&](qreal x, qreal y, const QString& name) {
        p.setPen(QPen(ink, 1.2));
        p.setBrush(folder);
        QPainterPath path;
        path.moveTo(x, y + 4);
        path.lineTo(x + 10, y + 4);
        path.lineTo(x + 13, y);
        path.lineTo(x + 24, y);
        path.lineTo(x + 24, y + 18);
        path.lineTo(x, y + 18);
        path.closeSubpath();
        p.drawPath(path);
        p.setPen(ink);
        p.drawText(QPointF(x + 32, y + 14), name);
    };
    // Uses the same height and text offset as drawFolder, so that the names of files and folders
    // at one level line up.
    auto drawFile = [&](qreal x, qreal y, const QString& name) {
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x + 4, y, 16, 18));
        p.setPen(ink);
        p.drawText(QPointF(x + 32, y + 14), name);
    };
    QFont f = p.font();
    f.setPointSizeF(9);
    p.setFont(f);
    drawFolder(8, 8, "TEST");
    p.setPen(QPen(ink, 1));
    p.drawLine(QPointF(20, 28), QPointF(20, 118));
    // A branch meets its icon at half height: icons are 18 high, so the one at y = 38 gets its
    // branch at 47. The y values here must match those of the icons drawn below.
    for (qreal y : {38.0, 68.0})
        p.drawLine(QPointF(20, y + 9), QPointF(34, y + 9));
    drawFile(34, 38, "TEST.MME");
    drawFolder(34, 68, "CHANNEL");
    // The second trunk hangs from the CHANNEL folder, whose icon ends at y = 86, and carries the
    // two files inside it.
    p.drawLine(QPointF(46, 88), QPointF(46, 148));
    for (qreal y : {98.0, 128.0})
        p.drawLine(QPointF(46, y + 9), QPointF(60, y + 9));
    drawFile(60, 98, "TEST.CHN");
    drawFile(60, 128, "TEST.001 ...");
    return pm;
}

}  // namespace

// Order matters here: the tab widget is registered before setPageShown uses it, and the pages are
// inside the window before findChildren looks for their groups and layouts.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("PANEL");
    // The window enters itself in the table, so that it too has an entry under its id.
    controls_[static_cast<std::size_t>(Ctl::PANEL)] = this;
    setWindowTitle("Torvan Ver 6.0");

    auto* tabs = new QTabWidget(this);
    tabs->setDocumentMode(false);
    add(Ctl::TAB, tabs);
    // The labels, the pages and pageCtl below share one index, and page() repeats the same order.
    // The tabs:: constants are used as these indexes too, so a page that moves must move in all of
    // these places.
    pageLabels_ = {"Connect/Setup", "Plot", "Live Display", "Diagnostics", "Export"};
    QWidget* pages[] = {buildConnectPage(), buildPlotPage(), buildLivePage(), buildDiagnosticsPage(),
                        buildExportPage()};
    const Ctl pageCtl[] = {Ctl::Con_Tab, Ctl::Plot_Tab, Ctl::Curr_Tab, Ctl::Diag_Tab, Ctl::Export_Tab};
    // The pages are built without a parent; addTab takes them over, which also makes their group
    // boxes descendants of this window.
    for (int i = 0; i < 5; ++i) {
        add(pageCtl[i], pages[i]);
        tabs->addTab(pages[i], pageLabels_[static_cast<std::size_t>(i)]);
    }
    setCentralWidget(tabs);
    // The group boxes draw their own frame and padding: narrow layout margins keep
    // the whole window on a 1280x720 screen, title bar included.
    for (QGroupBox* group : findChildren<QGroupBox*>())
        if (QLayout* l = group->layout())
            l->setContentsMargins(6, 4, 6, 4);
    // No instrument at start: the pages that need one are not reachable.
    setPageShown(tabs::Live, false);
    // The local variable named tabs does not get in the way: a name before :: is looked up only
    // among namespaces and types.
    setPageShown(tabs::Diagnostics, false);
    // Polished now, and the layouts' cached sizes dropped, the first layout takes
    // the styled sizes: otherwise the window opens taller than its content needs.
    ensurePolished();
    for (QWidget* w : findChildren<QWidget*>())
        w->updateGeometry();
    for (QLayout* l : findChildren<QLayout*>())
        l->invalidate();
    // Room for the title bar and the frame on a 1280x720 screen.
    resize(1264, 680);
}

// Lists the widgets within one control at which Tab may stop, the control itself first and then
// its descendants. A null pointer or an object that is not a widget, such as the timer, gives an
// empty list.
QList<QWidget*> focusStops(QObject* control)
{
    QList<QWidget*> stops;
    auto* widget = qobject_cast<QWidget*>(control);
    if (!widget)
        return stops;
    auto takesTab = [widget](QWidget* w) {
        // A widget whose focus goes to another (a spin box's text) is no stop of its
        // own, nor is a window of its own (a drop-down's list).
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || w->window() != widget->window())
            return false;
        // In an exclusive button group only the checked button is a stop, so a group of two
        // buttons takes one press of Tab, not two. With no button checked, the group is passed
        // over.
        const auto* button = qobject_cast<QAbstractButton*>(w);
        return !(button && button->group() && button->group()->exclusive() && !button->isChecked());
    };
    if (takesTab(widget))
        stops << widget;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (takesTab(child))
            stops << child;
    return stops;
}

// Gives the Tab order of a page as a list of ids. The arrays are static, so the returned spans
// stay valid. Controls that may be hidden or disabled are listed as well, since focusNextPrevChild
// filters them at the time of the key press. A new control has to be entered here, or Tab passes
// it by. An unknown page gives an empty span.
std::span<const Ctl> readingOrder(int page)
{
    static constexpr Ctl connectPage[] = {
        Ctl::CONNECTION,    Ctl::IPADDRESS,      Ctl::IPSELECT,      Ctl::COMPORT,     Ctl::LISTEN,
        Ctl::CONNECT,       Ctl::TRIGGER_SET,    Ctl::TESTINFO,      Ctl::ERASE_BUT,   Ctl::CIRC_LIN_BUT,
        Ctl::TPOST,         Ctl::TSTOP,          Ctl::ARM_BUT,       Ctl::TRIGGER_BUT, Ctl::DL_START_TIME,
        Ctl::DL_STOP_TIME,  Ctl::DOWNLOAD_BUT,   Ctl::TESTOBJECT,    Ctl::POSITION,    Ctl::TN_DIRECTION,
        Ctl::LED_TABLE,     Ctl::GET_CUR_POS,    Ctl::REPROCESS_BUTTON, Ctl::SAVE_LED_INFO,
        Ctl::CANCEL_LED_CHANGES};
    static constexpr Ctl plotPage[] = {Ctl::FILESELECT,     Ctl::PLOTDATA, Ctl::PLOTFILTER,
                                       Ctl::REL_ABS_SWITCH, Ctl::PLOTHELP, Ctl::DATAPLOT};
    static constexpr Ctl livePage[] = {Ctl::GRAPH1, Ctl::DEMO_BUT, Ctl::DEMO_DIR_SW, Ctl::COORD_SYS_SW, Ctl::DEMOHELP};
    static constexpr Ctl diagnosticsPage[] = {
        Ctl::MUX_SW,       Ctl::S1KILL,       Ctl::S2KILL,     Ctl::S3KILL,    Ctl::S4KILL,        Ctl::S5KILL,
        Ctl::S6KILL,       Ctl::LEDSEL,       Ctl::LEDDRIVE,   Ctl::REDBLUE,   Ctl::TRIGGEROUT_SW, Ctl::ARMOUT_SW,
        Ctl::OTHEROUT_SW,  Ctl::BatteryOn_SW, Ctl::CHECKIOBUT, Ctl::RAMTEST,   Ctl::FLASHTEST,     Ctl::SDCARDTEST,
        Ctl::DISABLE_SD,   Ctl::RAWDOWNLOAD,  Ctl::LOADER};
    static constexpr Ctl exportPage[] = {Ctl::ExportAbsRel, Ctl::ExportFilter, Ctl::ExportFormat, Ctl::BtnExport};
    switch (page) {
    case tabs::Connect: return connectPage;
    case tabs::Plot: return plotPage;
    case tabs::Live: return livePage;
    case tabs::Diagnostics: return diagnosticsPage;
    case tabs::Export: return exportPage;
    default: return {};
    }
}

// Collects the stops of the active page, finds the one that has the focus and moves one step on or
// back. Past either end the focus goes to the tab bar, and from there back into the page.
// Returning true tells Qt that the key has been dealt with.
bool MainWindow::focusNextPrevChild(bool next)
{
    // The Qt focus chain follows the order the widgets were made in; the page's
    // reading order is its own list.
    QList<QWidget*> stops;
    // Built anew on each call, because controls are shown, hidden and dimmed while the program
    // runs.
    for (Ctl c : readingOrder(activePage()))
        for (QWidget* w : focusStops(control(c)))
            if (w->isVisible() && w->isEnabled())
                stops << w;
    QTabBar* bar = tab()->tabBar();
    QWidget* now = QApplication::focusWidget();
    // With no usable stop or no focus to start from, Qt's own chain decides. Past this test,
    // stops.front() and stops.back() are valid.
    if (stops.isEmpty() || !now)
        return QMainWindow::focusNextPrevChild(next);
    qsizetype at = -1;
    // The focus may sit on a widget inside a stop, such as an open cell editor in the LED table;
    // that counts as being at the stop. The first match ends the search.
    for (qsizetype i = 0; i < stops.size() && at < 0; ++i)
        if (stops[i] == now || stops[i]->isAncestorOf(now))
            at = i;
    // With five stops and the focus on the last (at = 4), Tab finds 5 < 5 false and goes to the
    // tab bar; Shift+Tab goes to stop 3. If the bar takes no Tab focus, the movement wraps round
    // within the page.
    QWidget* target = nullptr;
    if (at < 0)
        target = next ? stops.front() : stops.back();  // from the tab bar (or elsewhere) into the page
    else if (next ? at + 1 < stops.size() : at > 0)
        target = stops[next ? at + 1 : at - 1];
    else
        target = bar->focusPolicy() & Qt::TabFocus ? static_cast<QWidget*>(bar) : (next ? stops.front() : stops.back());
    // The reason is passed on because widgets act on it: a line edit, for one, selects its text
    // when it is reached by Tab.
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Stores the pointer under the id and names the object after it. The table does not own the
// control, its Qt parent does. Adding a second control under the same id replaces the first in the
// table. The name's length is passed explicitly, so it need not end in a zero.
void MainWindow::add(Ctl c, QObject* control)
{
    control->setObjectName(QString::fromLatin1(ctlName(c).data(), static_cast<int>(ctlName(c).size())));
    controls_[static_cast<std::size_t>(c)] = control;
}

// Null when the id holds no widget, as with the timer. The methods below that go through this test
// for null, so such an id is simply ignored.
QWidget* MainWindow::widget(Ctl c) const { return qobject_cast<QWidget*>(control(c)); }
Ring* MainWindow::ring(Ctl c) const { return as<Ring>(c); }
Switch* MainWindow::switchCtl(Ctl c) const { return as<Switch>(c); }
StringField* MainWindow::string(Ctl c) const { return as<StringField>(c); }
NumericField* MainWindow::numeric(Ctl c) const { return as<NumericField>(c); }
QPushButton* MainWindow::button(Ctl c) const { return as<QPushButton>(c); }
Lamp* MainWindow::lamp(Ctl c) const { return as<Lamp>(c); }
Slide* MainWindow::slide(Ctl c) const { return as<Slide>(c); }
QLabel* MainWindow::text(Ctl c) const { return as<QLabel>(c); }
Graph* MainWindow::graph(Ctl c) const { return as<Graph>(c); }
LedTable* MainWindow::ledTable() const { return as<LedTable>(Ctl::LED_TABLE); }
QTimer* MainWindow::timer() const { return as<QTimer>(Ctl::TIMER); }
QTabWidget* MainWindow::tab() const { return as<QTabWidget>(Ctl::TAB); }

// Null for an index outside 0 to 4. The order must be that of the tabs as the constructor adds
// them.
QWidget* MainWindow::page(int index) const
{
    static constexpr Ctl pageCtl[] = {Ctl::Con_Tab, Ctl::Plot_Tab, Ctl::Curr_Tab, Ctl::Diag_Tab, Ctl::Export_Tab};
    return index >= 0 && index < 5 ? widget(pageCtl[index]) : nullptr;
}

void MainWindow::setDimmed(Ctl c, bool dimmed)
{
    if (QWidget* w = widget(c))
        w->setEnabled(!dimmed);
}

// Also true when only a parent is disabled, since Qt counts a child of a disabled widget as
// disabled. An id without a widget is reported as not dimmed.
bool MainWindow::isDimmed(Ctl c) const
{
    const QWidget* w = widget(c);
    return w && !w->isEnabled();
}

void MainWindow::setShown(Ctl c, bool shown)
{
    if (QWidget* w = widget(c))
        w->setVisible(shown);
}

// Asks for the control's own hidden state and not whether it can be seen, so a control on a page
// that is not in front still counts as shown.
bool MainWindow::isShown(Ctl c) const
{
    const QWidget* w = widget(c);
    return w && !w->isHidden();
}

QString MainWindow::label(Ctl c) const { return controlLabel(control(c)); }
void MainWindow::setLabel(Ctl c, const QString& text) { setControlLabel(control(c), text); }

void MainWindow::setPageShown(int index, bool shown) { tab()->setTabVisible(index, shown); }
bool MainWindow::isPageShown(int index) const { return tab()->isTabVisible(index); }
void MainWindow::setActivePage(int index) { tab()->setCurrentIndex(index); }
int MainWindow::activePage() const { return tab()->currentIndex(); }

// Splits the status at its first line break: "A\nB\nC" puts A in the box and "B\nC" in the note
// under it. Without a break the note is emptied and hidden. Both widgets are made in
// buildConnectPage, which must have run before.
void MainWindow::setStatus(const QString& status, Rgb color)
{
    // The first line in the box, the rest under it.
    const qsizetype lineEnd = status.indexOf('\n');
    const QString text = lineEnd < 0 ? status : status.left(lineEnd);
    // The plain note is kept as a property, because the label receives a text with invisible break
    // marks in it. statusNote returns this property, so that callers get back what was set.
    statusNote_->setProperty("note", lineEnd < 0 ? QString() : status.mid(lineEnd + 1));
    // A path has no blanks to break at: it may break after each separator.
    QString wrappable = statusNote_->property("note").toString();
    // A zero-width space after a slash or backslash gives the word wrap a place to break without
    // showing anything.
    wrappable.replace('/', QStringLiteral("/\u200B")).replace('\\', QStringLiteral("\\\u200B"));
    statusNote_->setText(wrappable);
    statusNote_->setVisible(lineEnd >= 0);
    StringField* box = string(Ctl::STATUSBOX);
    box->setText(text);
    box->setTextColor(color);
    // A light tint of the text colour makes the state readable from across the room.
    const QColor c = toQColor(color);
    // The components are mapped from 0..1 to 0.88..1: pure red (1, 0, 0) becomes (1, 0.88, 0.88),
    // a pale pink on which the red text can be read.
    const QColor tint = QColor::fromRgbF(0.88f + 0.12f * c.redF(), 0.88f + 0.12f * c.greenF(),
                                         0.88f + 0.12f * c.blueF());
    // The formula would turn black into a grey of 0.88; black text gets this fixed, slightly
    // lighter grey.
    box->setTextBackground(color == colors::Black ? 0xEEEEEE : toRgb(tint));
    // Comes after setText, because it measures the text that now stands in the box.
    fitStatusFont();
}

// Starts from the full size each time, so the font grows again when the text gets shorter or the
// box wider. Steps of half a point lead down until the text fits or the size is no longer above 8:
// from 13.5 that is at most 11 steps. A text still too wide at that size is left so.
void MainWindow::fitStatusFont()
{
    // The longest status texts must still be read whole: shrink the large font as needed.
    QLineEdit* edit = string(Ctl::STATUSBOX)->edit();
    QFont f = edit->font();
    f.setPointSizeF(statusPointSize_);
    // The 12 pixels are held back from the width, so the text does not fill the box from edge to
    // edge.
    const int room = edit->contentsRect().width() - 12;
    while (f.pointSizeF() > 8.0 && QFontMetrics(f).horizontalAdvance(edit->text()) > room)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    edit->setFont(f);
}

// A new window size can change the width of the status box, so the font is fitted again once the
// base class has handled the event.
void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    fitStatusFont();
}

QString MainWindow::statusText() const { return string(Ctl::STATUSBOX)->text(); }
QString MainWindow::statusNote() const
{
    // Tests isHidden and not visibility, so that the note is still returned while another page is
    // in front.
    return statusNote_->isHidden() ? QString() : statusNote_->property("note").toString();
}
Rgb MainWindow::statusColor() const { return string(Ctl::STATUSBOX)->textColor(); }

// An unset closeGuard counts as consent. If the guard refuses, the window stays open and
// closeRequested is not emitted, so whoever listens to that signal may take the closing as
// settled.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closeGuard && !closeGuard()) {
        event->ignore();
        return;
    }
    emit closeRequested();
    event->accept();
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        emit gotFocus();
    // The box has its new width only after the layout has run, so the fitting waits for the next
    // turn of the event loop. With this as context, the call is dropped if the window is destroyed
    // first.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { fitStatusFont(); });
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------- Connect/Setup

QWidget* MainWindow::buildConnectPage()
{
    // Three columns side by side, with the notice line below them. Only the LED column has a
    // stretch factor, so it takes the width that the window gains.
    auto* page = new QWidget;
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(10, 10, 10, 6);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(10);
    root->addLayout(columns, 1);

    // Left: connection and identity.
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 0);

    auto* connGroup = makeGroup("Connection", page);
    auto* connLayout = new QVBoxLayout(connGroup);
    auto* connection = new Ring("Connect to Torvan via:", CaptionAt::Above, connGroup);
    connection->append("Ethernet", 0);
    connection->append("Serial", 1);
    add(Ctl::CONNECTION, connection);
    connLayout->addWidget(connection);

    auto* ipselect = new Ring("", CaptionAt::None, connGroup);
    // The factory address is both the text shown and the value of the entry, so the list is not
    // empty at the start.
    ipselect->append(FactoryAddress, QString(FactoryAddress));
    ipselect->setToolTip("Addresses used before");
    add(Ctl::IPSELECT, ipselect);
    auto* ipaddress = new StringField("IP Address", false, CaptionAt::Above, connGroup);
    ipaddress->setText(FactoryAddress);
    ipaddress->setMaxLength(255);
    add(Ctl::IPADDRESS, ipaddress);
    auto* comport = new Ring("Com Port", CaptionAt::Above, connGroup);
    // The values count from 0 and the captions from 1: "COM 1" has the value 0 and "COM 12" the
    // value 11. The ring starts hidden, while the address fields are shown.
    for (int i = 0; i < 12; ++i)
        comport->append(QString("COM %1").arg(i + 1), i);
    comport->hide();
    add(Ctl::COMPORT, comport);
    connLayout->addWidget(ipaddress);
    connLayout->addWidget(ipselect);
    connLayout->addWidget(comport);

    auto* listen = makeButton("Find Torvans", connGroup);
    add(Ctl::LISTEN, listen);
    connLayout->addWidget(listen);
    auto* connect = makeButton("CONNECT", connGroup, "primary");
    connect->setMinimumHeight(40);
    add(Ctl::CONNECT, connect);
    connLayout->addWidget(connect);
    left->addWidget(connGroup);

    auto* idGroup = makeGroup("Instrument", page);
    auto* idLayout = new QVBoxLayout(idGroup);
    idLayout->setSpacing(4);
    const struct {
        Ctl c;
        const char* caption;
    } identity[] = {{Ctl::TNtype, "Torvan Type:"},
                    {Ctl::SERNUM, "Serial Number:"},
                    {Ctl::FIRMWARE, "Firmware Version:"},
                    {Ctl::CALDATE, "Calibration Date:"}};
    // Captions above: the fields take the group's whole width, so that a type such
    // as "WorldSID Female" or a calibration date reads whole on a small screen.
    for (const auto& f : identity) {
        auto* field = new StringField(f.caption, true, CaptionAt::Above, idGroup);
        // The minimum width is measured with the field's own font, so it follows the font in use;
        // 16 pixels are added for the space around the text.
        field->edit()->setMinimumWidth(field->edit()->fontMetrics().horizontalAdvance("WorldSID Female") + 16);
        add(f.c, field);
        idLayout->addWidget(field);
    }
    // Above its field: the longest trigger texts need the group's whole width.
    auto* triggerSet = new Ring("Trigger Setting", CaptionAt::Above, idGroup);
    triggerSet->append("Rising  Edge", 0);
    triggerSet->append("Falling Edge", 1);
    triggerSet->append("Differential  - Rising Edge", 2);
    triggerSet->append("Diferential - Falling Edge", 3);
    add(Ctl::TRIGGER_SET, triggerSet);
    idLayout->addWidget(triggerSet);
    auto* testInfo = new StringField("Torvan Installed in ATD:", false, CaptionAt::Above, idGroup);
    testInfo->setToolTip("Test comment stored in the instrument");
    add(Ctl::TESTINFO, testInfo);
    idLayout->addWidget(testInfo);
    left->addWidget(idGroup);
    left->addStretch(1);

    // Middle: status, recording and download.
    auto* middle = new QVBoxLayout;
    columns->addLayout(middle, 0);

    auto* statusGroup = makeGroup("Status", page);
    auto* statusLayout = new QVBoxLayout(statusGroup);
    auto* status = new StringField("Torvan Status", true, CaptionAt::None, statusGroup);
    QFont big = status->edit()->font();
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setBold(true);
    status->edit()->setFont(big);
    // fitStatusFont takes this as its starting size, so it must be the enlarged size: a font of 10
    // points gives 13.5. Reading the size from the box later would not do, since the box may hold
    // a shrunken font by then.
    statusPointSize_ = big.pointSizeF();
    status->edit()->setAlignment(Qt::AlignCenter);
    status->edit()->setMinimumHeight(42);
    status->edit()->setMinimumWidth(330);
    add(Ctl::STATUSBOX, status);
    statusLayout->addWidget(status);
    // A status with more to say than the box holds (a file and the folder looked
    // in) goes on under it; the room is kept so that the page does not jump.
    statusNote_ = new QLabel(statusGroup);
    statusNote_->setObjectName("statusNote");
    statusNote_->setWordWrap(true);
    // Three lines of height stay reserved even while the note is empty and hidden.
    statusNote_->setMinimumHeight(3 * statusNote_->fontMetrics().lineSpacing());
    statusNote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    keepPlaceWhenHidden(statusNote_);
    statusNote_->hide();
    statusLayout->addWidget(statusNote_);
    middle->addWidget(statusGroup);

    auto* recGroup = makeGroup("Recording", page);
    auto* recLayout = new QGridLayout(recGroup);
    recLayout->setVerticalSpacing(4);
    auto* erase = makeButton("ERASE MEMORY", recGroup);
    add(Ctl::ERASE_BUT, erase);
    recLayout->addWidget(erase, 0, 0, 1, 2);
    auto* circLin = new Switch("Data Buffer Operation", "Linear", "Circular", CaptionAt::Above, recGroup);
    add(Ctl::CIRC_LIN_BUT, circLin);
    recLayout->addWidget(circLin, 1, 0, 1, 2);
    auto* tpost = new NumericField("Data to collect after Trigger (ms)", false, CaptionAt::Above, recGroup);
    // Times here are in milliseconds: up to 30 seconds after the trigger, with 2 seconds as the
    // starting value.
    tpost->setRange(0, 30000);
    tpost->setValue(2000);
    add(Ctl::TPOST, tpost);
    recLayout->addWidget(tpost, 2, 0, 1, 2);
    auto* linLabel = new QLabel("Linear Buffer", recGroup);
    linLabel->setProperty("role", "caption-strong");
    add(Ctl::LIN_BUF_LABEL, linLabel);
    auto* tstop = new NumericField("Time (ms) to collect after ARM", false, CaptionAt::Above, recGroup);
    tstop->setRange(10, 30000);
    tstop->setValue(30000);
    add(Ctl::TSTOP, tstop);
    recLayout->addWidget(linLabel, 3, 0, 1, 2);
    recLayout->addWidget(tstop, 4, 0, 1, 2);
    // The label and its field start hidden but keep their two grid rows, so the ARM button below
    // does not move when they appear.
    keepPlaceWhenHidden(linLabel);
    keepPlaceWhenHidden(tstop);
    linLabel->hide();
    tstop->hide();
    auto* arm = makeButton("ARM", recGroup, "primary");
    arm->setMinimumHeight(36);
    add(Ctl::ARM_BUT, arm);
    auto* trigger = makeButton("TRIGGER", recGroup, "danger");
    trigger->setMinimumHeight(36);
    // TRIGGER shares a grid row with ARM. Because its place is kept, ARM does not change its width
    // when TRIGGER is shown or hidden.
    keepPlaceWhenHidden(trigger);
    trigger->hide();
    add(Ctl::TRIGGER_BUT, trigger);
    recLayout->addWidget(arm, 5, 0);
    recLayout->addWidget(trigger, 5, 1);
    middle->addWidget(recGroup);

    auto* dlGroup = makeGroup("Download", page);
    auto* dlLayout = new QGridLayout(dlGroup);
    dlLayout->setVerticalSpacing(4);
    auto* dataCaption = new QLabel("Data in Torvan (ms)", dlGroup);
    add(Ctl::TEXTMSG, dataCaption);
    dlLayout->addWidget(dataCaption, 0, 0, 1, 2);
    auto* dataStart = new StringField("Start Time", true, CaptionAt::Above, dlGroup);
    auto* dataStop = new StringField("Stop Time", true, CaptionAt::Above, dlGroup);
    add(Ctl::DATA_STRT, dataStart);
    add(Ctl::DATA_STOP, dataStop);
    dlLayout->addWidget(dataStart, 1, 0);
    dlLayout->addWidget(dataStop, 1, 1);
    auto* splitter = new QFrame(dlGroup);
    splitter->setFrameShape(QFrame::HLine);
    splitter->setFrameShadow(QFrame::Sunken);
    add(Ctl::SPLITTER_3, splitter);
    dlLayout->addWidget(splitter, 2, 0, 1, 2);
    auto* dlCaption = new QLabel("Data To Download (ms)", dlGroup);
    add(Ctl::TEXTMSG_2, dlCaption);
    dlLayout->addWidget(dlCaption, 3, 0, 1, 2);
    auto* dlStart = new NumericField("Start Time", false, CaptionAt::Above, dlGroup);
    auto* dlStop = new NumericField("Stop Time", false, CaptionAt::Above, dlGroup);
    // The ranges reach below zero, because data may also lie before time zero.
    dlStart->setRange(-30000, 30000);
    dlStop->setRange(-30000, 30000);
    add(Ctl::DL_START_TIME, dlStart);
    add(Ctl::DL_STOP_TIME, dlStop);
    dlLayout->addWidget(dlStart, 4, 0);
    dlLayout->addWidget(dlStop, 4, 1);
    auto* download = makeButton("DOWNLOAD DATA", dlGroup, "primary");
    download->setMinimumHeight(36);
    add(Ctl::DOWNLOAD_BUT, download);
    dlLayout->addWidget(download, 5, 0, 1, 2);
    middle->addWidget(dlGroup);
    middle->addStretch(1);

    // Right: ISO settings and the LED table.
    auto* ledGroup = makeGroup("ISO Codes and LEDs", page);
    auto* ledLayout = new QVBoxLayout(ledGroup);
    auto* isoRow = new QHBoxLayout;
    auto* testObject = new Ring("ISO Test Object", CaptionAt::Above, ledGroup);
    add(Ctl::TESTOBJECT, testObject);
    auto* position = new Ring("ISO Position", CaptionAt::Above, ledGroup);
    // The value of an entry is the number of its one-character code: the code '1' gives 49. Going
    // through unsigned char keeps a code above 127 from turning negative. The text is passed with
    // its length, since a string_view need not end in a zero.
    for (std::string_view p : session::isoPositions())
        position->append(QString::fromUtf8(p.data(), static_cast<qsizetype>(p.size())),
                         static_cast<int>(static_cast<unsigned char>(session::entryCode(p))));
    add(Ctl::POSITION, position);
    auto* direction = new Ring("Torvan Pointed Toward Dummy", CaptionAt::Above, ledGroup);
    // The values of this ring are texts and not numbers, unlike those of the ISO position ring
    // beside it.
    direction->append("LEFT SIDE", QString("LE"));
    direction->append("RIGHT SIDE", QString("RI"));
    keepPlaceWhenHidden(direction);
    add(Ctl::TN_DIRECTION, direction);
    isoRow->addWidget(testObject, 3);
    isoRow->addWidget(position, 2);
    isoRow->addWidget(direction, 2);
    ledLayout->addLayout(isoRow);

    auto* table = new LedTable(ledGroup);
    add(Ctl::LED_TABLE, table);
    // The table starts with 18 rows, so its height may lie between 6 and 18 rows; the large
    // stretch factor below lets it grow towards the upper limit before the space under it does.
    table->setRowsShown(6);
    // The table takes the height the page has to spare (more rows at once).
    ledLayout->addWidget(table, 10);
    auto* ledButtons = new QHBoxLayout;
    auto* getCur = makeButton("Show Current XYZ's", ledGroup);
    add(Ctl::GET_CUR_POS, getCur);
    auto* save = makeButton("Save LED Setup to Torvan", ledGroup, "primary");
    auto* cancel = makeButton("Cancel Led Setup Changes", ledGroup);
    // The casts give the list one element type, without which the loop would not compile. Both
    // buttons start hidden and keep their place at the right end of the row.
    for (QWidget* w : {static_cast<QWidget*>(save), static_cast<QWidget*>(cancel)}) {
        keepPlaceWhenHidden(w);
        w->hide();
    }
    add(Ctl::SAVE_LED_INFO, save);
    add(Ctl::CANCEL_LED_CHANGES, cancel);
    ledButtons->addWidget(getCur);
    // Beside the table whose codes a re-processing waits for.
    auto* reprocess = makeButton("Continue Reprocessing", ledGroup, "primary");
    // This button keeps no place when hidden. It stands just before the stretch, which takes up
    // the difference, so its neighbours do not move.
    reprocess->hide();
    add(Ctl::REPROCESS_BUTTON, reprocess);
    ledButtons->addWidget(reprocess);
    ledButtons->addStretch(1);
    ledButtons->addWidget(save);
    ledButtons->addWidget(cancel);
    ledLayout->addLayout(ledButtons);
    // Room left once the table shows all its rows.
    ledLayout->addStretch(0);
    columns->addWidget(ledGroup, 1);

    // Bottom: the notice line with the transparent button laid over it.
    auto* noticeHolder = new QWidget(page);
    auto* stack = new QStackedLayout(noticeHolder);
    // By default a stacked layout shows one widget at a time; StackAll shows both, one over the
    // other.
    stack->setStackingMode(QStackedLayout::StackAll);
    // The program's version, as --version and the package give it.
    auto* notice = new QLabel(QString("Torvan Ver %1  \u2014  operator program of the Torvan chest deflection "
                                      "instrument  \u2014  free software under the GNU GPL, version 3 or later")
                                  .arg(QString::fromUtf8(Version)),
                              noticeHolder);
    notice->setAlignment(Qt::AlignCenter);
    notice->setProperty("role", "notice");
    add(Ctl::TEXTMSG_3, notice);
    auto* copyButton = new QPushButton(noticeHolder);
    copyButton->setFlat(true);
    copyButton->setAutoDefault(false);
    // The button cannot be seen, so it must not take the keyboard focus either; for the same
    // reason it is absent from readingOrder.
    copyButton->setFocusPolicy(Qt::NoFocus);
    copyButton->setCursor(Qt::ArrowCursor);
    copyButton->setStyleSheet("QPushButton { background: transparent; border: none; }");
    add(Ctl::COPYWRITEBUT, copyButton);
    stack->addWidget(copyButton);
    stack->addWidget(notice);
    // The button has to lie on top: under the notice label it would not receive the clicks.
    copyButton->raise();
    root->addWidget(noticeHolder);

    // The timer is set to one tick a second but not started here. The page owns it, and it is
    // registered like a control so that timer() finds it.
    auto* timer = new QTimer(page);
    timer->setInterval(1000);
    add(Ctl::TIMER, timer);
    return page;
}

// ---------------------------------------------------------------- Plot

QWidget* MainWindow::buildPlotPage()
{
    // A side column of fixed width stands at the left; the graph and the test summary share the
    // rest.
    auto* page = new QWidget;
    auto* root = new QHBoxLayout(page);
    root->setContentsMargins(10, 10, 10, 10);
    auto* side = new QVBoxLayout;
    auto* fileGroup = makeGroup("Data", page);
    auto* fileLayout = new QVBoxLayout(fileGroup);
    auto* select = makeButton("SELECT FILE", fileGroup, "primary");
    add(Ctl::FILESELECT, select);
    auto* fileBox = new StringField("Current File", true, CaptionAt::Above, fileGroup);
    add(Ctl::FILEBOX, fileBox);
    fileLayout->addWidget(select);
    fileLayout->addWidget(fileBox);
    side->addWidget(fileGroup);

    auto* viewGroup = makeGroup("View", page);
    auto* viewLayout = new QVBoxLayout(viewGroup);
    auto* plotData = new Ring("Plot Data", CaptionAt::Above, viewGroup);
    // A placeholder, so that the ring has an entry before there is anything to plot.
    plotData->append("No data", 0);
    add(Ctl::PLOTDATA, plotData);
    auto* plotFilter = new Ring("Filter Class", CaptionAt::Above, viewGroup);
    // The value of an entry is the filter class itself, with 0 for none. The export page uses the
    // same values in another order: position 1 is class 60 here and class 1000 there. Select by
    // value, not by position, when carrying a choice from one to the other.
    plotFilter->append("No Filter", 0);
    plotFilter->append("60", 60);
    plotFilter->append("180", 180);
    plotFilter->append("600", 600);
    plotFilter->append("1000", 1000);
    add(Ctl::PLOTFILTER, plotFilter);
    auto* relAbs = new Switch("Zeroing", "Relative", "Absolute", CaptionAt::Above, viewGroup);
    add(Ctl::REL_ABS_SWITCH, relAbs);
    auto* dirMsg = new QLabel("Torvan on ATD Left", viewGroup);
    dirMsg->hide();
    add(Ctl::TN_DIR_MSG, dirMsg);
    viewLayout->addWidget(plotData);
    viewLayout->addWidget(plotFilter);
    viewLayout->addWidget(relAbs);
    viewLayout->addWidget(dirMsg);
    side->addWidget(viewGroup);
    side->addStretch(1);
    auto* help = makeButton("HELP", page);
    add(Ctl::PLOTHELP, help);
    side->addWidget(help);
    // A layout cannot be given a fixed width, so the column sits in a widget of its own. setLayout
    // also makes that widget the parent of the column's controls.
    auto* sideHolder = new QWidget(page);
    sideHolder->setLayout(side);
    sideHolder->setFixedWidth(280);
    // Without this the holder's own margins would be added to the 10 pixels of the page.
    side->setContentsMargins(0, 0, 0, 0);
    root->addWidget(sideHolder);

    auto* graph = new Graph("Channel                 Max          Min", page);
    graph->setAxisNames("Time (ms)", "");
    // The graph has keys of its own (Ctrl+Space undoes a zoom).
    graph->plot()->setFocusPolicy(Qt::StrongFocus);
    // The legend header appears with the first plot (it lines up with the legend).
    graph->captionLabel()->setVisible(false);
    // The id stands for the whole Graph. Tab still reaches the plot inside it, because focusStops
    // searches the children and the plot accepts the focus.
    add(Ctl::DATAPLOT, graph);
    // The test summary under the traces, where the operator looks after every download.
    auto* split = new QSplitter(Qt::Vertical, page);
    // The handle cannot be dragged so far that the graph or the summary disappears.
    split->setChildrenCollapsible(false);
    split->addWidget(graph);
    // The summary has no Ctl id and is reached through this member, not through the table of
    // controls.
    summaryPanel_ = new SummaryPanel(split);
    split->addWidget(summaryPanel_);
    // The graph weighs more than the summary when the height is shared out, though the operator
    // can still move the handle.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    root->addWidget(split, 1);
    return page;
}

// ---------------------------------------------------------------- Live Display

QWidget* MainWindow::buildLivePage()
{
    // The mirror image of the plot page: the graph takes the spare width at the left, the controls
    // a fixed column at the right.
    auto* page = new QWidget;
    auto* root = new QHBoxLayout(page);
    root->setContentsMargins(10, 10, 10, 10);
    auto* graph = new Graph("", page);
    graph->setAxisNames("Y-axis (mm)", "X (mm)");
    add(Ctl::GRAPH1, graph);
    root->addWidget(graph, 1);

    auto* side = new QVBoxLayout;
    auto* group = makeGroup("Live Positions", page);
    auto* g = new QVBoxLayout(group);
    auto* demo = makeButton("START", group, "primary");
    demo->setMinimumHeight(40);
    add(Ctl::DEMO_BUT, demo);
    auto* dir = new Switch("LEDs on Dummy:", "Right", "Left", CaptionAt::Above, group);
    add(Ctl::DEMO_DIR_SW, dir);
    auto* coord = new Switch("Coordinate System", "Torvan", "Dummy", CaptionAt::Above, group);
    add(Ctl::COORD_SYS_SW, coord);
    g->addWidget(demo);
    g->addWidget(dir);
    g->addWidget(coord);
    side->addWidget(group);
    side->addStretch(1);
    auto* help = makeButton("HELP", page);
    add(Ctl::DEMOHELP, help);
    side->addWidget(help);
    auto* holder = new QWidget(page);
    // The same arrangement as on the plot page: the holder carries the fixed width, and its layout
    // gives up its margins.
    holder->setLayout(side);
    side->setContentsMargins(0, 0, 0, 0);
    holder->setFixedWidth(240);
    root->addWidget(holder);
    return page;
}

// ---------------------------------------------------------------- Diagnostics

QWidget* MainWindow::buildDiagnosticsPage()
{
    // Three columns share the spare width in the ratio 3 to 2 to 1: sensors, then LED drive with
    // inputs and outputs, then checks with firmware. The stretch at the foot of a column keeps its
    // groups at the top.
    auto* page = new QWidget;
    auto* root = new QHBoxLayout(page);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(10);

    auto* sensors = makeGroup("Sensors", page);
    auto* sg = new QGridLayout(sensors);
    sg->setVerticalSpacing(6);
    auto* mux = new Switch("INPUT MUX", "S1/S2", "S3/S4", CaptionAt::Above, sensors);
    add(Ctl::MUX_SW, mux);
    sg->addWidget(mux, 0, 0, 1, 3);
    // The three arrays run in parallel: index 0 picks S1KILL, S1A and S1B for the row of sensor 1.
    // A change to one array must be made in all three.
    const Ctl kill[] = {Ctl::S1KILL, Ctl::S2KILL, Ctl::S3KILL, Ctl::S4KILL, Ctl::S5KILL, Ctl::S6KILL};
    const Ctl sa[] = {Ctl::S1A, Ctl::S2A, Ctl::S3A, Ctl::S4A, Ctl::S5A, Ctl::S6A};
    const Ctl sb[] = {Ctl::S1B, Ctl::S2B, Ctl::S3B, Ctl::S4B, Ctl::S5B, Ctl::S6B};
    for (int i = 0; i < 6; ++i) {
        // The sensor is on at value 0 and off at value 1.
        auto* k = new Switch(QString("SENSOR %1").arg(i + 1), "Off", "On", CaptionAt::Above, sensors);
        k->setValues(1, 0);
        add(kill[i], k);
        auto* a = new NumericField(QString("Sensor %1 A").arg(i + 1), true, CaptionAt::Above, sensors);
        auto* b = new NumericField(QString("Sensor %1 B").arg(i + 1), true, CaptionAt::Above, sensors);
        a->setRange(-100000, 100000);
        b->setRange(-100000, 100000);
        add(sa[i], a);
        add(sb[i], b);
        // Sensors may be hidden singly, and the other rows then stay where they are.
        for (QWidget* w : {static_cast<QWidget*>(k), static_cast<QWidget*>(a), static_cast<QWidget*>(b)})
            keepPlaceWhenHidden(w);
        // Row 0 holds the input switch across all three columns, so sensor 1 (i = 0) goes to row 1
        // and sensor 6 to row 6.
        sg->addWidget(k, i + 1, 0);
        sg->addWidget(a, i + 1, 1);
        sg->addWidget(b, i + 1, 2);
    }
    auto* sensorColumn = new QVBoxLayout;
    sensorColumn->addWidget(sensors);
    sensorColumn->addStretch(1);
    root->addLayout(sensorColumn, 3);

    auto* mid = new QVBoxLayout;
    auto* ledGroup = makeGroup("LED Drive", page);
    auto* lg = new QVBoxLayout(ledGroup);
    auto* ledSel = new Slide("LED SELECT", ledGroup);
    // "NONE" takes position 0, so that a position equals its LED number: position 18 is LED 18.
    QStringList positions{"NONE"};
    for (int i = 1; i <= 18; ++i)
        positions << QString::number(i);
    ledSel->setPositions(positions);
    add(Ctl::LEDSEL, ledSel);
    auto* drive = new Slide("BRIGHTNESS", ledGroup);
    drive->setRange(0, 100);
    add(Ctl::LEDDRIVE, drive);
    auto* redBlue = new Switch("RED/BLUE", "RED", "BLUE", CaptionAt::Above, ledGroup);
    keepPlaceWhenHidden(redBlue);
    add(Ctl::REDBLUE, redBlue);
    lg->addWidget(ledSel);
    lg->addWidget(drive);
    lg->addWidget(redBlue);
    mid->addWidget(ledGroup);

    auto* ioGroup = makeGroup("Outputs and Inputs", page);
    auto* ig = new QGridLayout(ioGroup);
    const struct {
        Ctl c;
        const char* caption;
    } outs[] = {{Ctl::TRIGGEROUT_SW, "Trigger Out"},
                {Ctl::ARMOUT_SW, "Arm Out"},
                {Ctl::OTHEROUT_SW, "Other Out"},
                {Ctl::BatteryOn_SW, "Battery Control"}};
    // The switches fill column 0 from the top. The counter is reset before the lamps fill column
    // 1, which puts "Trigger Out" beside "Trigger In" and "Arm Out" beside "Arm In".
    int row = 0;
    for (const auto& o : outs) {
        auto* s = new Switch(o.caption, "On", "Off", CaptionAt::Above, ioGroup);
        keepPlaceWhenHidden(s);
        add(o.c, s);
        ig->addWidget(s, row++, 0);
    }
    const struct {
        Ctl c;
        const char* caption;
    } ins[] = {{Ctl::TRIGIN_LED, "Trigger In"},
               {Ctl::ARMIN_LED, "Arm In"},
               {Ctl::OTHERIN_LED, "Pushbutton In"},
               {Ctl::CHARGEON_LED, "Charge On"}};
    row = 0;
    for (const auto& i : ins) {
        auto* l = new Lamp(i.caption, ioGroup);
        keepPlaceWhenHidden(l);
        add(i.c, l);
        // Aligned to the bottom, the lamp stands level with the switch itself and not with the
        // caption above it.
        ig->addWidget(l, row++, 1, Qt::AlignBottom);
    }
    mid->addWidget(ioGroup);
    mid->addStretch(1);
    root->addLayout(mid, 2);

    auto* right = new QVBoxLayout;
    auto* tests = makeGroup("Checks", page);
    auto* tg = new QVBoxLayout(tests);
    auto* checkIo = makeButton("CHECK I/O", tests, "primary");
    add(Ctl::CHECKIOBUT, checkIo);
    tg->addWidget(checkIo);
    const struct {
        Ctl c;
        const char* text;
    } buttons[] = {{Ctl::RAMTEST, "Ram Test"},
                   {Ctl::FLASHTEST, "Flash Test"},
                   {Ctl::SDCARDTEST, "SD Card Test"},
                   {Ctl::DISABLE_SD, "DISABLE_SD"},
                   {Ctl::RAWDOWNLOAD, "DownLoad Raw Data"}};
    // Buttons appear in the order of the table, and hiding one leaves a gap so that the next does
    // not slide under the operator's pointer.
    for (const auto& b : buttons) {
        auto* w = makeButton(b.text, tests);
        keepPlaceWhenHidden(w);
        add(b.c, w);
        tg->addWidget(w);
    }
    right->addWidget(tests);
    auto* fw = makeGroup("Firmware", page);
    auto* fg = new QVBoxLayout(fw);
    auto* loader = makeButton("Load Firmware", fw);
    add(Ctl::LOADER, loader);
    auto* loaderMsg = new QLabel("Please Wait - Processing New  File", fw);
    loaderMsg->setAccessibleName("Loader");
    loaderMsg->setWordWrap(true);
    loaderMsg->setProperty("role", "caption-strong");
    // torvan::ui::Loader shows this label and repaints the page at once, before the loader blocks.
    // As the place is already reserved, the message can appear without a new layout.
    keepPlaceWhenHidden(loaderMsg);
    loaderMsg->hide();
    add(Ctl::LOADERMSG, loaderMsg);
    fg->addWidget(loader);
    fg->addWidget(loaderMsg);
    right->addWidget(fw);
    right->addStretch(1);
    root->addLayout(right, 1);
    return page;
}

// ---------------------------------------------------------------- Export

QWidget* MainWindow::buildExportPage()
{
    // The export group has a fixed width and stays at the top left, the picture beside it; the
    // stretch at the end takes the remaining width.
    auto* page = new QWidget;
    auto* root = new QHBoxLayout(page);
    root->setContentsMargins(10, 10, 10, 10);
    auto* group = makeGroup("Export", page);
    group->setFixedWidth(420);
    // Maximum lets the group be no higher than its contents need, so its frame does not run down
    // the whole page.
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    auto* g = new QVBoxLayout(group);
    g->setSpacing(8);
    auto* status = new StringField("Data in Memory", true, CaptionAt::Above, group);
    status->setText("Nothing to Export");
    add(Ctl::StrStatus, status);
    auto* absRel = new Ring("Data Zeroing", CaptionAt::Above, group);
    absRel->append("Absolute (no zeroing)", 0);
    absRel->append("Relative to Pre-T0 Average", 1);
    add(Ctl::ExportAbsRel, absRel);
    auto* filter = new Ring("Filtering", CaptionAt::Above, group);
    // The value is the filter class, 0 meaning unfiltered, as on the plot page; the letters are
    // part of the caption only.
    filter->append("Unfiltered", 0);
    filter->append("(A) Class 1000", 1000);
    filter->append("(B) Class 600", 600);
    filter->append("(C) Class 180", 180);
    filter->append("(D) Class 60", 60);
    add(Ctl::ExportFilter, filter);
    auto* format = new Ring("Export File Format", CaptionAt::Above, group);
    format->append("Comma Separated Values - *.CSV", 0);
    format->append("Diadem - *.DAT, *.R32", 1);
    format->append("ISO - *.MME, *.CHN", 2);
    add(Ctl::ExportFormat, format);
    // The ampersand is not shown as such: it makes E the button's shortcut key.
    auto* exportButton = makeButton("&Export", group, "primary");
    exportButton->setMinimumHeight(40);
    // Disabled from the start, in step with the status "Nothing to Export" above.
    exportButton->setEnabled(false);
    add(Ctl::BtnExport, exportButton);
    g->addWidget(status);
    g->addWidget(absRel);
    g->addWidget(filter);
    g->addWidget(format);
    const struct {
        Ctl c;
        const char* text;
    } notes[] = {{Ctl::AlreadyFiltered, session::exporttext::AlreadyFiltered},
                 {Ctl::NotEnoughPreT0, session::exporttext::NotEnoughPreT0},
                 {Ctl::DataAlreadyRel, session::exporttext::DataAlreadyRel}};
    for (const auto& n : notes) {
        auto* l = new QLabel(n.text, group);
        l->setProperty("role", "warning");
        // The three notes have separate places, so they can appear in any combination without
        // moving the export button below them.
        keepPlaceWhenHidden(l);
        l->hide();
        add(n.c, l);
        g->addWidget(l);
    }
    g->addSpacing(8);
    g->addWidget(exportButton);
    root->addWidget(group, 0, Qt::AlignTop);

    auto* pic = new QLabel(page);
    // Drawn once, while the page is built, at the pixel ratio the page has then.
    pic->setPixmap(isoIllustration(220, 160, devicePixelRatioF()));
    pic->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pic->setToolTip("An ISO MME export is a test folder with the .MME file and a CHANNEL folder");
    // Hidden without keeping its place; the stretch after it takes up the space, so the export
    // group stays put.
    pic->hide();
    add(Ctl::ISOpic, pic);
    root->addWidget(pic, 0, Qt::AlignTop);
    root->addStretch(1);
    return page;
}

}  // namespace torvan::ui
