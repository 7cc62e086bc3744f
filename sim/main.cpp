// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-sim: a stand-in Torvan instrument on TCP (and a pseudo-terminal), for
// trying the operator program without hardware.
#include <CLI/CLI.hpp>

#include "Simulator.h"
#include "common/Version.h"

#ifdef TORVAN_SIM_HAVE_CAL
#include "sim/cal/CalibrationGenerator.h"
#endif
#ifdef TORVAN_SIM_HAVE_DISCOVERY
#include "DiscoveryResponder.h"
#include "discovery/QtUdpTransport.h"
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

namespace {

// Runs the simulator as a command-line program. Options are gathered into one SimulatorOptions,
// from which the Simulator is built and started, followed on request by a discovery responder on a
// thread of its own. The main thread then polls quitRequested, which both the signal handler and
// the 'q' line set, while another thread reads operator lines. On the way out the simulator stops
// first, then the discovery thread is told to end and joined. The make-cal subcommand writes a
// calibration file instead and starts no simulator. The exit status is 1 for a failed start or
// write and 2 for a bad command line.
std::atomic<bool> quitRequested{false};

// A signal can interrupt any code, so the handler only sets the flag; printing and stopping are
// left to main(), which looks at it every 100 ms.
extern "C" void onSignal(int) { quitRequested = true; }

// Written to standard error because main() uses standard output for the pseudo-terminal path,
// which a script may want to read.
void printOperatorHelp()
{
    std::fputs("torvan-sim: type a line and Enter: 'a' arm input, 't' trigger input, 's' status, 'x' pull the cable, "
               "'c' plug it back, 'q' quit\n",
               stderr);
}

// The operator's inputs on standard input (the dummy's arm button, the trigger).
void readOperatorInput(torvan::sim::Simulator& sim)
{
    std::string line;
    // getline() blocks, so a quit request from a signal is noticed here only after the next line.
    // End of input leaves the loop without setting quitRequested, and the simulator then serves
    // on.
    while (!quitRequested.load() && std::getline(std::cin, line)) {
        if (line == "a" || line == "arm") {
            sim.fireArm();
            std::fprintf(stderr, "torvan-sim: arm input fired, status %d\n", sim.status());
        } else if (line == "t" || line == "trigger") {
            sim.fireTrigger();
            std::fprintf(stderr, "torvan-sim: trigger input fired, status %d\n", sim.status());
        } else if (line == "s" || line == "status") {
            const auto span = sim.dataSpan();
            std::fprintf(stderr, "torvan-sim: status %d, data %d .. %d ms, %d commands received\n", sim.status(),
                         span.first, span.second, sim.commandsReceived());
        } else if (line == "x" || line == "pull") {
            sim.setCablePulled(true);
            std::fputs("torvan-sim: cable pulled: nothing is read or sent, connections stay open\n", stderr);
        } else if (line == "c" || line == "plug") {
            sim.setCablePulled(false);
            std::fputs("torvan-sim: cable plugged back\n", stderr);
        } else if (line == "q" || line == "quit") {
            // Only the flag is set; main() does the stopping, in the same order as after a signal.
            quitRequested = true;
        } else if (!line.empty()) {
            // Commands must match exactly, so "A" or "a " also ends up here; an empty line is
            // ignored.
            printOperatorHelp();
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    torvan::sim::SimulatorOptions o;
    CLI::App app{
        "torvan-sim: a simulated Torvan instrument. It answers the operator program's commands on TCP "
        "(one client at a time) and, with --pty, on a pseudo-terminal, and logs each command it receives "
        "to standard error. Type 'a' (arm input), 't' (trigger input), 's' (status), 'x' (pull the cable), "
        "'c' (plug it back) or 'q' (quit) and Enter on standard input. The default instrument is a WorldSID (50th) with serial number 57, which converts "
        "its data on board (no calibration file needed)."};
    // Applies to options added after it: the help shows the value each bound variable holds when
    // its option is added. It must therefore stay ahead of the add_option() calls, and the
    // variables need their defaults before they are bound.
    app.option_defaults()->always_capture_default();
    app.set_version_flag("--version", std::string("torvan-sim ") + torvan::Version, "print the version and exit");

    auto* links = "Links";
    app.add_option("--address", o.address, "IPv4 address to listen on, e.g. 127.0.0.1 or any 127.0.0.N")->group(links);
    app.add_option("--port", o.port, "TCP port (0: no TCP listener)")->group(links);
    app.add_flag("--pty", o.pty, "also serve on a pseudo-terminal and print its path (POSIX only)")->group(links);
    // A callback instead of a bound variable, because the flag switches something off. o.log also
    // decides further down whether the discovery responder gets a log function.
    app.add_flag("--quiet", [&](std::int64_t) { o.log = false; }, "do not log commands to standard error")->group(links);
    // Holds the word as typed; it is translated into the actual characters after parsing, since
    // the command line names the ending instead of containing it.
    std::string lineEnd = "crlf";
    app.add_option("--line-end", lineEnd, "what ends each reply line: crlf or lf")
        ->check(CLI::IsMember({"crlf", "lf"}))
        ->group(links);
    // A serial byte usually takes 10 bits on the wire, 8 data bits with a start and a stop bit, so
    // 115200 baud gives 115200 / 10 = 11520 bytes per second.
    app.add_option("--byte-rate", o.byteRate,
                   "bytes per second of everything sent, as a serial line at its speed (11520 for 115200 baud); 0: "
                   "no limit")
        ->check(CLI::NonNegativeNumber)
        ->group(links);
    app.add_option("--reply-delay", o.replyDelayMs,
                   "real ms before every reply (above the program's 2000 ms timeout: a late answer)")
        ->check(CLI::NonNegativeNumber)
        ->group(links);
    app.add_option("--reply-pieces", o.replyPieces, "send every reply line in this many pieces")
        ->check(CLI::PositiveNumber)
        ->group(links);
    app.add_option("--reply-piece-delay", o.replyPieceDelayMs, "real ms between the pieces of a reply")
        ->check(CLI::NonNegativeNumber)
        ->group(links);

    auto* id = "Identity";
    app.add_option("--type", o.typeText,
                   "type text answered to WHO_ARE_YOU: e.g. \"WorldSID\", \"WorldSID 5th\", \"WorldSID Female\", "
                   "\"Hybrid III 50th\", \"50th ADJ\", \"50th 3D\", \"5th Female\", \"SIDIIs\", \"Polar\", \"Ballistic\"")
        ->group(id);
    app.add_option("--serial", o.serialNumber,
                   "serial number; a WorldSID above 100 sends raw sensor words and uses the newer I/O layout")
        ->group(id);
    app.add_option("--cal-date", o.calDate, "calibration date text (\\r and more text may follow)")->group(id);
    app.add_option("--firmware", o.firmware, "firmware version text")->group(id);
    app.add_option("--trigger-mode", o.triggerMode,
                   "trigger mode reported by GETTRIGGER (0-3; others, e.g. -1, are reported as invalid)")
        ->group(id);
    app.add_option("--comment", o.testComment, "test comment ('#' is stored as byte 3)")->group(id);
    std::string direction = "left";
    app.add_option("--direction", direction, "mounting side reported by DIRECTION: left or right")
        ->check(CLI::IsMember({"left", "right"}))
        ->group(id);
    app.add_option("--io-generation", o.ioGeneration, "I/O word layout: 0 by type and serial, 1 older, 2 newer")
        ->check(CLI::Range(0, 2))
        ->group(id);

    auto* rec = "Recording";
    app.add_option("--time-scale", o.timeScale,
                   "instrument milliseconds per real millisecond (100 makes a 2000 ms recording take 20 ms)")
        ->check(CLI::PositiveNumber)
        ->group(rec);
    app.add_option("--status", o.status, "status at start: 0 erased and idle, 3 holding a recording")
        ->check(CLI::IsMember({0, 3}))
        ->group(rec);
    // The callback runs only when the option is given; otherwise o.reportedStatus keeps its
    // initial value. Unlike --status there is no check on the number, so that an out-of-range one
    // such as 7 can be tried.
    app.add_option_function<int>(
           "--reported-status", [&](const int& v) { o.reportedStatus = v; },
           "status the S query reports whatever the real one (e.g. 7, to try an out-of-range status)")
        ->group(rec);
    app.add_option("--record-start", o.recordStartMs, "start (ms) of the recording held at start (--status 3)")->group(rec);
    app.add_option("--record-stop", o.recordStopMs, "stop (ms) of the recording held at start (--status 3)")->group(rec);
    app.add_option("--pre-trigger", o.preTriggerMs, "pre-trigger data (ms) a circular-buffer recording keeps")->group(rec);
    app.add_option("--erase-sectors", o.eraseSectors, "sectors an erase works through")->check(CLI::PositiveNumber)->group(rec);
    app.add_option("--erase-sector-ms", o.eraseSectorMs, "instrument ms per erased sector")
        ->check(CLI::NonNegativeNumber)
        ->group(rec);
    app.add_option("--erase-result", o.eraseResult, "n of the final ERASE#n# answer (0: every sector erased)")->group(rec);
    app.add_option("--erase-hold", o.eraseHoldMs,
                   "instrument ms of progress replies reporting every sector erased before the final answer")
        ->check(CLI::NonNegativeNumber)
        ->group(rec);
    app.add_flag("--erase-unprompted", o.eraseAnswerUnprompted,
                 "send the final erase answer when the erase ends, not with the next progress query")
        ->group(rec);
    app.add_option("--stream-pause-after", o.streamPauseAfterRecords,
                   "every download stream stops after this many records (see --stream-pause)")
        ->group(rec);
    app.add_option("--stream-pause", o.streamPauseMs, "real ms a download stream stops for")
        ->check(CLI::NonNegativeNumber)
        ->group(rec);
    app.add_option("--peak-deflection", o.peakDeflectionMm, "largest rib deflection of the crash pulse (mm)")->group(rec);
    app.add_option("--pulse-start", o.pulseStartMs, "start of the crash pulse after the trigger (ms)")->group(rec);
    app.add_option("--pulse-duration", o.pulseDurationMs, "duration of the crash pulse (ms)")
        ->check(CLI::PositiveNumber)
        ->group(rec);
    app.add_option("--dropout-led", o.dropoutLed, "LED (0-based) that no sensor sees for a while (-1: none)")->group(rec);
    app.add_option("--dropout-from", o.dropoutFromMs, "start of that LED's dropout (ms after the trigger)")->group(rec);
    app.add_option("--dropout-to", o.dropoutToMs, "end of that LED's dropout (ms after the trigger)")->group(rec);

    auto* svc = "Service commands";
    app.add_option("--ram-test", o.ramTestResult, "RAMTEST result (0: good, else failing address)")->group(svc);
    app.add_option("--flash-test", o.flashTestResult, "FLASHTEST result (0: good)")->group(svc);
    app.add_option("--flash-address", o.flashTestAddress, "failing address FLASHTEST reports")->group(svc);
    app.add_option("--sd-test", o.sdCardTestResult, "SDCARDTEST result (0: good)")->group(svc);
    app.add_option("--self-test-delay", o.selfTestDelayMs, "real ms before a self-test answers")->group(svc);
    // Like --quiet, this clears a member that is otherwise left as SimulatorOptions sets it.
    app.add_flag("--cal-reject", [&](std::int64_t) { o.calUploadAccepts = false; },
                 "answer every calibration upload with an error")
        ->group(svc);
    app.add_option("--cal-delay", o.calProcessDelayMs, "real ms the instrument takes to process an upload")->group(svc);
    app.add_flag("--loader-fails", o.loaderFails, "the firmware loader's final answer reports \"failed\"")->group(svc);
    app.add_option("--loader-idle", o.loaderIdleMs, "real ms of silence that end a firmware upload")->group(svc);
    app.add_option("--loader-delay", o.loaderProcessDelayMs, "real ms before the loader's final answer")->group(svc);
    app.add_flag("--plus-signs", o.plusSigns, "write every number of a numeric reply without a sign with a '+'")
        ->group(svc);
    app.add_flag("--longest-positions", o.longestPositions,
                 "pad the CURRENT_POSITIONS list with leading zeros to its longest allowed length (255 characters)")
        ->group(svc);

    // These options are registered in every build, so that one without the responder can answer
    // --discovery with its own message instead of an unknown-option error.
    bool discovery = false;
    // Kept as int so that they are read as numbers, not characters, and can be range-checked
    // before they are narrowed to a byte. The help shows the defaults in decimal: 0x12 as 18 and
    // 0x34 as 52.
    int key28 = 0x12, key29 = 0x34;
    bool announcer = false;
    app.add_flag("--discovery", discovery,
                 "also answer network discovery datagrams from --address (a loopback address, or any address "
                 "inside a private network namespace)")
        ->group(links);
    app.add_option("--discovery-key28", key28, "byte 28 of the identify reply")->check(CLI::Range(0, 255))->group(links);
    app.add_option("--discovery-key29", key29, "byte 29 of the identify reply")->check(CLI::Range(0, 255))->group(links);
    app.add_flag("--discovery-announce", announcer,
                 "announce to port 1020 instead of answering queries (older network modules)")
        ->group(links);

#ifdef TORVAN_SIM_HAVE_CAL
    // The subcommand is optional, and without it the program simulates. Some of its option names
    // also exist on the main program, but after the word make-cal they belong to the subcommand:
    // "make-cal --serial 5" sets calSerial and leaves o.serialNumber alone.
    auto* makeCal = app.add_subcommand("make-cal", "write a calibration file SN<serial>_<cal date>_<side>_cal.bin");
    std::string calType = "WorldSID", calSerial = "123", calDateText = "01-15-2026", calSide = "Left Side", calDir;
    makeCal->add_option("--type", calType, "\"WorldSID\" or \"WorldSID 5th\"");
    makeCal->add_option("--serial", calSerial, "serial number");
    makeCal->add_option("--cal-date", calDateText, "calibration date text");
    makeCal->add_option("--side", calSide, "\"Left Side\" or \"Right Side\"")
        ->check(CLI::IsMember({"Left Side", "Right Side"}));
    makeCal->add_option("--dir", calDir, "folder to write into (default: current folder)");
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version arrive here as exceptions too. exit() prints the text or the
        // complaint and gives 0 for those two; the library's various error codes are all reduced
        // to 2.
        const int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }

#ifdef TORVAN_SIM_HAVE_CAL
    if (makeCal->parsed()) {
        // Chosen by substring, not by exact name: "WorldSID 5th" and "WorldSID Female" give the
        // 5th, and a text with neither word gives WorldSid, whatever else it says.
        const bool fifth = calType.find("5th") != std::string::npos || calType.find("Female") != std::string::npos;
        std::string error;
        const std::string path = torvan::sim::writeCalibrationFile(
            calDir, fifth ? torvan::WorldSid5th : torvan::WorldSid, calSerial, calDateText, calSide, &error);
        // An empty path is the sign of failure, with the reason in error. On success only the path
        // goes to standard output, so a script can take it from there.
        if (path.empty()) {
            std::fprintf(stderr, "torvan-sim make-cal: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
        return 0;
    }
#endif

    // The IsMember checks have let only two words through, so anything other than "left" means
    // right here, and anything other than "lf" means crlf.
    o.leftSide = direction == "left";
    o.lineEnd = lineEnd == "lf" ? "\n" : "\r\n";
#ifndef TORVAN_SIM_HAVE_DISCOVERY
    // Refused before the simulator is started, so nothing has to be undone.
    if (discovery) {
        std::fputs("torvan-sim: --discovery: the discovery responder is not built into this simulator\n", stderr);
        return 2;
    }
#endif

    // The simulator is built from o, so the translated values above must be in place by now.
    torvan::sim::Simulator sim(o);
    if (!sim.start()) {
        std::fprintf(stderr, "torvan-sim: %s\n", sim.lastError().c_str());
        return 1;
    }
    // Installed only once the simulator runs; until then Ctrl+C ends the process in the default
    // way, which is what is wanted if start() should hang.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (o.port > 0)
        std::fprintf(stderr, "torvan-sim: \"%s\" serial %s listening on %s:%d\n", o.typeText.c_str(),
                     o.serialNumber.c_str(), o.address.c_str(), o.port);
    if (o.pty) {
        std::printf("%s\n", sim.ptyPath().c_str());
        // Standard output is fully buffered when it goes to a pipe; without the flush a script
        // waiting for the path would not receive it while the simulator runs.
        std::fflush(stdout);
        std::fprintf(stderr, "torvan-sim: serving on pseudo-terminal %s\n", sim.ptyPath().c_str());
    }
    printOperatorHelp();

#ifdef TORVAN_SIM_HAVE_DISCOVERY
    // Declared outside the if because the shutdown at the end needs them as well. The thread holds
    // references to them and to o and the key variables, so it must be joined before main()
    // returns.
    std::atomic<bool> discoveryStop{false};
    std::atomic<int> discoveryState{0};  // 0 starting, 1 serving, -1 failed
    std::thread discoveryThread;
    if (discovery) {
        discoveryThread = std::thread([&] {
            // Transport and responder are locals of the thread that uses them and are gone by the
            // time join() returns.
            torvan::discovery::QtUdpTransport transport(torvan::discovery::QtUdpTransport::Binding::Exact);
            torvan::sim::DiscoveryDevice device;
            device.address = o.address;
            // The range check on the option has limited the value to 0..255, so the cast loses
            // nothing.
            device.key28 = static_cast<std::uint8_t>(key28);
            device.key29 = static_cast<std::uint8_t>(key29);
            device.announcer = announcer;
            torvan::sim::DiscoveryResponderOptions dopt;
            dopt.privateNamespace = torvan::sim::insidePrivateNetworkNamespace();
            // With --quiet the log function stays unset; a failed start is still reported below.
            if (o.log) dopt.log = [](const std::string& line) { std::fputs(("torvan-sim discovery: " + line + "\n").c_str(), stderr); };
            torvan::sim::DiscoveryResponder responder(transport, {device}, dopt);
            if (!responder.start()) {
                // Printed here and not by main(), because the responder and its error text end
                // with this thread. The state is set afterwards, so the message is out before
                // main() reacts to the -1.
                std::fprintf(stderr, "torvan-sim: --discovery: %s\n", responder.error().c_str());
                discoveryState = -1;
                return;
            }
            discoveryState = 1;
            responder.serve(discoveryStop);
        });
        while (discoveryState.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Discovery was asked for, so its failure ends the whole program. The thread function has
        // returned or is about to, but its std::thread must still be joined, since destroying a
        // joinable one terminates the process; the simulator is already running and has to be
        // stopped.
        if (discoveryState.load() < 0) {
            discoveryThread.join();
            sim.stop();
            return 1;
        }
    }
#endif

    // Standard input may stay silent or be closed (run in the background); the
    // simulator serves on until a signal or 'q'.
    std::thread input([&sim] { readOperatorInput(sim); });
    // A getline() waiting for input does not notice quitRequested, so joining this thread would
    // hold up the exit until another line or the end of input came.
    input.detach();
    while (!quitRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sim.stop();
#ifdef TORVAN_SIM_HAVE_DISCOVERY
    discoveryStop = true;
    // The flag has to be raised first, or the join could wait forever. Without --discovery no
    // thread was started, and join() on such an object would throw.
    if (discoveryThread.joinable()) discoveryThread.join();
#endif
    std::fputs("torvan-sim: stopped\n", stderr);
    return 0;
}
