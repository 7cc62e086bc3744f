// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The instrument simulator: a stand-in for the Torvan that speaks its command
// protocol on TCP (one client at a time) and, optionally, on a pseudo-terminal.
// Tests start it in-process; it serves on its own threads until stop().

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvan::sim {

// Everything that makes up one simulated instrument. All times are in the
// instrument's own milliseconds; timeScale says how many of them pass per real
// millisecond, so a 2000 ms post-trigger recording ends after 20 ms at 100.
struct SimulatorOptions {
    // Links.
    std::string address = "127.0.0.1";  // any 127.0.0.N (or other local address)
    int port = 3000;                    // 0: no TCP listener
    bool pty = false;                   // also serve the protocol on a pseudo-terminal
    bool log = true;                    // one line per received command on stderr
    std::string logTag;                 // prefix of the log lines (default "torvan-sim"), followed by the link
    std::string lineEnd = "\r\n";        // what ends each reply line: CR LF, or LF alone ("\n")
    long long byteRate = 0;              // bytes per second of everything sent, as a slow serial line; 0: no limit
    int replyDelayMs = 0;                // real milliseconds before every reply (a late answer past the PC's timeout)
    int replyPieces = 1;                 // every reply line sent in this many pieces...
    int replyPieceDelayMs = 0;           // ...this many real milliseconds apart
    long long streamPauseAfterRecords = -1;  // every download stream stops after this many records...
    int streamPauseMs = 0;                   // ...for this many real milliseconds

    // Identity.
    std::string typeText = "WorldSID";  // reply to WHO_ARE_YOU, e.g. "50th ADJ", "WorldSID 5th"
    std::string serialNumber = "57";
    std::string calDate = "01-15-2026";  // may carry "\r" and trailing text, as some units do
    std::string firmware = "TN 6.0.3";
    int triggerMode = 0;                 // reported as is, so invalid modes (-1, 3 on serial > 100) can be set
    std::string testComment = "WorldSID 50th";  // '#' stored as byte 3 on the way in
    bool leftSide = true;                // mounting direction reported by DIRECTION
    int ioGeneration = 0;                // 0: by type and serial (newer for WorldSID above 100), 1 older, 2 newer
    // Raw WorldSID frames from the uncalibrated pattern instead of the calibrated
    // model: quick to make, for measuring the link's throughput rather than ours.
    bool patternRawFrames = false;

    // Time.
    double timeScale = 1.0;

    // Recording.
    int status = 0;             // status at start: 0 erased and idle, 3 holding the recording below
    std::optional<int> reportedStatus;  // when set, S reports this (e.g. 7) whatever the real status
    bool erased = true;         // memory erased (arming needs it)
    int recordStartMs = -50;    // span of the recording held at start (status 3)
    int recordStopMs = 2000;
    int preTriggerMs = 50;      // circular buffer: pre-trigger data kept at the trigger
    int eraseSectors = 40;
    double eraseSectorMs = 100.0;  // instrument time per erased sector
    int eraseResult = 0;           // n of the final "ERASE#n#": 0 every sector erased
    double eraseHoldMs = 0.0;      // instrument time of "done = total" progress before the final answer
    bool eraseAnswerUnprompted = false;  // the final answer goes out when the erase ends, not with a query
    // Synthetic crash pulse: every LED rests at a position typical of its rib and
    // is pushed in by up to peakDeflectionMm, starting pulseStartMs after the trigger.
    double peakDeflectionMm = 40.0;
    double pulseStartMs = 5.0;
    double pulseDurationMs = 60.0;
    // LED not seen by its sensors (error code in converted data, no signal in raw data).
    int dropoutLed = -1;         // 0-based LED index, -1: none
    double dropoutFromMs = 0.0;  // [from, to) relative to the trigger
    double dropoutToMs = 0.0;

    // Service commands.
    int ramTestResult = 0;
    int flashTestResult = 0;
    int flashTestAddress = 0;
    int sdCardTestResult = 0;
    int selfTestDelayMs = 0;        // real milliseconds before a self-test answers
    bool calUploadAccepts = true;   // false: the calibration upload is answered with an error
    int calProcessDelayMs = 0;      // real milliseconds before the upload's final answer
    bool loaderFails = false;       // the loader's final answer says "failed"
    int loaderIdleMs = 300;         // real milliseconds of silence that end a program upload
    int loaderProcessDelayMs = 0;   // real milliseconds before the loader's final answer

    // Numbers.
    bool plusSigns = false;         // every number of a numeric reply without a sign gets a '+'
    bool longestPositions = false;  // CURRENT_POSITIONS pads its list with leading zeros to 255 characters
};

// What a fault does. Each injected fault is used once, by the first reply (or
// download) it applies to.
enum class FaultKind {
    WrongChecksum,       // reply checksum one more than the sum
    WrongName,           // reply echoes `text` (default "WRONG") instead of the command name
    ExtraFields,         // reply carries three data fields (a fourth '#')
    OverlongField,       // first data field padded to `value` characters (default 300)
    OverlongName,        // name padded to `value` characters (default 60)
    OverlongChecksum,    // checksum text with `value` leading zeros (default 12)
    Silence,             // no reply at all to the command
    SlowReply,           // reply after `value` real milliseconds (default 3000)
    CloseConnection,     // connection closed instead of replying
    BadRecordChecksum,   // download: checksum byte of record `value` one more than the sum
    CloseAfterBytes,     // download: connection closed after `value` bytes of the stream (0: right after the reply)
    AnnounceWords,       // download: reply announces `value` words per record; no stream follows
    AnnounceRecords,     // download: reply announces `value` records; no stream follows
    ReplaceFields,       // reply carries the '#'-separated fields of `text` instead of its own (e.g. a wrong echo "3#5")
    SplitReply,          // reply sent in `at` pieces (default 3) with `value` real milliseconds (default 50) between them
    StreamPause,         // download: the stream stops for `value` real milliseconds after its first `at` records
    DropLink,            // from this command on nothing is answered, sent or acted on, and the connection stays
                         // open, as with a pulled cable; `value` > 0: for that many real milliseconds only
};

struct Fault {
    FaultKind kind = FaultKind::WrongChecksum;
    std::string command;  // applies to the next reply to this command; empty: to the next reply
    long long value = 0;  // see FaultKind (where it names a default, 0 picks it)
    std::string text;     // WrongName: the name to echo
    long long at = 0;     // SplitReply: pieces; StreamPause: records sent before the pause
};

enum class IoInput { Trigger, Arm, Spare, ChargeOn };

// One received command, as logged.
struct CommandRecord {
    std::string line;   // the command as received, without its line end
    std::string name;   // the command name ("" when it could not be parsed)
    std::string reply;  // the reply line sent ("" when none)
};

// What the calibration upload last received.
struct CalUpload {
    bool right = false;
    long long announcedSize = 0;
    int announcedSum = 0;
    long long receivedSize = 0;
    int receivedSum = 0;
    bool accepted = false;
};


// Every member function may be called from any thread while the simulator serves.
class Simulator {
public:
    explicit Simulator(SimulatorOptions options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the listener (and the pseudo-terminal) and starts serving; false with
    // lastError() when the address cannot be bound.
    bool start();
    void stop();
    bool running() const;
    std::string lastError() const;
    // Path of the pseudo-terminal's device ("" when there is none).
    std::string ptyPath() const;
    const SimulatorOptions& initialOptions() const;

    // Changes the instrument while it runs (identity, results, time scale...).
    void update(const std::function<void(SimulatorOptions&)>& change);

    // The arm push-button on the dummy and the trigger input.
    void fireArm();
    void fireTrigger();
    // Pulls (true) or plugs back (false) the cable: while pulled, nothing that
    // arrives is read or answered and nothing is sent, and connections stay open.
    void setCablePulled(bool pulled);
    bool cablePulled() const;
    // Holds an input of the I/O word active or inactive. The trigger input
    // triggers an armed instrument on the edge its trigger mode names; the arm
    // input going active arms like the push-button.
    void setInput(IoInput input, bool active);

    void injectFault(const Fault& fault);
    void clearFaults();
    int pendingFaults() const;

    // Current instrument state, as the next status query would report it.
    int status() const;
    std::string testComment() const;  // as stored (byte 3 for '#')
    int triggerMode() const;
    bool leftSide() const;
    int outputs() const;              // output bits last set
    bool manualArmEnabled() const;
    bool norFlashOnly() const;
    std::array<int, 12> ledRibs() const;
    std::array<int, 12> ledPositions() const;
    std::array<int, 12> savedLedRibs() const;
    std::array<int, 12> savedLedPositions() const;
    CalUpload lastCalUpload() const;
    std::vector<std::string> loaderLines() const;  // program units of the last upload
    std::pair<int, int> dataSpan() const;          // what DUMPINFO reports

    // Counters of what arrived.
    int commandCount(const std::string& name) const;
    int commandsReceived() const;
    int connectionsAccepted() const;
    std::vector<CommandRecord> commandLog() const;
    // Waits until commandCount(name) reaches count; false on timeout.
    bool waitForCommand(const std::string& name, int count,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Checksum of a frame: the byte values summed modulo 256.
int frameChecksum(const std::string& bytes);
// Builds a framed line: name, each field followed by '#', checksum, "\r\n".
std::string frameLine(const std::string& name, const std::vector<std::string>& fields);

}  // namespace torvan::sim
