// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operator of a benchmark: nothing is shown or asked. A benchmark is built
// not to raise a popup; one that does prints it on standard error, since its
// figure then measures something else.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "common/Operator.h"

class QuietOperator : public torvan::Operator {
public:
    explicit QuietOperator(bool answerYes = false) : yes_(answerYes) {}
    void message(std::string_view title, std::string_view text) override
    {
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                     static_cast<int>(text.size()), text.data());
    }
    bool confirm(std::string_view, std::string_view) override { return yes_; }
    int twoButtons(std::string_view, std::string_view, std::string_view, std::string_view, int d) override { return d; }
    std::optional<std::string> prompt(std::string_view, std::string_view, std::size_t) override { return {}; }
    std::optional<std::string> selectFile(const torvan::FileDialogRequest&) override { return {}; }
    void progressOpen(std::string_view, std::string_view) override {}
    void progressUpdate(int) override {}
    void progressClose() override {}
    void statusText(std::string_view, torvan::Rgb) override {}
    void processEvents() override {}
    void wait(int milliseconds) override
    {
        if (milliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    bool yes_;
};
