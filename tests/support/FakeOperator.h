// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Operator.h"

namespace torvan::testing {

// A scripted operator: every popup a test expects is declared with its answer;
// any popup not declared fails the test. Everything shown is recorded.
class FakeOperator : public Operator {
public:
    enum class Kind { Message, Confirm, TwoButtons, Prompt, File };

    // One popup as it was shown. For a file dialog, text holds the default file specification of
    // the request.
    struct Popup {
        Kind kind;
        std::string title;
        std::string text;
        int defaultButton = 0;  // twoButtons: the one Enter and Escape take
    };

    // Expectations of all kinds share one queue, so they must be declared in the order in which
    // the code under test opens its popups.
    struct Expectation {
        Kind kind;
        std::string title;                 // empty: any title
        int answer = 0;                    // confirm: 1 yes / 0 no; twoButtons: 1 or 2
        std::optional<std::string> reply;  // prompt / file answer (nullopt: cancelled)
    };

    // Messages are accepted silently when allowMessages is set; they are still recorded.
    bool allowMessages = false;

    void expectMessage(std::string title = {}) { expected_.push_back({Kind::Message, std::move(title), 0, std::nullopt}); }
    void expectConfirm(bool yes, std::string title = {}) { expected_.push_back({Kind::Confirm, std::move(title), yes ? 1 : 0, std::nullopt}); }
    // An answer of 0 stands for the default button that the caller passes in.
    void expectTwoButtons(int answer, std::string title = {}) { expected_.push_back({Kind::TwoButtons, std::move(title), answer, std::nullopt}); }
    void expectPrompt(std::optional<std::string> reply, std::string title = {}) { expected_.push_back({Kind::Prompt, std::move(title), 0, std::move(reply)}); }
    void expectFile(std::optional<std::string> path, std::string title = {}) { expected_.push_back({Kind::File, std::move(title), 0, std::move(path)}); }

    const std::vector<Popup>& popups() const { return popups_; }
    std::vector<Popup> messages() const
    {
        std::vector<Popup> out;
        for (const auto& p : popups_)
            if (p.kind == Kind::Message)
                out.push_back(p);
        return out;
    }
    const std::vector<FileDialogRequest>& fileRequests() const { return fileRequests_; }
    const std::vector<int>& progressValues() const { return progress_; }
    const std::vector<std::string>& progressTitles() const { return progressTitles_; }
    const std::string& lastStatus() const { return status_; }
    Rgb lastStatusColor() const { return statusColor_; }
    int eventsProcessed() const { return events_; }
    // Every wait asked for, in milliseconds, in order.
    const std::vector<int>& waits() const { return waits_; }
    bool progressIsOpen() const { return progressOpen_; }
    // Declared popups that have not appeared yet; a test that needs all of them shown compares
    // this with 0 at its end.
    std::size_t pendingExpectations() const { return expected_.size(); }
    // Forgets popups, progress and waits, so a test can look at its next step alone. Pending
    // expectations, file requests, the last status and the event count are kept.
    void clear()
    {
        popups_.clear();
        progress_.clear();
        progressTitles_.clear();
        waits_.clear();
    }

    // Called on each processEvents() (and each wait); a test can clear a flag here.
    std::function<void()> onProcessEvents;
    // Called with every status text, as the window's status box would show it.
    std::function<void(std::string_view text, Rgb color)> onStatus;

