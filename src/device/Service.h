// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The service commands of the instrument: current LED positions and the LED
// assignment of the adjustable 50th, the mounting direction and the calibration
// upload, the I/O check commands, the memory self-tests, the trigger mode and the
// test comment. Each is one framed exchange through sendRcv and Parser (the
// calibration upload writes its data directly); failures of the link itself have
// been shown by sendRcv and are not shown again.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/Operator.h"
#include "device/AppState.h"

namespace torvan {

inline constexpr int MaxLivePositions = 54;  // 18 LEDs x 3 coordinates
inline constexpr int AdjustableLedCount = 12;
using LedValues = std::array<int, AdjustableLedCount>;

// Reply timeouts of the slow commands (ms); the link is set back to
// linkdefaults::TimeoutMs on every way out of each of them.
namespace servicetimeouts {
inline constexpr int CurrentPositions = 5000;
inline constexpr int RamTest = 30000;
inline constexpr int FlashTest = 240000;
inline constexpr int SdCardTest = 30000;
inline constexpr int TestComment = 5000;
// The calibration upload waits this long for the instrument to take the data and
// to process the file; far longer than it needs, short enough that a silent
// instrument does not hold the program for good.
inline constexpr int CalUpload = 300000;
}  // namespace servicetimeouts

// ---------------------------------------------------------------- LED positions and assignment

// "CURRENT_POSITIONS": `count` values in mm, LED after LED (at most 54 are kept).
// 0, or -1 when the exchange failed (every value is then 0) or the reply was
// invalid ("COMM ERROR" / "Comm Error getting current positions").
int getPoints(AppState& app, Operator& op, int& count, std::array<double, MaxLivePositions>& values);

// "SHOW_LEDRIB" / "SHOW_LEDPOSN": n numbers, truncated toward zero. 0 or -1 (no popup).
int ShowLedRib(AppState& app, Operator& op, int n, LedValues& values);
int ShowLedPosn(AppState& app, Operator& op, int n, LedValues& values);
// "LED_RIB#led#rib#" / "LED_POSN#led#posn#": 0 when the reply echoes both values,
// -1 when the exchange failed or the echo differs (no popup).
int SetLedRib(AppState& app, Operator& op, int led, int rib);
int SetLedPosn(AppState& app, Operator& op, int led, int posn);
// "SAVE": the instrument stores the assignment permanently. 0, or -1 ("COMM ERROR"
// / "Error saving led information to Torvan" for an invalid reply).
int SaveLeds(AppState& app, Operator& op);

// Reads the assignment, three tries for each list. An instrument that does not
// answer gives rib 1 (and position 0) for every LED after the "Communication
// Error" popup. 0 when both lists were read, else -1.
int GetLedInfo(AppState& app, Operator& op, LedValues& ledRib, LedValues& ledPosn);
// Writes `ribs` and `posns` LED by LED (three tries each) and saves them (three
// tries). ledRib and ledPosn follow every value the instrument took. 0, or -1
// after the popup that names what could not be done.
int SetLedInfo(AppState& app, Operator& op, const LedValues& ribs, const LedValues& posns, LedValues& ledRib,
               LedValues& ledPosn);

// ---------------------------------------------------------------- direction and calibration

// "DIRECTION": `left` is set when the first field contains "LEFT". 0, or -1
// (after "COMM ERROR" / DirectionErrorText for an invalid reply); `left` is
// untouched on failure.
int Direction(AppState& app, Operator& op, bool& left);
inline constexpr std::string_view DirectionErrorText = "Communication error getting Torvan Direction";

// The wait panel shown while the instrument processes an uploaded file.
struct WaitPanel {
    std::function<void()> show;
    std::function<void()> hide;
};

// The calibration upload: "CALLOADRIGHT#size#sum#" or "CALLOADLEFT#size#sum#",
// then the bytes of `data` in ten pieces under the "File Upload Status" progress
// popup, then the instrument's verdict with the wait panel shown. 0 after "Cal
// Load Response", -1 after "Calibration File Load ERROR" (or the link's own popup).
int SendCal(AppState& app, Operator& op, std::string_view data, int rightSide, const WaitPanel& wait = {});
// Sum of the bytes modulo 256, as the upload announces it.
int calDataSum(std::string_view data);

// ---------------------------------------------------------------- I/O check

// "GETIO": the I/O word (16 bits, sign-extended), or -1 ("COMM ERROR" / "Error
// getting io info from the Torvan" for an invalid reply).
int GetIO(AppState& app, Operator& op);
// "SETOUTPUTS#mask#" / "CLEAROUTPUTS#mask#": 0 or -1 ("Error setting Torvan outputs").
int SetOutputs(AppState& app, Operator& op, int mask);
int ClearOutputs(AppState& app, Operator& op, int mask);
// "MANARMENABLE#1#" enables the instrument's manual arm input, 0 disables it.
int ManualArmCtrl(AppState& app, Operator& op, int enable);
// "LEDAD#led#drive#": `count` sensor signal values (at most 12 are kept). 0 or -1
// ("Error in Led A/D routine" for an invalid reply).
inline constexpr int MaxLedAdValues = 12;
int LedAD(AppState& app, Operator& op, int led, int drive, int count, std::array<int, MaxLedAdValues>& values);

// Bit layouts of the I/O word.
namespace iobits {
// Older hardware generation (four sensors multiplexed over two channel pairs).
namespace revbc {
inline constexpr int Sensor1Off = 0x0002;  // while the multiplexer is on
inline constexpr int Sensor3Off = 0x0004;  // while the multiplexer is off
inline constexpr int Sensor2Off = 0x0008;  // while the multiplexer is on
inline constexpr int Sensor4Off = 0x0010;  // while the multiplexer is off
inline constexpr int MuxOn = 0x0020;
inline constexpr int ArmIn = 0x0080;       // active when 0
inline constexpr int TriggerIn = 0x0100;   // active when 1
inline constexpr int PushbuttonIn = 0x0200;  // active when 0
inline constexpr int ArmOut = 0x0400;
inline constexpr int TriggerOut = 0x0800;
inline constexpr int OtherOut = 0x1000;
}  // namespace revbc
// Newer hardware generation (six sensors).
namespace revd {
inline constexpr int SensorOff[6] = {0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040};
inline constexpr int TriggerOut = 0x0080;
inline constexpr int ArmOut = 0x0100;
inline constexpr int SpareOut = 0x0200;
inline constexpr int TriggerIn = 0x0400;     // active when 1
inline constexpr int ArmIn = 0x0800;         // active when 0
inline constexpr int BatteryOn = 0x1000;
inline constexpr int SpareIn = 0x2000;       // active when 0
inline constexpr int ChargeOn = 0x4000;      // active when 0
}  // namespace revd
}  // namespace iobits

// The older generation's switches, each 0 or 1 as the Diagnostics page shows them.
struct RevBCSwitches {
    bool muxOn = false;
    int s1Kill = 0, s3Kill = 0, triggerOut = 0, armOut = 0, otherOut = 0;
};
struct OutputMasks {
    int set = 0;
    int clear = 0;
};
// Which bits a pass sets and clears: a switch at 1 sets its bit, at 0 clears it;
// the kill switches address sensors 1/2 or 3/4 by the multiplexer.
OutputMasks revBCMasks(const RevBCSwitches& s);

// The newer generation's output word from its switches (kill[0..5] = S1KILL..S6KILL).
struct RevDSwitches {
    std::array<int, 6> kill{};
    int triggerOut = 0, armOut = 0, spareOut = 0, batteryOn = 0;
};
int revDOutputWord(const RevDSwitches& s);
// The switches as an I/O word's output bits set them.
RevDSwitches revDSwitchesFromWord(int word);

// The input indicators a word lights.
struct IoIndicators {
    bool triggerIn = false, armIn = false, otherIn = false, chargeOn = false;
};
IoIndicators revBCIndicators(int word);
IoIndicators revDIndicators(int word);

// ---------------------------------------------------------------- self-tests, trigger, comment

// 0 when the memory is good, otherwise the failing address (RAM, flash) or the
// instrument's result number (SD card); -1 when the exchange failed or, after its
// "COMM ERROR" popup, the reply was invalid.
int RamTest(AppState& app, Operator& op);
int FlashTest(AppState& app, Operator& op);
int SDCardTest(AppState& app, Operator& op);

// "TRIGGERSET#mode#": 0, or -1 when the exchange failed or, after "COMM ERROR" /
// "Error setting Torvan Trigger", the reply was invalid or refused ("BAD").
int TriggerSet(AppState& app, Operator& op, int mode);

// "SETTESTCOMMENT", then the comment with a carriage return and each '#' as byte 3
// (the instrument's field separator). "COMM ERROR" / "ATD not set in Torvan" when
// the instrument does not ask for the text. 0 or -1.
int SetTestComment(AppState& app, Operator& op, std::string_view comment);
// What goes on the wire after the command: the text, '#' as byte 3, CR.
std::string testCommentBytes(std::string_view comment);
// The comment as the operator's field keeps it: longer than 80 characters cut to
// its first 79, commas as '_' (it ends up in comma-separated files).
std::string cleanTestComment(std::string_view text);

}  // namespace torvan
