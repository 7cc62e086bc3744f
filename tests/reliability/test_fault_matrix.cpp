// SPDX-License-Identifier: GPL-3.0-or-later
// The fault matrix: every command family against every fault the simulated
// instrument can inject, over real TCP on loopback (127.0.9.N, port 3000), and
// against everything else an instrument may do (127.0.19.N). Each row says which
// popups the operator sees (title and text), what the command returns, and what
// the link is afterwards; every row also checks that the data set in memory and
// the files on disk are as they were before a failed command.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <chrono>
#include <thread>

#include "FuzzSupport.h"
#include "device/Device.h"
#include "device/Loader.h"
#include "device/Service.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"

namespace torvan {
namespace {

namespace fs = std::filesystem;
using testing::FakeOperator;

enum class Family {
    Sync, Identity, Status, Erase, Arm, DownloadConverted, DownloadRaw, DownloadDiagnostic, LedSave, CalUpload,
    CalVerdict, Loader,
    // The stages the behaviours of a real instrument add.
    EraseStart, LedRead, Positions, IoRead, LedAd, SelfTest, NorFlash,
    // What an identity or a side read leaves unread.
    IdentitySpan,  // the identity read with the fault on its last query, DUMPINFO
    Direction,
};
enum class Fault {
    CloseStart,   // connection closed instead of the reply
    CloseMiddle,  // connection closed in the middle of the binary stream
    CloseEnd,     // connection closed right after the last byte of the stream
    WrongChecksum,
    WrongName,
    ExtraFields,
    OverlongField,
    Silence,            // no reply; the operator presses "Continue"
    SilenceDisconnect,  // no reply; the operator presses "Disconnect"
    OverCapacityWords,
    OverCapacityRecords,
    BadRecord,
    // What an instrument may do besides the faults above.
    LineFeedOnly,   // every reply ends in LF alone
    InPieces,       // every reply comes in three pieces, a little apart
    PlusSigns,      // numbers with '+', the position list at its longest
    Late,           // the reply comes after the timeout
    Dropped,        // the link goes silent for good without closing (a pulled cable)
    GoneBefore,     // the instrument has closed the link before the command goes out
    SlowLine,       // a download stream at a slow line's byte rate
    StallShort,     // the stream stops after record 100, shorter than the timeout
    StallLong,      // ... longer than the timeout, then goes on
    StallStop,      // ... longer than the timeout and the quiet time after it
    BeyondInt,      // a number of a list beyond int
    EraseLingers,   // every sector erased reported for a while before the final answer
    EraseLingersTooLong,  // ... for longer than the erase's timeout
    EraseUnprompted,      // the final answer comes unasked
    WrongWidth,           // download: 60 words per record announced where 120 are needed
};

// What the link is after the command.
enum class After {
    Usable,      // still open; the next status query answers
    Closed,      // closed (no session, linkStatus -1); a reconnect works
    LostAtNext,  // the command got all it needed; the next one finds the link gone
    Stale,       // still open, but the next status query reads what is left of the reply
    Dead,        // still open and silent: the status polls find it, the SilentPollLimit-th reports it lost
};

// A result that only has to be a valid one (0 or more), as an I/O word.
constexpr int AnyValid = INT_MIN;

enum class Kind { Message, Question, File };

struct Popup {
    Kind kind;
    std::string title;
    std::string text;
};

// What the command may change in the data set in memory.
enum class Data {
    Kept,      // nothing
    Replaced,  // a download that succeeded: the new records
    Identity,  // an identity read that went on past a skipped query: the identity fields of the instrument
};

struct Row {
    Family family;
    Fault fault;
    int result;  // what the command returns
    std::vector<Popup> popups;
    After after;
    Data data = Data::Kept;
    std::string unread = {};  // identity reads: the query info.unread names ("" when all was read)
};

const std::string LostTitle(linktext::CommErrorTitle);
const std::string LostText(linktext::LostText);
const Popup Lost{Kind::Message, LostTitle, LostText};
const Popup ContinueQuestion{Kind::Question, LostTitle, std::string(linktext::ContinueText)};
const Popup NoSync{Kind::Message, "Comm Error", "could not synch with Torvan"};
const Popup StreamClosed{Kind::Message, LostTitle, std::string(linktext::StreamClosedText)};
const Popup FirmwareDialog{Kind::File, std::string(loadertext::DialogTitle), std::string(loadertext::FilePattern)};
const Popup LoaderNoAnswer{Kind::Message, std::string(loadertext::NoAnswerTitle), std::string(loadertext::NoAnswer)};
const Popup LoaderDone{Kind::Message, std::string(loadertext::OutcomeTitle), std::string(loadertext::LoadedOk)};
Popup comm(const std::string& text) { return {Kind::Message, "COMM ERROR", text}; }

const char* familyName(Family f)
{
    switch (f) {
    case Family::Sync: return "Sync";
    case Family::Identity: return "Identity";
    case Family::Status: return "StatusPoll";
    case Family::Erase: return "Erase";
    case Family::Arm: return "Arm";
    case Family::DownloadConverted: return "DownloadConverted";
    case Family::DownloadRaw: return "DownloadRaw";
    case Family::DownloadDiagnostic: return "DownloadDiagnostic";
    case Family::LedSave: return "LedSave";
    case Family::CalUpload: return "CalUpload";
    case Family::CalVerdict: return "CalVerdict";
    case Family::Loader: return "Loader";
    case Family::EraseStart: return "EraseStart";
    case Family::LedRead: return "LedRead";
    case Family::Positions: return "Positions";
    case Family::IoRead: return "IoRead";
    case Family::LedAd: return "LedAd";
    case Family::SelfTest: return "SelfTest";
    case Family::NorFlash: return "NorFlash";
    case Family::IdentitySpan: return "IdentitySpan";
    case Family::Direction: return "Direction";
    }
    return "?";
}

const char* faultName(Fault f)
{
    switch (f) {
    case Fault::CloseStart: return "CloseStart";
    case Fault::CloseMiddle: return "CloseMiddle";
    case Fault::CloseEnd: return "CloseEnd";
    case Fault::WrongChecksum: return "WrongChecksum";
    case Fault::WrongName: return "WrongName";
    case Fault::ExtraFields: return "ExtraFields";
    case Fault::OverlongField: return "OverlongField";
    case Fault::Silence: return "Silence";
    case Fault::SilenceDisconnect: return "SilenceDisconnect";
    case Fault::OverCapacityWords: return "OverCapacityWords";
    case Fault::OverCapacityRecords: return "OverCapacityRecords";
    case Fault::BadRecord: return "BadRecord";
    case Fault::LineFeedOnly: return "LineFeedOnly";
    case Fault::InPieces: return "InPieces";
    case Fault::PlusSigns: return "PlusSigns";
    case Fault::Late: return "Late";
    case Fault::Dropped: return "Dropped";
    case Fault::GoneBefore: return "GoneBefore";
    case Fault::SlowLine: return "SlowLine";
    case Fault::StallShort: return "StallShort";
    case Fault::StallLong: return "StallLong";
    case Fault::StallStop: return "StallStop";
    case Fault::BeyondInt: return "BeyondInt";
    case Fault::EraseLingers: return "EraseLingers";
    case Fault::EraseLingersTooLong: return "EraseLingersTooLong";
    case Fault::EraseUnprompted: return "EraseUnprompted";
    case Fault::WrongWidth: return "WrongWidth";
    }
    return "?";
}

bool isDownload(Family f)
{
    return f == Family::DownloadConverted || f == Family::DownloadRaw || f == Family::DownloadDiagnostic;
}

std::string commandOf(Family f)
{
    switch (f) {
    case Family::Sync: return "S";
    case Family::Identity: return "WHO_ARE_YOU";
    case Family::Status: return "S";
    case Family::Erase: return "E";
    case Family::Arm: return "ARM";
    case Family::DownloadConverted: return "DUMPBINA";
    case Family::LedSave: return "SAVE";
    case Family::CalUpload:
    case Family::CalVerdict: return "CALLOADRIGHT";
    case Family::Loader: return "LOADER";
    case Family::EraseStart: return "ERASE";
    case Family::LedRead: return "SHOW_LEDRIB";
    case Family::Positions: return "CURRENT_POSITIONS";
    case Family::IoRead: return "GETIO";
    case Family::LedAd: return "LEDAD";
    case Family::SelfTest: return "RAMTEST";
    case Family::NorFlash: return "NORFLASH";
    case Family::IdentitySpan: return "DUMPINFO";
    case Family::Direction: return "DIRECTION";
    default: return "RAWDUMP";
    }
}

// Window -10 .. 40 ms at 10 kHz: 500 records of 60 (converted) or 120 (raw) words.
constexpr int Records = 500;

const std::string Capacity1024 =
    "in download - " + capacityMessage("words per record", 1024, limits::MaxWordsPerRecord) + " - download aborted";
constexpr long long OverCapacityRecords = 600'000;  // x 60 or 120 words: more than rawWords holds
int wordsPerRecord(Family f) { return f == Family::DownloadConverted ? 60 : 120; }
long long streamBytes(Family f) { return Records * (2LL * wordsPerRecord(f) + 1); }
std::string capacityRecords(Family f)
{
    return "in download - " +
           capacityMessage("words in the window", static_cast<std::size_t>(wordsPerRecord(f) * OverCapacityRecords),
                           limits::RawWords) +
           " - download aborted";
}

std::vector<Row> matrix()
{
    std::vector<Row> rows;
    const Fault parseFaults[] = {Fault::WrongChecksum, Fault::WrongName, Fault::ExtraFields, Fault::OverlongField};

    // Sync: five attempts, so the fault is offered to every one of them.
    rows.push_back({Family::Sync, Fault::CloseStart, -1, {}, After::Closed});
    for (Fault f : parseFaults)
        rows.push_back({Family::Sync, f, -1, {NoSync}, After::Closed});
    rows.push_back({Family::Sync, Fault::Silence, -1, {NoSync}, After::Closed});

    // Identity (the fault hits the first query, WHO_ARE_YOU). A query whose exchange
    // failed is skipped, so a link lost on the way still ends the read with 0.
    rows.push_back({Family::Identity, Fault::CloseStart, 0, {Lost}, After::Closed});
    for (Fault f : parseFaults)
        rows.push_back({Family::Identity, f, -1, {comm("Communication error getting Torvan type")}, After::Usable});
    // "Continue" skips the silent query and the identity is read from the others.
    rows.push_back({Family::Identity, Fault::Silence, 0, {ContinueQuestion}, After::Usable, Data::Identity,
                    "Communication error getting Torvan type"});
    rows.push_back({Family::Identity, Fault::SilenceDisconnect, 0, {ContinueQuestion}, After::Closed});

    // Status poll.
    rows.push_back({Family::Status, Fault::CloseStart, -2, {Lost}, After::Closed});
    for (Fault f : parseFaults)
        rows.push_back({Family::Status, f, -1, {comm("in check status")}, After::Usable});
    rows.push_back({Family::Status, Fault::Silence, -1, {ContinueQuestion}, After::Usable});
    rows.push_back({Family::Status, Fault::SilenceDisconnect, -1, {ContinueQuestion}, After::Closed});

    // Erase: the fault hits the instrument's final erase answer. A wrong name hides
    // the answer altogether; the progress replies then say every sector is erased
    // until the wait for the answer is given up.
    rows.push_back({Family::Erase, Fault::CloseStart, -1, {Lost}, After::Closed});
    for (Fault f : parseFaults)
        rows.push_back({Family::Erase, f, -1, {comm(" in erase status")}, After::Usable});
    rows.push_back({Family::Erase, Fault::Silence, -1, {}, After::Usable});

    // Arm: an unreadable answer disarms.
    rows.push_back({Family::Arm, Fault::CloseStart, -1, {Lost}, After::Closed});
    for (Fault f : parseFaults)
        rows.push_back({Family::Arm, f, -1, {comm("Bad Response to Arm command, Arm Aborted")}, After::Usable});
    rows.push_back({Family::Arm, Fault::Silence, -1, {ContinueQuestion}, After::Usable});

    // Downloads, in each mode.
    for (Family fam : {Family::DownloadConverted, Family::DownloadRaw, Family::DownloadDiagnostic}) {
        rows.push_back({fam, Fault::CloseStart, -1, {Lost}, After::Closed});
        rows.push_back({fam, Fault::CloseMiddle, -1, {Lost}, After::Closed});
        rows.push_back({fam, Fault::CloseEnd, 0, {}, After::LostAtNext,
                        fam != Family::DownloadDiagnostic ? Data::Replaced : Data::Kept});
        // An unreadable announcement may still be followed by its stream; on TCP
        // only closing the link stops it for sure, and the operator is told so.
        for (Fault f : parseFaults)
            rows.push_back({fam, f, -1, {comm("in download"), StreamClosed}, After::Closed});
        rows.push_back({fam, Fault::Silence, -1, {ContinueQuestion}, After::Usable});
        // Over capacity on TCP: refused before any record is read, and the link
        // closed, since only that stops a stream for sure.
        rows.push_back({fam, Fault::OverCapacityWords, -1, {comm(Capacity1024), StreamClosed}, After::Closed});
        rows.push_back({fam, Fault::OverCapacityRecords, -1, {comm(capacityRecords(fam)), StreamClosed}, After::Closed});
        rows.push_back({fam, Fault::BadRecord, -1, {comm("in data download - download aborted")}, After::Usable});
    }

    // LED commands: the assignment is saved.
    rows.push_back({Family::LedSave, Fault::CloseStart, -1, {Lost}, After::Closed});
    for (Fault f : parseFaults)
        rows.push_back({Family::LedSave, f, -1, {comm("Error saving led information to Torvan")}, After::Usable});
    rows.push_back({Family::LedSave, Fault::Silence, -1, {ContinueQuestion}, After::Usable});
    rows.push_back({Family::LedSave, Fault::SilenceDisconnect, -1, {ContinueQuestion}, After::Closed});

    // Calibration upload: the fault hits the instrument's answer to the
    // announcement, which says nothing the program acts on; the data still goes.
    rows.push_back({Family::CalUpload, Fault::CloseStart, -1, {Lost}, After::Closed});
    for (Fault f : {Fault::WrongChecksum, Fault::WrongName, Fault::ExtraFields})
        rows.push_back({Family::CalUpload, f, 0, {{Kind::Message, "Cal Load Response", "OK"}}, After::Usable});
    // The fault on the verdict after the data: only its first field is looked at,
    // so a bad checksum or an extra field still reads "OK"; a wrong name leaves no field.
    for (Fault f : {Fault::WrongChecksum, Fault::ExtraFields})
        rows.push_back({Family::CalVerdict, f, 0, {{Kind::Message, "Cal Load Response", "OK"}}, After::Usable});
    rows.push_back({Family::CalVerdict, Fault::WrongName, -1,
                    {{Kind::Message, "Calibration File Load ERROR",
                      "CAlibration file did not load properly - Torvan reports:\r\n\r\n Try loading the calbration "
                      "file again !\r\nDO NOT USE the Torvan until a calibration file is sucessfully loaded"}},
                    After::Usable});

    // The loader asks for its file first, then looks only for the instrument's
    // readiness text in the answer: a reply whose frame is bad but that says it is
    // ready gets the program.
    rows.push_back({Family::Loader, Fault::CloseStart, 0, {FirmwareDialog, Lost}, After::Closed});
    for (Fault f : {Fault::WrongChecksum, Fault::WrongName, Fault::ExtraFields})
        rows.push_back({Family::Loader, f, 0, {FirmwareDialog, LoaderDone}, After::Usable});
    // The readiness text pushed past the 200 bytes read: no answer, and the
    // instrument is left waiting for a program that does not come.
    rows.push_back({Family::Loader, Fault::OverlongField, 0, {FirmwareDialog, LoaderNoAnswer}, After::Stale});
    rows.push_back({Family::Loader, Fault::Silence, 0, {FirmwareDialog, LoaderNoAnswer}, After::Usable});
    return rows;
}

// ---------------------------------------------------------------- what a real instrument may do
// Rows of the behaviours the protocol allows an instrument besides outright faults,
// at each stage where they can occur. They run on 127.0.19.N.

const Popup FlashUse{Kind::Message, "FLASH USE", "SD CARD Read disabled until Torvan is Rebooted"};
const Popup EraseWriteFailed{Kind::Message, "Comm Error", "in Erase, memory not erased"};
const Popup DownloadAborted{Kind::Message, "COMM ERROR", "in data download - download aborted"};
const Popup NoLedInfo{Kind::Message, "Communication Error",
                      "Could not read LED RIB information from Torvan.  Dsconnect and check communication cables"};

// The stages and what a command that was answered as usual gives there.
struct Stage {
    Family family;
    int result;
    std::vector<Popup> popups;
    Data data;
};
std::vector<Stage> answeredStages()
{
    return {
        {Family::Identity, 0, {}, Data::Identity},
        {Family::Status, 0, {}, Data::Kept},
        {Family::Erase, 0, {}, Data::Kept},
        {Family::Arm, 0, {}, Data::Kept},
        {Family::DownloadConverted, 0, {}, Data::Replaced},
        {Family::DownloadRaw, 0, {}, Data::Replaced},
        {Family::DownloadDiagnostic, 0, {}, Data::Kept},
        {Family::LedRead, 0, {}, Data::Kept},
        {Family::LedSave, 0, {}, Data::Kept},
        {Family::Positions, 0, {}, Data::Kept},
        {Family::IoRead, AnyValid, {}, Data::Kept},
        {Family::LedAd, 0, {}, Data::Kept},
        {Family::SelfTest, 0, {}, Data::Kept},
        {Family::Loader, 0, {FirmwareDialog, LoaderDone}, Data::Kept},
    };
}

std::vector<Row> libertyRows()
{
    std::vector<Row> rows;
    // Line ends, replies in pieces and signed numbers change nothing anywhere.
    for (Fault f : {Fault::LineFeedOnly, Fault::InPieces, Fault::PlusSigns})
        for (const Stage& st : answeredStages())
            rows.push_back({st.family, f, st.result, st.popups, After::Usable, st.data});

    // A late reply is a timeout; when it comes it answers nothing else. (A self-test
    // waits 30 s for its answer and is left out; the loader, once it has answered,
    // waits for a program, so the next status query is read by it.)
    const std::vector<Popup> timedOut = {ContinueQuestion};
    rows.push_back({Family::Identity, Fault::Late, 0, timedOut, After::Usable, Data::Identity});
    for (Family fam : {Family::Status, Family::Arm, Family::DownloadConverted, Family::DownloadRaw,
                       Family::DownloadDiagnostic, Family::LedSave, Family::Positions, Family::IoRead, Family::LedAd})
        rows.push_back({fam, Fault::Late, -1, timedOut, After::Usable});
    rows.push_back({Family::Erase, Fault::Late, -1, {}, After::Usable});
    // The second try of the LED list gets the late answer, which is the same list.
    rows.push_back({Family::LedRead, Fault::Late, 0, timedOut, After::Usable});
    rows.push_back({Family::Loader, Fault::Late, 0, {FirmwareDialog, LoaderNoAnswer}, After::Stale});

    // A link dropped without a word (a pulled cable): every stage times out, and
    // the status polls that follow report the link lost.
    rows.push_back({Family::Identity, Fault::Dropped, 0, std::vector<Popup>(7, ContinueQuestion), After::Dead});
    for (Family fam : {Family::Status, Family::Arm, Family::DownloadConverted, Family::DownloadRaw,
                       Family::DownloadDiagnostic, Family::LedSave, Family::Positions, Family::IoRead, Family::LedAd})
        rows.push_back({fam, Fault::Dropped, -1, timedOut, After::Dead});
    rows.push_back({Family::Erase, Fault::Dropped, -1, {}, After::Dead});
    rows.push_back({Family::LedRead, Fault::Dropped, -1,
                    {ContinueQuestion, ContinueQuestion, ContinueQuestion, NoLedInfo}, After::Dead});
    rows.push_back({Family::Loader, Fault::Dropped, 0, {FirmwareDialog, LoaderNoAnswer}, After::Dead});

    // Commands written to an instrument that has gone: their own texts, and the
    // next exchange reports the loss.
    rows.push_back({Family::EraseStart, Fault::GoneBefore, -1, {EraseWriteFailed}, After::LostAtNext});
    rows.push_back({Family::Loader, Fault::GoneBefore, 0, {FirmwareDialog, LoaderNoAnswer}, After::LostAtNext});
    // The flash-only switch says what it did in every case.
    rows.push_back({Family::NorFlash, Fault::LineFeedOnly, 0, {FlashUse}, After::Usable});
    rows.push_back({Family::NorFlash, Fault::Silence, -1, {ContinueQuestion, FlashUse}, After::Usable});
    rows.push_back({Family::NorFlash, Fault::CloseStart, -1, {Lost, FlashUse}, After::Closed});

    // Streams on a slow line, and streams that stall.
    for (Family fam : {Family::DownloadConverted, Family::DownloadRaw, Family::DownloadDiagnostic}) {
        const Data replaced = fam == Family::DownloadDiagnostic ? Data::Kept : Data::Replaced;
        rows.push_back({fam, Fault::SlowLine, 0, {}, After::Usable, replaced});
        rows.push_back({fam, Fault::StallShort, 0, {}, After::Usable, replaced});
        rows.push_back({fam, Fault::StallLong, -1, {DownloadAborted}, After::Usable});
        rows.push_back({fam, Fault::StallStop, -1, {DownloadAborted, StreamClosed}, After::Closed});
    }

    // A sensor signal beyond int ends the list read there; the reply is no error.
    rows.push_back({Family::LedAd, Fault::BeyondInt, 0, {}, After::Usable});

    // Erase: "every sector erased" for a while, for too long, and the answer unasked.
    rows.push_back({Family::Erase, Fault::EraseLingers, 0, {}, After::Usable});
    rows.push_back({Family::Erase, Fault::EraseLingersTooLong, -1, {comm(" in erase status")}, After::Usable});
    rows.push_back({Family::Erase, Fault::EraseUnprompted, 0, {}, After::Usable});
    return rows;
}

// ---------------------------------------------------------------- what was not read is known not to be
// The side query, the recorded span at the end of the identity (named as not
// read), a raw record of another width. They run on 127.0.24.N.
std::vector<Row> unreadRows()
{
    std::vector<Row> rows;
    const Fault parseFaults[] = {Fault::WrongChecksum, Fault::WrongName, Fault::ExtraFields, Fault::OverlongField};
    rows.push_back({Family::Direction, Fault::CloseStart, -1, {Lost}, After::Closed});
    for (Fault f : parseFaults)
        rows.push_back({Family::Direction, f, -1, {comm(std::string(DirectionErrorText))}, After::Usable});
    rows.push_back({Family::Direction, Fault::Silence, -1, {ContinueQuestion}, After::Usable});
    rows.push_back({Family::Direction, Fault::SilenceDisconnect, -1, {ContinueQuestion}, After::Closed});
    // The span's failure does not fail the identity read; it is named as not read.
    for (Fault f : parseFaults)
        rows.push_back({Family::IdentitySpan, f, 0, {comm(std::string(DumpInfoErrorText))}, After::Usable, Data::Identity,
                        std::string(DumpInfoErrorText)});
    rows.push_back({Family::IdentitySpan, Fault::Silence, 0, {ContinueQuestion}, After::Usable, Data::Identity,
                    std::string(DumpInfoErrorText)});
    rows.push_back({Family::DownloadRaw, Fault::WrongWidth, -1,
                    {comm("in download - the Torvan announced 60 words per record, not 120 - download aborted"),
                     StreamClosed},
                    After::Closed});
    return rows;
}

std::vector<Row> allRows()
{
    std::vector<Row> rows = matrix();
    for (const std::vector<Row>& more : {libertyRows(), unreadRows()})
        rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// Each row its own loopback address: the fault rows 127.0.9.N, the others 127.0.19.N.
std::string rowAddress(std::size_t index)
{
    const std::size_t faultRows = matrix().size();
    const std::size_t libertyEnd = faultRows + libertyRows().size();
    return index < faultRows    ? "127.0.9." + std::to_string(index + 1)
           : index < libertyEnd ? "127.0.19." + std::to_string(60 + index - faultRows)
                                : "127.0.24." + std::to_string(100 + index - libertyEnd);
}

// A short link timeout keeps the silent rows quick (the path is the one the
// 2000 ms timeout takes); every other row waits generously, so that a slow
// machine or a sanitized build does not turn a late record into a fault. Late
// replies and stalls are measured against the short one.
constexpr int SilentRowTimeoutMs = 300;
constexpr int OtherRowTimeoutMs = 10000;
constexpr int LateByMs = 200;  // a late reply comes this long after the timeout
// The stalls against a timeout long enough that a sanitized build's records
// never come that far apart by themselves.
constexpr int StallRowTimeoutMs = 1000;
constexpr int StallShortMs = StallRowTimeoutMs / 2;      // within the timeout
constexpr int StallLongMs = StallRowTimeoutMs * 3 / 2;   // past the timeout, within the quiet time after it
constexpr int StallStopMs = StallRowTimeoutMs * 3;       // past both

std::vector<sim::Fault> faultsFor(const Row& row)
{
    sim::Fault f;
    f.command = commandOf(row.family);
    switch (row.fault) {
    case Fault::Late:
        f.kind = sim::FaultKind::SlowReply;
        // Current positions wait 5000 ms for their answer.
        f.value = (row.family == Family::Positions ? servicetimeouts::CurrentPositions : SilentRowTimeoutMs) + LateByMs;
        return {f};
    case Fault::Dropped: f.kind = sim::FaultKind::DropLink; return {f};
    case Fault::StallShort:
    case Fault::StallLong:
    case Fault::StallStop:
        f.kind = sim::FaultKind::StreamPause;
        f.at = 100;
        f.value = row.fault == Fault::StallShort ? StallShortMs : row.fault == Fault::StallLong ? StallLongMs : StallStopMs;
        return {f};
    case Fault::BeyondInt:
        f.kind = sim::FaultKind::ReplaceFields;
        f.text = "1e20,812,";
        return {f};
    case Fault::LineFeedOnly:
    case Fault::InPieces:
    case Fault::PlusSigns:
    case Fault::GoneBefore:
    case Fault::SlowLine:
    case Fault::EraseLingers:
    case Fault::EraseLingersTooLong:
    case Fault::EraseUnprompted:
        return {};  // the instrument's options, not a fault of one reply
    default: break;
    }
    switch (row.fault) {
    case Fault::CloseStart: f.kind = sim::FaultKind::CloseConnection; break;
    case Fault::CloseMiddle: f.kind = sim::FaultKind::CloseAfterBytes; f.value = streamBytes(row.family) / 2; break;
    case Fault::CloseEnd: f.kind = sim::FaultKind::CloseAfterBytes; f.value = streamBytes(row.family); break;
    case Fault::WrongChecksum: f.kind = sim::FaultKind::WrongChecksum; break;
    case Fault::WrongName: f.kind = sim::FaultKind::WrongName; break;
    case Fault::ExtraFields: f.kind = sim::FaultKind::ExtraFields; break;
    case Fault::OverlongField: f.kind = sim::FaultKind::OverlongField; break;
    case Fault::Silence:
    case Fault::SilenceDisconnect: f.kind = sim::FaultKind::Silence; break;
    case Fault::OverCapacityWords: f.kind = sim::FaultKind::AnnounceWords; f.value = 1024; break;
    case Fault::OverCapacityRecords:
        f.kind = sim::FaultKind::AnnounceRecords;
        f.value = OverCapacityRecords;
        break;
    case Fault::BadRecord: f.kind = sim::FaultKind::BadRecordChecksum; f.value = 123; break;
    case Fault::WrongWidth: f.kind = sim::FaultKind::AnnounceWords; f.value = 60; break;
    default: break;
    }
    const bool everyAttempt = row.family == Family::Sync && row.fault != Fault::CloseStart;
    std::vector<sim::Fault> out(everyAttempt ? 5 : 1, f);
    if (row.family == Family::CalVerdict) {
        // The answer to the announcement goes through unchanged; the fault waits for the verdict.
        sim::Fault same;
        same.command = f.command;
        same.kind = sim::FaultKind::ReplaceFields;
        same.text = "READY";
        out.insert(out.begin(), same);
    }
    return out;
}

// Names and bytes of every file under a folder.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

class FaultMatrix : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultMatrix, PopupLinkStateAndDataAsTheRowSays)
{
    const std::size_t index = GetParam();
    const Row row = allRows()[index];
    SCOPED_TRACE(std::string(familyName(row.family)) + " x " + faultName(row.fault));

