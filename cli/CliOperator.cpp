// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOperator.h"

#include <algorithm>

#if defined(_WIN32)
#include <io.h>
#define TORVAN_ISATTY _isatty
#define TORVAN_FILENO _fileno
#else
#include <unistd.h>
// Both branches define the same two names, so the constructor's terminal test reads alike on every
// platform.
#define TORVAN_ISATTY isatty
#define TORVAN_FILENO fileno
#endif

#include <chrono>
#include <string>
#include <thread>

namespace torvan::cli {

namespace {
// Popup texts use CR as their line break; a terminal wants LF.
std::string terminalText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(c == '\r' ? '\n' : c);
    return out;
}
}  // namespace

// Standard error is tested once, here. When it is redirected to a file or pipe, terminal_ stays
// false and the three progress methods write nothing, so a log holds no bar fragments.
CliOperator::CliOperator(bool assumeYes)
    : assumeYes_(assumeYes), terminal_(TORVAN_ISATTY(TORVAN_FILENO(stderr)) != 0)
{
}

void CliOperator::hold(std::string_view title, std::string_view text)
{
    // The text is converted while it is stored, so finish can print the lines as they are.
    held_.push_back(std::string(title) + ": " + terminalText(text));
}

void CliOperator::message(std::string_view title, std::string_view text)
{
    // The count outlives finish. A caller can compare messagesShown() before and after a step to
    // learn whether that step explained its own failure, as readInput does.
    ++messages_;
    hold(title, text);
}

void CliOperator::fail(std::string_view title, std::string_view text)
{
    // A later reason replaces an earlier one. It is kept apart from held_ and does not raise the
    // message count.
    failure_ = std::string(title) + ": " + terminalText(text);
}

int CliOperator::finish(int exitCode)
{
    // With status 0 a reason given to fail() is dropped unprinted. With any other status one line
    // at most is printed: with two popups held and no reason, the older one.
    if (exitCode == 0) {
        for (const std::string& line : held_)
            std::fprintf(stderr, "%s\n", line.c_str());
    } else if (failure_) {
        std::fprintf(stderr, "%s\n", failure_->c_str());
    } else if (!held_.empty()) {
        std::fprintf(stderr, "%s\n", held_.front().c_str());
    }
    // Emptying both means that a second finish on the same operator repeats nothing.
    held_.clear();
    failure_.reset();
    return exitCode;
}

bool CliOperator::confirm(std::string_view title, std::string_view text)
{
    // The question is printed at once rather than held, together with the answer taken, so it is
    // seen whatever the command's outcome.
    std::fprintf(stderr, "%s: %s [%s]\n", std::string(title).c_str(), terminalText(text).c_str(),
                 assumeYes_ ? "yes" : "no");
    return assumeYes_;
}

int CliOperator::twoButtons(std::string_view title, std::string_view text, std::string_view button1,
                            std::string_view button2, int defaultButton)
{
    // Answers are button numbers, 1 or 2. With button1 "Continue" and button2 "Disconnect" the
    // answer is 2 even if the default is 1; without a "Continue" the default stands.
    int answer = defaultButton;
    if (button1 == "Continue")
        answer = 2;
    else if (button2 == "Continue")
        answer = 1;
    // The flag is set when the rule above overrode the default, and once set it stays set.
    gaveUp_ = gaveUp_ || answer != defaultButton;
    ++messages_;
    hold(title, std::string(text) + " [" + std::string(answer == 1 ? button1 : button2) + "]");
    return answer;
}

std::optional<std::string> CliOperator::prompt(std::string_view, std::string_view, std::size_t)
{
    // Nobody can type an answer, so every prompt ends as one without a value.
    return std::nullopt;
}

std::optional<std::string> CliOperator::selectFile(const FileDialogRequest&)
{
    // The path serves one dialog. A second one gets nullopt unless nextFile is set again.
    auto answer = nextFile;
    nextFile.reset();
    return answer;
}

void CliOperator::progressOpen(std::string_view title, std::string_view)
{
    // -1 means that no bar has been drawn yet, so a first update of 0 differs from it and is
    // drawn.
    lastPercent_ = -1;
    if (terminal_)
        std::fprintf(stderr, "%s\n", std::string(title).c_str());
}

void CliOperator::progressUpdate(int percent)
{
    if (!terminal_ || percent == lastPercent_)
        return;
    lastPercent_ = percent;
    const int width = 40;
    // Integer division rounds down: 33 gives 33 * 40 / 100 = 13 marks and 27 dots. The clamp keeps
    // both lengths within 0 to 40, since a negative one would become a huge size_t; the number
    // printed beside the bar is not clamped.
    const int filled = std::clamp(percent, 0, 100) * width / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(width - filled), '.');
    // The carriage return without a line feed makes each bar overwrite the previous one.
    std::fprintf(stderr, "\r[%s] %3d %%", bar.c_str(), percent);
    std::fflush(stderr);
}

void CliOperator::progressClose()
{
    // The bar leaves the cursor on its own line, so a line feed is due only if one was drawn.
    if (terminal_ && lastPercent_ >= 0)
        std::fprintf(stderr, "\n");
    lastPercent_ = -1;
}

void CliOperator::statusText(std::string_view, Rgb) {}

void CliOperator::wait(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace torvan::cli
