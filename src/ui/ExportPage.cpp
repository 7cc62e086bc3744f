// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ExportPage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <future>

#include "files/FileSave.h"
#include "session/ExportRules.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace torvan::ui {

namespace {

// Drives the Export page: it sets the rings from the configuration and the loaded data set, runs
// an export on a second thread behind a progress dialog, and paints the picture of the ISO folder
// layout. A click on BtnExport goes through CB_BtnExport to exportWithProgress, where the writer
// thread sends its popups back through UiThreadOperator while the calling thread keeps handling
// events. The text in StrStatus decides whether a data set counts as loaded. ExportPage::wire
// connects all this to the window and to the hook that a download calls.
bool nothingLoaded(const MainWindow& w) { return w.string(Ctl::StrStatus)->text() == "Nothing to Export"; }

// Compares the ring's value, not its index, so reordering the entries does not matter.
void showIsoPicture(MainWindow& w) { w.setShown(Ctl::ISOpic, w.ring(Ctl::ExportFormat)->value().toInt() == 2); }

// Hands the export's popups to the user-interface thread while the file is
// written on another one; the caller's thread keeps the progress dialog painted.
class UiThreadOperator : public Operator {
public:
    // Keeps only a reference: the inner operator must outlive this object.
    explicit UiThreadOperator(Operator& inner) : inner_(inner) {}