    sim::SimulatorOptions o;
    o.address = rowAddress(index);
    o.log = false;
    o.timeScale = 100.0;
    if (row.family == Family::Erase) {
        // The erase is over before the first progress query, which gets the final answer.
        o.eraseSectors = 1;
        o.eraseSectorMs = 0.01;
    }
    if (row.family == Family::CalUpload || row.family == Family::CalVerdict)
        o.typeText = "Polar";  // an instrument that takes a file of any size
    if (row.family == Family::Loader)
        o.loaderIdleMs = 60;  // the end of the upload is the silence after it
    if (isDownload(row.family)) {
        o.status = 3;
        o.erased = false;
        o.recordStartMs = -50;
        o.recordStopMs = 2000;
    }
    if (row.family == Family::DownloadRaw || row.family == Family::DownloadDiagnostic)
        o.serialNumber = "123";
    switch (row.fault) {
    case Fault::LineFeedOnly: o.lineEnd = "\n"; break;
    case Fault::InPieces:
        o.replyPieces = 3;
        o.replyPieceDelayMs = 15;
        break;
    case Fault::PlusSigns: o.plusSigns = o.longestPositions = true; break;
    case Fault::SlowLine: o.byteRate = 200'000; break;
    case Fault::EraseLingers: o.eraseHoldMs = 3000.0; break;            // 30 ms at the time scale
    case Fault::EraseLingersTooLong: o.eraseHoldMs = 200'000.0; break;  // 2 s
    case Fault::EraseUnprompted: o.eraseAnswerUnprompted = true; break;
    default: break;
    }
    // A stall is the instrument's pause, not the time its raw frames take to make.
    const bool stall = row.fault == Fault::StallShort || row.fault == Fault::StallLong || row.fault == Fault::StallStop;
    if (stall)
        o.patternRawFrames = true;
    sim::Simulator sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();

