// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated instrument's state machine and command set. Transports hand it
// complete command lines (and the follow-up data some commands take) and send
// back what it answers; it is safe to call from several transport threads.

#include "Frame.h"
#include "Recording.h"
#include "Simulator.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace torvan::sim {

struct DownloadPlan {
    std::shared_ptr<const Recording> recording;
    bool raw = false;
    int startMs = 0;
    double periodMs = 0.1;
    long long records = 0;
    int words = 0;
    bool sendStream = true;
    long long badRecord = -1;        // record whose checksum byte is spoiled
    long long closeAfterBytes = -1;  // stream cut after this many bytes
    long long pauseAfterRecords = -1;  // the stream stops for pauseMs after this many records
    int pauseMs = 0;
};

// What to send for one input, and what the transport reads next.
struct Response {
    enum class Then { Nothing, Download, Comment, CalData, Loader };
    std::vector<std::string> lines;
    int delayMs = 0;  // real milliseconds before the lines go out
    int pieces = 1;   // each line goes out in this many pieces, pieceDelayMs apart
    int pieceDelayMs = 0;
    bool close = false;
    int dropMs = -1;  // the link goes silent (0: until the peer goes; > 0: for that long) instead of replying
    Then then = Then::Nothing;
    DownloadPlan download;
    long long calBytes = 0;
    bool calRight = false;
};

class Instrument {
public:
    explicit Instrument(const SimulatorOptions& options);

    // A command line as received (line end removed); name receives its name for the log.
    Response command(const std::string& line, std::string& name);
    // The comment text that follows SETTESTCOMMENT (carriage return removed).
    Response commentText(const std::string& text);
    // The calibration bytes that followed CALLOADRIGHT / CALLOADLEFT.
    Response calData(bool right, const std::string& bytes);
    // The program units that followed LOADER, once the PC fell silent.
    Response loaderFinished(std::vector<std::string> units);
    int loaderIdleMs() const;
    // Lines the instrument sends of its own accord now (the final erase answer).
    std::vector<std::string> unprompted();
    long long byteRate() const;

    void update(const std::function<void(SimulatorOptions&)>& change);
    SimulatorOptions options() const;
    void fireArm();
    void fireTrigger();
    void setCablePulled(bool pulled);
    bool cablePulled() const;
    void setInput(IoInput input, bool active);
    void injectFault(const Fault& f);
    void clearFaults();
    int pendingFaults() const;
    void noteConnection();
    void logCommand(CommandRecord r);

    int status() const;
    std::string testComment() const;
    int triggerMode() const;
    bool leftSide() const;
    int outputs() const;
    bool manualArmEnabled() const;
    bool norFlashOnly() const;
    std::array<int, 12> ledRibs(bool saved) const;
    std::array<int, 12> ledPositions(bool saved) const;
    CalUpload lastCalUpload() const;
    std::vector<std::string> loaderLines() const;
    std::pair<int, int> dataSpan() const;
    int commandCount(const std::string& name) const;
    int commandsReceived() const;
    int connectionsAccepted() const;
    std::vector<CommandRecord> commandLog() const;

private:
    enum class Phase { Idle, Erasing, Armed, Triggered };
    using Clock = std::chrono::steady_clock;

    double nowMs() const;  // instrument time
    void advance();
    int statusLocked() const;
    bool newerIo() const;
    int ioWord() const;
    std::string reply(const std::string& command, std::string name, std::vector<std::string> fields);
    std::optional<Fault> takeFault(const std::string& command, std::initializer_list<FaultKind> kinds);
    Response handle(const Command& c);
    Response download(const Command& c, bool raw);
    bool arm(long long stop, long long post);
    void trigger();
    std::shared_ptr<const Recording> recording();

    mutable std::mutex m_;
    SimulatorOptions o_;
    Layout layout_;
    std::shared_ptr<const RawFrameSource> rawSource_;
    Clock::time_point realBase_;
    double simBase_ = 0.0;

    Phase phase_ = Phase::Idle;
    int idleStatus_ = 0;
    bool erased_ = true;
    int spanStart_ = 0, spanStop_ = 0;
    double eraseEndsAt_ = 0.0;
    bool eraseFinalPending_ = false;
    int eraseFinalN_ = 0;
    bool eraseEverStarted_ = false;
    bool eraseAnswerDue_ = false;  // an unprompted final answer waits to go out
    bool cablePulled_ = false;
    double armAt_ = 0.0, trigAt_ = 0.0;
    long long armStop_ = 0, armPost_ = 2000;
    int triggerMode_ = 0;
    bool leftSide_ = true;
    std::string comment_;
    int outputs_ = 0;
    bool manualArm_ = true;
    bool norFlash_ = false;
    bool inputActive_[4] = {false, false, false, false};
    std::array<int, 12> ledRib_{}, ledPosn_{}, savedRib_{}, savedPosn_{};
    CalUpload cal_;
    std::vector<std::string> loaderLines_;
    std::deque<Fault> faults_;
    std::map<std::string, int> counts_;
    int total_ = 0;
    int connections_ = 0;
    std::vector<CommandRecord> log_;
};

}  // namespace torvan::sim
