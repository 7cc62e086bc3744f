// SPDX-License-Identifier: GPL-3.0-or-later
#include "Simulator.h"

#include "Instrument.h"
#include "Platform.h"
#include "Session.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace torvan::sim {

// Runs one Instrument behind up to two links, a TCP listener and a pseudo-terminal, each served on
// a thread of its own, and passes the public calls on to that Instrument. start() opens the
// requested links before it launches a thread. The threads then hand their streams to
// serveSession, TCP clients one after another. Both threads share the Instrument and the stop
// flag, so stop() raises the flag, joins the threads and only then releases the links.
struct Simulator::Impl {
    explicit Impl(SimulatorOptions o) : options(std::move(o)), instrument(options) {}

    // Must stay declared before instrument: members are initialised in declaration order, and
    // instrument is constructed from this one.
    SimulatorOptions options;
    Instrument instrument;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::unique_ptr<platform::Listener> listener;
    std::unique_ptr<platform::Stream> pty;
    // openPty fills this in before the pseudo-terminal's thread starts, and that thread reads it
    // for its log tag.
    std::string ptyPath;
    std::string error;
    std::thread tcpThread, ptyThread;

    std::string tag(const std::string& link) const
    {
        const std::string base = options.logTag.empty() ? "torvan-sim" : options.logTag;
        return base + " " + link;
    }

    void serveTcp()
    {
        const std::string where = options.address + ':' + std::to_string(options.port);
        while (!stop.load()) {
            // The wait is limited so that the loop gets back to the stop flag; an accept that
            // blocked until somebody called would hold up the join in stop().
            auto client = listener->accept(50);
            if (!client) continue;
            instrument.noteConnection();
            SessionContext cx{instrument, stop, tag(where), options.log, {}};
            if (options.log) std::fputs((cx.logTag + ": client " + client->peer() + " connected\n").c_str(), stderr);
            // One client at a time: anyone else who calls meanwhile is turned away.
            cx.idle = [&] {
                // Takes at most one waiting caller per idle moment, so several callers are refused
                // over successive calls.
                if (auto other = listener->accept(0)) {
                    if (options.log)
                        std::fputs((cx.logTag + ": refused " + other->peer() + " (busy)\n").c_str(), stderr);
                    other->close();
                }
            };
            serveSession(*client, cx);
            if (options.log) std::fputs((cx.logTag + ": client " + client->peer() + " gone\n").c_str(), stderr);
        }
    }

    // Serves the same stream again whenever a session ends, because the pseudo-terminal stays open
    // when its user leaves. Unlike serveTcp it notes no connection, and idle stays empty as there
    // is no second caller to refuse.
    void servePty()
    {
        SessionContext cx{instrument, stop, tag(ptyPath), options.log, {}};
        while (!stop.load()) serveSession(*pty, cx);
    }
};

Simulator::Simulator(SimulatorOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Destroying a std::thread that is still joinable ends the program, so the threads have to be
// joined here.
Simulator::~Simulator() { stop(); }

bool Simulator::start()
{
    if (impl_->running.load()) return true;
    Impl& d = *impl_;
    // Left raised by an earlier stop(); without this a restarted thread would leave its loop at
    // once.
    d.stop = false;
    d.error.clear();
    // With port 0 and no pseudo-terminal, start() still succeeds, but no thread runs.
    if (d.options.port > 0) {
        d.listener = platform::listenTcp(d.options.address, d.options.port, d.error);
        if (!d.listener) return false;
    }
    if (d.options.pty) {
        d.pty = platform::openPty(d.ptyPath, d.error);
        if (!d.pty) {
            // Either all requested links open or none stays open. No thread is running yet, so
            // dropping the listener is enough.
            d.listener.reset();
            return false;
        }
    }
    if (d.listener) d.tcpThread = std::thread([&d] { d.serveTcp(); });
    if (d.pty) d.ptyThread = std::thread([&d] { d.servePty(); });
    d.running = true;
    return true;
}

void Simulator::stop()
{
    Impl& d = *impl_;
    // Makes a repeated call do nothing, such as the destructor's after an explicit stop().
    if (!d.running.load()) return;
    d.stop = true;
    if (d.tcpThread.joinable()) d.tcpThread.join();
    if (d.ptyThread.joinable()) d.ptyThread.join();
    // Only after the joins: until its loop ends, each thread still uses its link.
    d.listener.reset();
    d.pty.reset();
    d.running = false;
}

bool Simulator::running() const { return impl_->running.load(); }
std::string Simulator::lastError() const { return impl_->error; }
std::string Simulator::ptyPath() const { return impl_->ptyPath; }
const SimulatorOptions& Simulator::initialOptions() const { return impl_->options; }

void Simulator::update(const std::function<void(SimulatorOptions&)>& change) { impl_->instrument.update(change); }
void Simulator::fireArm() { impl_->instrument.fireArm(); }
void Simulator::fireTrigger() { impl_->instrument.fireTrigger(); }
void Simulator::setCablePulled(bool pulled) { impl_->instrument.setCablePulled(pulled); }
bool Simulator::cablePulled() const { return impl_->instrument.cablePulled(); }
void Simulator::setInput(IoInput input, bool active) { impl_->instrument.setInput(input, active); }
void Simulator::injectFault(const Fault& fault) { impl_->instrument.injectFault(fault); }
void Simulator::clearFaults() { impl_->instrument.clearFaults(); }
int Simulator::pendingFaults() const { return impl_->instrument.pendingFaults(); }

int Simulator::status() const { return impl_->instrument.status(); }
std::string Simulator::testComment() const { return impl_->instrument.testComment(); }
int Simulator::triggerMode() const { return impl_->instrument.triggerMode(); }
bool Simulator::leftSide() const { return impl_->instrument.leftSide(); }
int Simulator::outputs() const { return impl_->instrument.outputs(); }
bool Simulator::manualArmEnabled() const { return impl_->instrument.manualArmEnabled(); }
bool Simulator::norFlashOnly() const { return impl_->instrument.norFlashOnly(); }
std::array<int, 12> Simulator::ledRibs() const { return impl_->instrument.ledRibs(false); }
std::array<int, 12> Simulator::ledPositions() const { return impl_->instrument.ledPositions(false); }
std::array<int, 12> Simulator::savedLedRibs() const { return impl_->instrument.ledRibs(true); }
std::array<int, 12> Simulator::savedLedPositions() const { return impl_->instrument.ledPositions(true); }
CalUpload Simulator::lastCalUpload() const { return impl_->instrument.lastCalUpload(); }
std::vector<std::string> Simulator::loaderLines() const { return impl_->instrument.loaderLines(); }
std::pair<int, int> Simulator::dataSpan() const { return impl_->instrument.dataSpan(); }

int Simulator::commandCount(const std::string& name) const { return impl_->instrument.commandCount(name); }
int Simulator::commandsReceived() const { return impl_->instrument.commandsReceived(); }
int Simulator::connectionsAccepted() const { return impl_->instrument.connectionsAccepted(); }
std::vector<CommandRecord> Simulator::commandLog() const { return impl_->instrument.commandLog(); }

// Polls the total count, not the arrivals since the call: if a command has already come 3 times,
// waiting for the next one takes a count of 4. The count is tested before the deadline, so a zero
// timeout still succeeds when the count has been reached.
bool Simulator::waitForCommand(const std::string& name, int count, std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (commandCount(name) < count) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace torvan::sim
