// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "common/Operator.h"

namespace torvan::cli {

// The operator of a headless run: popups become lines on standard error
// ("Title: text"), questions take their default answer, progress is a bar on
// standard error when it is a terminal.
class CliOperator : public Operator {
public:
    explicit CliOperator(bool assumeYes = false);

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
    void processEvents() override {}
    void wait(int milliseconds) override;

    // The path the next file dialog answers with (set by a command from its arguments).
    std::optional<std::string> nextFile;
    int messagesShown() const { return messages_; }

private:
    bool assumeYes_;
    bool terminal_;
    int lastPercent_ = -1;
    int messages_ = 0;
};

}  // namespace torvan::cli