    AppState app;
    FakeOperator op;
    DeviceInfo info;
    DataSet record;
    fuzz::fillBeforeRecord(record);
    const std::uint64_t before = fuzz::fingerprint(record);

    // A test's files already on disk.
    const fs::path dir = fs::temp_directory_path() / ("torvan_faults_" + std::to_string(index) + "_" +
                                                      std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    fs::create_directories(dir / "T1" / "CHANNEL");
    fuzz::writeFile(dir / "T1.CSV", "ISO CSV Format\r0.0,1.0,2.0\r");
    fuzz::writeFile(dir / "T1" / "CHANNEL" / "T1.001", "Name of the channel :x\r\n");
    // The firmware file the loader rows send.
    const fs::path firmware = dir / "NEW.ldr";
    fuzz::writeFile(firmware, ":020000040000FA\n:10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n");
    const auto filesBefore = snapshot(dir);

    const bool silent = row.fault == Fault::Silence || row.fault == Fault::SilenceDisconnect ||
                        row.fault == Fault::Late || row.fault == Fault::Dropped;
    const int TestTimeoutMs = stall ? StallRowTimeoutMs : silent ? SilentRowTimeoutMs : OtherRowTimeoutMs;
    // The erase sets its own timeout; a short one where the row waits for it.
    const int eraseTimeoutMs = silent ? SilentRowTimeoutMs : 1000;
    auto connect = [&]() -> int {
        if (ConnectEthernet(app, o.address) != 0)
            return -100;
        app.instrumentSession->setTimeoutMs(TestTimeoutMs);
        app.linkStatus = EthernetSync(app, op);
        if (app.instrumentSession)
            app.instrumentSession->setTimeoutMs(TestTimeoutMs);
        return app.linkStatus;
    };

    if (row.family != Family::Sync) {
        ASSERT_GE(connect(), 0);
        ASSERT_TRUE(op.popups().empty());
        if (row.family == Family::Erase) {
            ASSERT_EQ(Erase(app, op), 0);
            // The erase runs on the instrument's clock; its end is seen by the first query.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const int statusBefore = app.linkStatus;
    if (row.fault == Fault::GoneBefore) {
        // The instrument closes its end; the program has not read anything since.
        sim.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    for (const sim::Fault& f : faultsFor(row))
        sim.injectFault(f);
    for (const Popup& p : row.popups) {
        if (p.kind == Kind::Question)
            op.expectTwoButtons(row.fault == Fault::SilenceDisconnect ? 2 : 1, p.title);
        else if (p.kind == Kind::File)
            op.expectFile(firmware.string(), p.title);
        else
            op.expectMessage(p.title);
    }

    int result = -100;
    RawDump dump;
    switch (row.family) {
    case Family::Sync: result = connect(); break;
    case Family::Identity:
    case Family::IdentitySpan: result = GetTNinfo(app, op, info); break;
    case Family::Direction: {
        bool left = false;
        result = Direction(app, op, left);
        break;
    }
    case Family::Status: result = CheckStatus(app, op); break;
    case Family::Erase: result = EraseStatus(app, op, info, 5, eraseTimeoutMs); break;
    case Family::EraseStart: result = Erase(app, op); break;
    case Family::LedRead: {
        LedValues ribs{}, posns{};
        result = GetLedInfo(app, op, ribs, posns);
        break;
    }
    case Family::Positions: {
        int count = 0;
        std::array<double, MaxLivePositions> values{};
        result = getPoints(app, op, count, values);
        break;
    }
    case Family::IoRead: result = GetIO(app, op); break;
    case Family::LedAd: {
        std::array<int, MaxLedAdValues> values{};
        result = LedAD(app, op, 1, 40, 8, values);
        break;
    }
    case Family::SelfTest: result = RamTest(app, op); break;
    case Family::NorFlash: result = NORFLASH(app, op, info); break;
    case Family::Arm: result = Arm(app, op, ArmSettings{false, 0, 2000}, WorldSid); break;
    case Family::LedSave: result = SaveLeds(app, op); break;
    case Family::CalUpload:
    case Family::CalVerdict: result = SendCal(app, op, std::string(4000, 'c'), 1); break;
    case Family::Loader: {
        LoaderTiming timing;
        timing.processTimeoutMs = 5000;
        result = Loader(app, op, LoaderHooks{}, timing);
        break;
    }
    default: {
        DownloadRequest request;
        request.mode = row.family == Family::DownloadConverted ? ConvertedDownload
                       : row.family == Family::DownloadRaw     ? RawDownload
                                                               : DiagnosticRawDownload;
        request.startMs = -10;
        request.stopMs = 40;
        request.dataStartText = "-50";
        request.dataStopText = "2000";
        // As the driver asks for the PC's conversion: raw frames of 120 words.
        if (row.family == Family::DownloadRaw)
            request.wordsPerRecord = limits::RawWordsPerSample;
        result = Download(app, op, record, request, &dump);
        break;
    }
    }

    if (row.result == AnyValid) {
        EXPECT_GE(result, 0);
    } else {
        EXPECT_EQ(result, row.result);
    }
    // Exactly the popups of the row, in order, with their texts.
    ASSERT_EQ(op.popups().size(), row.popups.size());
    for (std::size_t i = 0; i < row.popups.size(); ++i) {
        EXPECT_EQ(op.popups()[i].title, row.popups[i].title) << "popup " << i;
        EXPECT_EQ(op.popups()[i].text, row.popups[i].text) << "popup " << i;
    }
    EXPECT_EQ(op.pendingExpectations(), 0u);
    EXPECT_FALSE(op.progressIsOpen());
    if ((row.family == Family::Identity || row.family == Family::IdentitySpan) && !row.unread.empty()) {
        EXPECT_EQ(info.unread, row.unread) << "the query named as not read";
    }
    EXPECT_EQ(sim.pendingFaults(), 0) << "the fault was not reached";

    // The data set and the files on disk.
    if (row.data == Data::Replaced) {
        EXPECT_NE(fuzz::fingerprint(record), before);
        EXPECT_EQ(record.sampleCount, Records);
    } else if (row.data == Data::Identity) {
        // The identity read went on: the instrument's description has it, and the
        // data set in memory, which describes itself, is as it was.
        EXPECT_EQ(info.serialNumber, o.serialNumber);
        EXPECT_EQ(info.calDate, o.calDate);
        EXPECT_EQ(fuzz::fingerprint(record), before) << "the data set in memory changed";
    } else {
        EXPECT_EQ(fuzz::fingerprint(record), before) << "the data set in memory changed";
    }
    if (row.family == Family::DownloadDiagnostic && result == 0) {
        EXPECT_EQ(dump.records, Records);
    }
    EXPECT_EQ(snapshot(dir), filesBefore) << "files on disk changed";
    fs::remove_all(dir);

    // The link afterwards, and the next command.
    op.clear();
    switch (row.after) {
    case After::Usable: {
        EXPECT_TRUE(app.instrumentSession != nullptr);
        EXPECT_EQ(app.linkStatus, statusBefore);
        const int status = CheckStatus(app, op);
        EXPECT_GE(status, 0) << "the next command does not work";
        EXPECT_TRUE(op.popups().empty()) << op.popups()[0].title << ": " << op.popups()[0].text;
        // (Silent or late, the arm may have reached the instrument.)
        if (row.family == Family::Arm && row.result != 0 && row.fault != Fault::Silence && row.fault != Fault::Late) {
            EXPECT_EQ(status, 0) << "an unreadable arm answer must leave the instrument disarmed";
        }
        break;
    }
    case After::Closed: {
        EXPECT_TRUE(app.instrumentSession == nullptr);
        EXPECT_EQ(app.linkStatus, -1);
        // Nothing more is said about a link already reported closed.
        EXPECT_EQ(CheckStatus(app, op), -2);
        EXPECT_TRUE(op.popups().empty());
        EXPECT_GE(connect(), 0) << "reconnecting after the fault";
        EXPECT_GE(CheckStatus(app, op), 0);
        EXPECT_TRUE(op.popups().empty());
        break;
    }
    case After::Stale: {
        EXPECT_TRUE(app.instrumentSession != nullptr);
        op.expectMessage("COMM ERROR");
        EXPECT_EQ(CheckStatus(app, op), -1);
        ASSERT_EQ(op.popups().size(), 1u);
        EXPECT_EQ(op.popups()[0].text, "in check status");
        break;
    }
    case After::Dead: {
        // The status polls find the silence; the last of SilentPollLimit in a row says so.
        ASSERT_TRUE(app.instrumentSession != nullptr);
        app.instrumentSession->setTimeoutMs(TestTimeoutMs);  // the commands with slow answers gave back 2000 ms
        const int pollsBefore = row.family == Family::Status ? 1 : 0;
        for (int i = pollsBefore + 1; i < SilentPollLimit; ++i) {
            op.expectTwoButtons(1, LostTitle);
            EXPECT_EQ(CheckStatus(app, op), -1);
        }
        op.expectMessage(LostTitle);
        EXPECT_EQ(CheckStatus(app, op), -2);
        ASSERT_EQ(op.popups().size(), static_cast<std::size_t>(SilentPollLimit - pollsBefore));
        EXPECT_EQ(op.popups().back().text, LostText);
        EXPECT_TRUE(app.instrumentSession == nullptr);
        EXPECT_EQ(app.linkStatus, -1);
        op.clear();
        EXPECT_GE(connect(), 0) << "reconnecting once the cable is back";
        EXPECT_GE(CheckStatus(app, op), 0);
        EXPECT_TRUE(op.popups().empty());
        break;
    }
    case After::LostAtNext: {
        op.expectMessage(LostTitle);
        EXPECT_EQ(CheckStatus(app, op), -2);
        ASSERT_EQ(op.popups().size(), 1u);
        EXPECT_EQ(op.popups()[0].text, LostText);
        EXPECT_TRUE(app.instrumentSession == nullptr);
        EXPECT_EQ(app.linkStatus, -1);
        break;
    }
    }
}

std::string rowName(const ::testing::TestParamInfo<std::size_t>& info)
{
    const Row row = allRows()[info.param];
    return std::string(familyName(row.family)) + "_" + faultName(row.fault);
}

INSTANTIATE_TEST_SUITE_P(AllRows, FaultMatrix, ::testing::Range<std::size_t>(0, allRows().size()), rowName);

}  // namespace
}  // namespace torvan
