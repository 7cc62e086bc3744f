// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtOperator.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace torvan::ui {

namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// While a popup waits for its answer the pointer is a plain arrow, even in the
// middle of an operation that shows the busy cursor.
class ArrowWhileAsking {
public:
    ArrowWhileAsking() : active_(QApplication::overrideCursor() != nullptr)
    {
        if (active_)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsking()
    {
        if (active_)
            QApplication::restoreOverrideCursor();
    }
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool active_;
};

// A message box sizes itself to its text; a short text under a long title would
// have the title bar cut the title off. The spacer keeps the box wide enough
// (a message box ignores a plain minimum width).
void roomForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = popupTitleWidth(box.windowTitle(), box.font());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
}  // namespace

int popupTitleWidth(const QString& title, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    // The title bar's icon and buttons take about this much beside the title.
    constexpr int TitleBarControls = 140;
    return QFontMetrics(bold).horizontalAdvance(title) + TitleBarControls;
}

QtOperator::QtOperator(QWidget* parent, StatusSink status) : parent_(parent), status_(std::move(status)) {}
QtOperator::~QtOperator() = default;

void QtOperator::message(std::string_view title, std::string_view text)
{
    const ArrowWhileAsking arrow;
    QMessageBox box(QMessageBox::NoIcon, q(title), q(text), QMessageBox::Ok, parent_);
    box.setDefaultButton(QMessageBox::Ok);
    roomForTitle(box);
    box.exec();
}

bool QtOperator::confirm(std::string_view title, std::string_view text)
{
    const ArrowWhileAsking arrow;
    QMessageBox box(QMessageBox::Question, q(title), q(text), QMessageBox::Yes | QMessageBox::No, parent_);
    roomForTitle(box);
    box.button(QMessageBox::Yes)->setText("Yes");
    box.button(QMessageBox::No)->setText("No");
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtOperator::twoButtons(std::string_view title, std::string_view text, std::string_view button1,
                           std::string_view button2, int defaultButton)
{
    const ArrowWhileAsking arrow;
    QMessageBox box(QMessageBox::Question, q(title), q(text), QMessageBox::NoButton, parent_);
    roomForTitle(box);
    QPushButton* b1 = box.addButton(q(button1), QMessageBox::AcceptRole);
    QPushButton* b2 = box.addButton(q(button2), QMessageBox::RejectRole);
    QPushButton* def = defaultButton == 2 ? b2 : b1;
    box.setDefaultButton(def);
    box.setEscapeButton(def);
    box.exec();
    return box.clickedButton() == b2 ? 2 : (box.clickedButton() == b1 ? 1 : defaultButton);
}

std::optional<std::string> QtOperator::prompt(std::string_view title, std::string_view text, std::size_t maxLength)
{
    const ArrowWhileAsking arrow;
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(q(title));
    dialog.setMinimumWidth(popupTitleWidth(dialog.windowTitle(), dialog.font()));
    dialog.setLabelText(q(text));
    dialog.setInputMode(QInputDialog::TextInput);
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(static_cast<int>(maxLength));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::string answer = dialog.textValue().toStdString();
    if (answer.size() > maxLength)
        answer.resize(maxLength);
    return answer;
}

std::string fileDialogFilter(std::string_view typeList, bool restricted)
{
    QStringList patterns;
    for (const QString& p : q(typeList).split(';', Qt::SkipEmptyParts))
        patterns << p.trimmed();
    QString filter;
    if (!patterns.isEmpty())
        filter = QString("Files (%1)").arg(patterns.join(' '));
    if (restricted && !patterns.isEmpty())
        return filter.toStdString();
    if (!filter.isEmpty())
        filter += ";;";
    filter += "All files (*)";
    return filter.toStdString();
}

std::optional<std::string> QtOperator::selectFile(const FileDialogRequest& request)
{
    QString start = q(request.defaultDirectory);
    if (start.isEmpty())
        start = QDir::currentPath();
    const QString spec = q(request.defaultFileSpec);
    if (!spec.isEmpty() && !spec.contains('*'))
        start = QDir(start).filePath(spec);
    QStringList types = q(request.fileTypeList).split(';', Qt::SkipEmptyParts);
    if (spec.contains('*') && !types.contains(spec))
        types.prepend(spec);
    const QString filter = QString::fromStdString(fileDialogFilter(types.join(';').toStdString(), request.restrictToTypes));
    const ArrowWhileAsking arrow;
    QString path;
    if (request.save) {
        QFileDialog dialog(parent_, q(request.title), start, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension gets the chosen type's, as a Windows
        // save dialog does: "T1" with the CSV type is T1.CSV.
        dialog.setDefaultSuffix(defaultSuffixOf(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& chosen) { dialog.setDefaultSuffix(defaultSuffixOf(chosen)); });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    } else {
        path = QFileDialog::getOpenFileName(parent_, q(request.title), start, filter);
    }
    if (path.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(path).toStdString();
}

QString defaultSuffixOf(const QString& nameFilter)
{
    // The patterns between the parentheses; only a type of one extension has a default.
    static const QRegularExpression patterns(R"(\(([^)]*)\))");
    static const QRegularExpression oneExtension(R"(^\*\.([A-Za-z0-9]+)$)");
    const QRegularExpressionMatch inside = patterns.match(nameFilter);
    const QStringList list = (inside.hasMatch() ? inside.captured(1) : nameFilter).split(' ', Qt::SkipEmptyParts);
    if (list.size() != 1)
        return {};
    const QRegularExpressionMatch ext = oneExtension.match(list.front());
    return ext.hasMatch() ? ext.captured(1) : QString();
}

void QtOperator::progressOpen(std::string_view title, std::string_view label)
{
    progress_ = std::make_unique<QProgressDialog>(q(label), QString(), 0, 100, parent_);
    progress_->setWindowTitle(q(title));
    progress_->setCancelButton(nullptr);
    progress_->setWindowModality(Qt::ApplicationModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumWidth(360);
    progress_->setValue(0);
    progress_->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtOperator::progressUpdate(int percent)
{
    if (!progress_)
        return;
    progress_->setValue(std::clamp(percent, 0, 100));
    // The caller blocks between updates: repaint now so the bar stays current.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtOperator::progressClose()
{
    if (progress_) {
        progress_->close();
        progress_.reset();
    }
}

void QtOperator::statusText(std::string_view text, Rgb color)
{
    if (status_)
        status_(text, color);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtOperator::processEvents() { QApplication::processEvents(); }

void QtOperator::wait(int milliseconds)
{
    // The event loop turns meanwhile: the window and any progress popup repaint,
    // and clicks reach their callbacks (a modal popup keeps them to itself).
    QEventLoop loop;
    QTimer::singleShot(std::max(0, milliseconds), &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace torvan::ui