    void message(std::string_view title, std::string_view text) override
    {
        // The lambda may capture locals by reference, because onUi returns only after it has run.
        // The same holds for the other calls below.
        const std::string t(title), x(text);
        onUi([&] { inner_.message(t, x); });
    }
    bool confirm(std::string_view title, std::string_view text) override
    {
        bool r = false;
        const std::string t(title), x(text);
        onUi([&] { r = inner_.confirm(t, x); });
        return r;
    }
    int twoButtons(std::string_view title, std::string_view text, std::string_view b1, std::string_view b2,
                   int def) override
    {
        // Starts at the default button, which is the answer if the call is not delivered.
        int r = def;
        const std::string t(title), x(text), s1(b1), s2(b2);
        onUi([&] { r = inner_.twoButtons(t, x, s1, s2, def); });
        return r;
    }
    std::optional<std::string> prompt(std::string_view title, std::string_view text, std::size_t n) override
    {
        std::optional<std::string> r;
        const std::string t(title), x(text);
        onUi([&] { r = inner_.prompt(t, x, n); });
        return r;
    }
    std::optional<std::string> selectFile(const FileDialogRequest& request) override
    {
        std::optional<std::string> r;
        onUi([&] { r = inner_.selectFile(request); });
        return r;
    }
    // The export's own progress dialog is already up.
    void progressOpen(std::string_view, std::string_view) override {}
    void progressUpdate(int) override {}
    void progressClose() override {}
    void statusText(std::string_view text, Rgb color) override
    {
        const std::string x(text);
        onUi([&] { inner_.statusText(x, color); });
    }
    // Empty because the waiting thread handles the events, in the loop of exportWithProgress.
    void processEvents() override {}
    // The writer runs on its own thread: pausing it keeps the window painting.
    void wait(int milliseconds) override
    {
        // Zero and negative times return at once; cast to unsigned, -1 would become an enormous
        // sleep.
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
    }

private:
    // Runs f on the application's thread and waits for it to finish. The waiting side must keep
    // processing events meanwhile, or the writer would block here for good.
    template <class F>
    void onUi(F&& f)
    {
        QCoreApplication* app = QCoreApplication::instance();
        // A blocking queued call to the current thread would deadlock, so f runs directly there,
        // and also when no application object exists.
        if (!app || QThread::currentThread() == app->thread())
            f();
        else
            QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
    Operator& inner_;
};

// Returns the writer's result code, or -1 after an exception. The writer fills failure, so the
// caller may read it only after this returns; an exception leaves it unchanged.
int exportWithProgress(GuiContext& gui, const ExportChoice& choice, const std::string& path,
                       const ExportProgressHook& hook, std::string& failure)
{
    // Equal minimum and maximum (0, 0) give a busy bar without a percentage.
    QProgressDialog progress(exporttext::ProgressLabel, QString(), 0, 0, &gui.window);
    progress.setWindowTitle(exporttext::ProgressTitle);
    progress.setCancelButton(nullptr);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumWidth(360);
    progress.show();
    // Lets the dialog appear before the writer starts.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    UiThreadOperator worker(gui.op);
    const LocalTime now = localTimeNow();
    // The async policy is required: a deferred task would never report ready to wait_for, and the
    // loop below would not end. The lambda uses this function's locals by reference, which holds
    // because done.get() waits for it before they go.
    std::future<int> done = std::async(std::launch::async, [&] {
        try {
            ExportWritten written;
            const int rc = session::exportDataSet(worker, gui.config, gui.record, choice, path, now, gui.workspace,
                                                  &written);
            failure = written.failure;
            return rc;
        } catch (const std::exception&) {
            return -1;  // out of memory or a failed write: reported as a failed export
        }
    });
    while (done.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
        // Delivers the writer's queued popups and repaints, but holds back clicks and keys, so a
        // second export cannot be started from the window by this call.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 30);
        if (hook)
            hook(progress);
    }
    // Popups the writer asked for in its last moments.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (hook)
        hook(progress);
    progress.close();
    return done.get();
}

}  // namespace

// Returns 0 in both cases. Without a data set only the format ring is set, the three notes are
// hidden and the picture is updated.
int SetupExportScreen(GuiContext& gui)
{
    MainWindow& w = gui.window;
    const DataSet& r = gui.record;
    Ring* format = w.ring(Ctl::ExportFormat);
    // Keeps a configured index inside the ring: with 4 entries, 7 becomes 3 and -1 becomes 0.
    format->setIndex(std::clamp(gui.config.defaultExportFormat, 0, format->count() - 1));
    if (nothingLoaded(w)) {
        w.setShown(Ctl::NotEnoughPreT0, false);
        w.setShown(Ctl::DataAlreadyRel, false);
        w.setShown(Ctl::AlreadyFiltered, false);
        showIsoPicture(w);
        return 0;
    }

    Ring* absRel = w.ring(Ctl::ExportAbsRel);
    absRel->setIndex(std::clamp(gui.config.defaultRelativeAbsolute, 0, absRel->count() - 1));
    const session::ZeroingLock zeroing = session::zeroingLock(r);
    // Comes after the configured default so that the forced choice overrides it.
    if (!zeroing.open)
        absRel->selectValue(zeroing.forced);
    w.setDimmed(Ctl::ExportAbsRel, !zeroing.open);
    w.setShown(Ctl::NotEnoughPreT0, zeroing.notEnoughPreT0);
    w.setShown(Ctl::DataAlreadyRel, zeroing.alreadyZeroed);

    const session::FilterLock filter = session::filterLock(r);
    // A letter that names no class leaves the ring's selection as it was.
    if (filter.ownClass)
        w.ring(Ctl::ExportFilter)->selectValue(*filter.ownClass);
    // The ring is dimmed exactly when the AlreadyFiltered note is shown.
    w.setDimmed(Ctl::ExportFilter, !filter.open);
    w.setShown(Ctl::AlreadyFiltered, !filter.open);
    showIsoPicture(w);
    return 0;
}

int ExportFormatChange(GuiContext& gui)
{
    showIsoPicture(gui.window);
    return 0;
}

// Returns 0 whatever happens; the outcome reaches the user through the closing message. The ring
// values are read before the file dialog opens, so the dialog and the writer use the same format.
int CB_BtnExport(GuiContext& gui, const ExportProgressHook& hook)
{
    MainWindow& w = gui.window;
    ExportChoice choice;
    choice.format = w.ring(Ctl::ExportFormat)->value().toInt();
    choice.filter = w.ring(Ctl::ExportFilter)->value().toInt();
    choice.absRel = w.ring(Ctl::ExportAbsRel)->value().toInt();

    // No status query may run while the data set is being written.
    QTimer* timer = w.timer();
    const bool timerWasActive = timer && timer->isActive();
    if (timerWasActive)
        timer->stop();

    const std::optional<std::string> path = gui.op.selectFile(exportFileDialog(choice.format, gui.config));
    // Stays -1 when no path is chosen, which leads to the same message branch as a failed write,
    // with an empty failure text.
    int rc = -1;
    std::string failure;
    if (path && !path->empty())
        rc = exportWithProgress(gui, choice, *path, hook, failure);

    // The link is checked again because it may have closed during the export; a timer that was
    // idle before stays idle.
    if (timerWasActive && gui.app.linkStatus >= 0)
        timer->start();
    if (rc != 0) {
        gui.op.message(exporttext::FailedTitle, exportFailedText(failure));
    } else {
        gui.dataSetUnexported = false;
        gui.op.message(exporttext::DoneTitle, exporttext::Done);
    }
    return 0;
}

// Paints in logical units of 430 by 250. At a dpr of 2 the pixmap holds 860 by 500 pixels, while
// the coordinates below stay the same.
QPixmap isoFolderPicture(qreal dpr)
{
    const QSize size(430, 250);
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2b, 0x33, 0x3d);
    const QColor note(0x6a, 0x72, 0x7c);
    const QColor folder(0xf2, 0xc1, 0x4e);
    QFont nameFont("Courier New");
    nameFont.setStyleHint(QFont::TypeWriter);
    nameFont.setPointSizeF(10);
    nameFont.setBold(true);
    QFont noteFont = p.font();
    noteFont.setPointSizeF(8.5);

