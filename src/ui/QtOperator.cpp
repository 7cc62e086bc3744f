// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtOperator.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace torvan::ui {

namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

QtOperator::QtOperator(QWidget* parent, StatusSink status) : parent_(parent), status_(std::move(status)) {}
QtOperator::~QtOperator() = default;

void QtOperator::message(std::string_view title, std::string_view text)
{
    QMessageBox box(QMessageBox::NoIcon, q(title), q(text), QMessageBox::Ok, parent_);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

bool QtOperator::confirm(std::string_view title, std::string_view text)
{
    QMessageBox box(QMessageBox::Question, q(title), q(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.button(QMessageBox::Yes)->setText("Yes");
    box.button(QMessageBox::No)->setText("No");
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtOperator::twoButtons(std::string_view title, std::string_view text, std::string_view button1,
                           std::string_view button2, int defaultButton)
{
    QMessageBox box(QMessageBox::Question, q(title), q(text), QMessageBox::NoButton, parent_);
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
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(q(title));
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
    const QString path = request.save ? QFileDialog::getSaveFileName(parent_, q(request.title), start, filter)
                                      : QFileDialog::getOpenFileName(parent_, q(request.title), start, filter);
    if (path.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(path).toStdString();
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

}  // namespace torvan::ui
