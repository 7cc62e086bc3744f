// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operator of the window: modal Qt popups with the exact titles, texts and
// buttons; a progress dialog that stays painted while the caller blocks; the
// status box of the Connect page.

#include <functional>
#include <memory>

#include "common/Operator.h"

class QFont;
class QString;
class QWidget;
class QProgressDialog;

namespace torvan::ui {

class QtOperator : public Operator {
public:
    using StatusSink = std::function<void(std::string_view text, Rgb color)>;
    QtOperator(QWidget* parent, StatusSink status);
    ~QtOperator() override;

    void message(std::string_view title, std::string_view text) override;
    bool confirm(std::string_view title, std::string_view text) override;
    int twoButtons(std::string_view title, std::string_view text, std::string_view button1,
                   std::string_view button2, int defaultButton) override;
    std::optional<std::string> prompt(std::string_view title, std::string_view text, std::size_t maxLength) override;
    std::optional<std::string> selectFile(const FileDialogRequest& request) override;
    void progressOpen(std::string_view title, std::string_view label) override;
    void progressUpdate(int percent) override;
    void progressClose() override;
    void statusText(std::string_view text, Rgb color) override;
    void processEvents() override;
    void wait(int milliseconds) override;

private:
    QWidget* parent_;
    StatusSink status_;
    std::unique_ptr<QProgressDialog> progress_;
};

// Width a popup needs for its title bar to show `title` whole.
int popupTitleWidth(const QString& title, const QFont& font);

// File-dialog filter text from "*.csv;*.dat" ("Files (*.csv *.dat);;All files (*)"); restricted:
// without the "All files" choice.
std::string fileDialogFilter(std::string_view typeList, bool restricted = false);
// The extension a save dialog adds to a name typed without one, for a name filter
// such as "Files (*.CSV)"; "" when the filter names no single extension.
QString defaultSuffixOf(const QString& nameFilter);

}  // namespace torvan::ui