    p.setPen(QPen(QColor(0xc8, 0xcd, 0xd3), 1));
    p.setBrush(Qt::NoBrush);
    // The half-unit inset centres the 1-wide frame on the pixels at a dpr of 1, so it is neither
    // blurred nor cut off.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6, 6);
    QFont titleFont = noteFont;
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(ink);
    p.drawText(QPointF(12, 20), "ISO MME export: one test folder");

    // x, y is the top left of a 22 by 16 box; the tab rises 4 above the body on the right.
    auto drawFolder = [&](qreal x, qreal y) {
        QPainterPath path;
        path.moveTo(x, y + 4);
        path.lineTo(x + 8, y + 4);
        path.lineTo(x + 11, y);
        path.lineTo(x + 22, y);
        path.lineTo(x + 22, y + 16);
        path.lineTo(x, y + 16);
        path.closeSubpath();
        p.setPen(QPen(ink, 1.1));
        p.setBrush(folder);
        p.drawPath(path);
    };
    // The page starts 3 right of x and is 15 wide and 18 high, with a folded corner of 5.
    auto drawFile = [&](qreal x, qreal y) {
        QPainterPath path;
        path.moveTo(x + 3, y);
        path.lineTo(x + 13, y);
        path.lineTo(x + 18, y + 5);
        path.lineTo(x + 18, y + 18);
        path.lineTo(x + 3, y + 18);
        path.closeSubpath();
        p.setPen(QPen(ink, 1.1));
        p.setBrush(Qt::white);
        p.drawPath(path);
        p.drawLine(QPointF(x + 13, y), QPointF(x + 13, y + 5));
        p.drawLine(QPointF(x + 13, y + 5), QPointF(x + 18, y + 5));
    };
    // y is the text baseline. Descriptions start at the fixed column 236, so a name must end
    // before it.
    auto label = [&](qreal x, qreal y, const QString& name, const QString& what) {
        p.setFont(nameFont);
        p.setPen(ink);
        p.drawText(QPointF(x, y), name);
        p.setFont(noteFont);
        p.setPen(note);
        p.drawText(QPointF(236, y), what);
    };
    // Draws down from yFrom to yTo, then 12 to the right: branch(24, 52, 78) ends at x = 36, just
    // short of the icon placed at 38.
    auto branch = [&](qreal x, qreal yFrom, qreal yTo) {
        p.setPen(QPen(note, 1));
        p.drawLine(QPointF(x, yFrom), QPointF(x, yTo));
        p.drawLine(QPointF(x, yTo), QPointF(x + 12, yTo));
    };

    // NAME/            the test folder, named after the file chosen
    drawFolder(14, 34);
    label(44, 48, "NAME", "test folder, named as chosen");
    // NAME/NAME.MME
    branch(24, 52, 78);
    drawFile(38, 69);
    label(62, 83, "NAME.MME", "test description");
    // NAME/CHANNEL/
    branch(24, 78, 112);
    drawFolder(38, 104);
    label(66, 118, "CHANNEL", "channel folder");
    // CHANNEL/NAME.CHN, NAME.001, NAME.002, ...
    branch(48, 122, 146);
    drawFile(62, 137);
    label(86, 151, "NAME.CHN", "list of the channels");
    // Starts at 146, where the branch above ended, so the pieces join into one trunk; the next one
    // continues from 176.
    branch(48, 146, 176);
    drawFile(62, 167);
    label(86, 181, "NAME.001", "channel 1 values");
    branch(48, 176, 206);
    drawFile(62, 197);
    label(86, 211, "NAME.002", "channel 2 values");
    p.setFont(nameFont);
    p.setPen(ink);
    p.drawText(QPointF(86, 238), "...");
    p.setFont(noteFont);
    p.setPen(note);
    p.drawText(QPointF(236, 238), "one file per channel");
    return pm;
}

// The picture is painted once, at the pixel ratio the window has now, and skipped when the window
// has no ISOpic label.
ExportPage::ExportPage(GuiContext& gui) : gui_(gui)
{
    if (QLabel* pic = gui.window.text(Ctl::ISOpic)) {
        pic->setPixmap(isoFolderPicture(gui.window.devicePixelRatioF()));
        pic->setToolTip("An ISO MME export writes a test folder: NAME.MME and the CHANNEL folder with "
                        "NAME.CHN and one file per channel");
    }
}

void ExportPage::wire()
{
    MainWindow& w = gui_.window;
    // Captures nothing and takes the context as its argument, so the hook does not depend on this
    // page object staying alive.
    gui_.hooks.setupExportScreen = [](GuiContext& g) { SetupExportScreen(g); };
    // Passing this as the context ends both connections when the page is destroyed.
    connect(w.ring(Ctl::ExportFormat), &Ring::committed, this, [this] { ExportFormatChange(gui_); });
    connect(w.button(Ctl::BtnExport), &QPushButton::clicked, this, [this] { CB_BtnExport(gui_); });
}

}  // namespace torvan::ui