    void message(std::string_view title, std::string_view text) override
    {
        record(Kind::Message, title, text);
        // A message uses up an expectation only if one for a message is next. With a confirm next
        // in the queue, the message leaves it there and passes or fails by allowMessages alone. A
        // declared message has its title checked even when allowMessages is set.
        if (!expected_.empty() && expected_.front().kind == Kind::Message) {
            take(Kind::Message, title, text);
            return;
        }
        if (!allowMessages)
            ADD_FAILURE() << "unexpected popup \"" << title << "\": " << text;
    }
    bool confirm(std::string_view title, std::string_view text) override
    {
        record(Kind::Confirm, title, text);
        // An undeclared confirm is answered with no, since take() then returns 0.
        return take(Kind::Confirm, title, text).answer != 0;
    }
    int twoButtons(std::string_view title, std::string_view text, std::string_view, std::string_view,
                   int defaultButton) override
    {
        record(Kind::TwoButtons, title, text);
        // Has to come straight after record(), while the last entry is still this popup.
        popups_.back().defaultButton = defaultButton;
        const Expectation e = take(Kind::TwoButtons, title, text);
        return e.answer == 0 ? defaultButton : e.answer;
    }
    std::optional<std::string> prompt(std::string_view title, std::string_view text, std::size_t maxLength) override
    {
        record(Kind::Prompt, title, text);
        auto reply = take(Kind::Prompt, title, text).reply;
        // Cuts the reply as a length-limited input field would: with maxLength 5, "abcdefg" comes
        // back as "abcde". A cancelled prompt stays nullopt.
        if (reply && reply->size() > maxLength)
            reply->resize(maxLength);
        return reply;
    }
    std::optional<std::string> selectFile(const FileDialogRequest& request) override
    {
        fileRequests_.push_back(request);
        record(Kind::File, request.title, request.defaultFileSpec);
        return take(Kind::File, request.title, request.defaultFileSpec).reply;
    }
    void progressOpen(std::string_view title, std::string_view) override
    {
        progressOpen_ = true;
        progressTitles_.emplace_back(title);
    }
    void progressUpdate(int percent) override { progress_.push_back(percent); }
    void progressClose() override { progressOpen_ = false; }
    void statusText(std::string_view text, Rgb color) override
    {
        // The text is copied because the view need not outlive the call, and stored before the
        // callback so that lastStatus() is already current inside it.
        status_ = std::string(text);
        statusColor_ = color;
        if (onStatus)
            onStatus(text, color);
    }
    void processEvents() override
    {
        // Counted before the callback runs, so eventsProcessed() called from inside it includes
        // the present turn.
        ++events_;
        if (onProcessEvents)
            onProcessEvents();
    }
    // The time is not spent: it is recorded, and what the window would have done
    // meanwhile is one turn of processEvents().
    void wait(int milliseconds) override
    {
        waits_.push_back(milliseconds);
        // A wait therefore counts as an event too: wait(50) adds 50 to waits() and 1 to
        // eventsProcessed().
        processEvents();
    }

private:
    void record(Kind kind, std::string_view title, std::string_view text)
    {
        popups_.push_back({kind, std::string(title), std::string(text)});
    }

    // Takes the next expectation if its kind fits. If not, the failure is non-fatal and the queue
    // stays as it is, so a later popup can still match. The code under test goes on with the
    // mildest answer: no, the default button, or cancelled.
    Expectation take(Kind kind, std::string_view title, std::string_view text)
    {
        if (expected_.empty() || expected_.front().kind != kind) {
            ADD_FAILURE() << "undeclared dialog \"" << title << "\": " << text;
            return {kind, {}, 0, std::nullopt};
        }
        // Copied first, because pop_front() destroys the element.
        Expectation e = expected_.front();
        expected_.pop_front();
        // A wrong title fails the test, but the expectation is used up and its answer still
        // returned, so the popups after it stay in step.
        if (!e.title.empty()) {
            EXPECT_EQ(e.title, title) << "dialog text: " << text;
        }
        return e;
    }

    std::deque<Expectation> expected_;
    std::vector<Popup> popups_;
    std::vector<FileDialogRequest> fileRequests_;
    std::vector<int> progress_;
    std::vector<std::string> progressTitles_;
    std::string status_;
    Rgb statusColor_ = 0;
    int events_ = 0;
    std::vector<int> waits_;
    bool progressOpen_ = false;
};

}  // namespace torvan::testing
