// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/Operator.h"

namespace torvan::cli {

// The operator of a headless run: popups become lines on standard error
// ("Title: text"), progress is a bar on standard error when it is a terminal.
// A yes/no question takes the answer given at construction; a question whose
// answer would be to go on after a communication error ("Continue") is answered
// with the other button, since nobody is there to see what went wrong.
//
// A script reads one message per failure: popups are held until the command
// ends (finish), then every one is printed after a success, and after a failure
// only the one that says why: the reason given to fail(), else the first popup.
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

    // A question was answered so that the link is closed ("Disconnect").
    bool gaveUpOnTheLink() const { return gaveUp_; }

    // The one message a failure of the command prints, instead of what is held.
    void fail(std::string_view title, std::string_view text);
    // Prints what the command's end calls for (see above); returns exitCode.
    int finish(int exitCode);

private:
    void hold(std::string_view title, std::string_view text);

    bool assumeYes_;
    bool terminal_;
    int lastPercent_ = -1;
    int messages_ = 0;
    std::vector<std::string> held_;
    std::optional<std::string> failure_;
    bool gaveUp_ = false;
};

}  // namespace torvan::cli
