// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the I/O check and the bit layouts of both hardware generations.

#include <cstdint>
#include <string>

#include "device/Connection.h"
#include "device/Frame.h"
#include "device/Service.h"
#include "device/ServiceSupport.h"

namespace torvan {

namespace {

// Turns the I/O check's requests into instrument exchanges, and converts between switch settings
// and the bit words of the two hardware layouts. The command functions go through askInstrument
// and return -1 unless the answer is Received; commands that need no data back share one helper
// that drops both reply strings. The mask, word and indicator functions are pure conversions that
// send nothing, so a caller computes a mask first and passes it to a command itself.
int plainCommand(AppState& app, Operator& op, std::string_view name, int value, std::string_view rejectText)
{
    std::string first, second;
    return askInstrument(app, op, formatCommand(name, {value}), name, rejectText, first, second) == Answer::Received
               ? 0
               : -1;
}

}  // namespace

int GetIO(AppState& app, Operator& op)
{
    std::string first, second;
    if (askInstrument(app, op, std::string(commands::GetIo), "GETIO", "Error getting io info from the Torvan", first,
                      second) != Answer::Received)
        return -1;
    // Only the low 16 bits count, and they are sign-extended: a reply of 40000 is returned as
    // -25536. The bit tests on the low 16 bits still work on such a value.
    const auto word = static_cast<std::uint16_t>(leadingValue(first) & 0xFFFF);
    return static_cast<std::int16_t>(word);
}

int SetOutputs(AppState& app, Operator& op, int mask)
{
    return plainCommand(app, op, "SETOUTPUTS", mask, "Error setting Torvan outputs");
}

int ClearOutputs(AppState& app, Operator& op, int mask)
{
    return plainCommand(app, op, "CLEAROUTPUTS", mask, "Error setting Torvan outputs");
}

int ManualArmCtrl(AppState& app, Operator& op, int enable)
{
    return plainCommand(app, op, "MANARMENABLE", enable, "Error setting Torvan Manual Arm control");
}

int LedAD(AppState& app, Operator& op, int led, int drive, int count, std::array<int, MaxLedAdValues>& values)
{
    std::string first, second;
    if (askInstrument(app, op, formatCommand("LEDAD", {led, drive}), "LEDAD", "Error in Led A/D routine", first,
                      second) != Answer::Received)
        return -1;
    // Clamped so the callback can never index outside the array; a negative count reads nothing.
    const int n = count < 0 ? 0 : (count > MaxLedAdValues ? MaxLedAdValues : count);
    const int got = service::readNumbers<int>(first, n, [&](int i, int v) { values[static_cast<std::size_t>(i)] = v; });
    // A short reply is padded with zeros up to n, so no old reading survives there; entries from n
    // on are left alone.
    for (int i = got; i < n; ++i)
        values[static_cast<std::size_t>(i)] = 0;
    return 0;
}

// Each bit handled here lands in exactly one of the two masks, so applying both gives the full
// wanted state. With muxOn true, s1Kill 1 and s3Kill 0, Sensor1Off goes to set and Sensor2Off to
// clear, while the bits of sensors 3 and 4 are in neither.
OutputMasks revBCMasks(const RevBCSwitches& s)
{
    namespace b = iobits::revbc;
    OutputMasks m;
    auto put = [&m](int on, int bit) { (on ? m.set : m.clear) |= bit; };
    put(s.muxOn ? 1 : 0, b::MuxOn);
    // One kill switch per channel pair; the multiplexer says which sensor it addresses.
    put(s.s1Kill, s.muxOn ? b::Sensor1Off : b::Sensor3Off);
    put(s.s3Kill, s.muxOn ? b::Sensor2Off : b::Sensor4Off);
    put(s.triggerOut, b::TriggerOut);
    put(s.armOut, b::ArmOut);
    put(s.otherOut, b::OtherOut);
    return m;
}

// Builds the complete word from zero, so a switch that is off is a 0 bit. Only the exact value 1
// switches a bit on, unlike revBCMasks, where any non-zero value does.
int revDOutputWord(const RevDSwitches& s)
{
    namespace b = iobits::revd;
    int word = 0;
    for (std::size_t i = 0; i < s.kill.size(); ++i)
        if (s.kill[i] == 1)
            word |= b::SensorOff[i];
    if (s.triggerOut == 1)
        word |= b::TriggerOut;
    if (s.armOut == 1)
        word |= b::ArmOut;
    if (s.spareOut == 1)
        word |= b::SpareOut;
    if (s.batteryOn == 1)
        word |= b::BatteryOn;
    return word;
}

// Inverse of revDOutputWord for switches holding 0 or 1; bits outside this layout are ignored.
RevDSwitches revDSwitchesFromWord(int word)
{
    namespace b = iobits::revd;
    RevDSwitches s;
    for (std::size_t i = 0; i < s.kill.size(); ++i)
        s.kill[i] = (word & b::SensorOff[i]) ? 1 : 0;
    s.triggerOut = (word & b::TriggerOut) ? 1 : 0;
    s.armOut = (word & b::ArmOut) ? 1 : 0;
    s.spareOut = (word & b::SpareOut) ? 1 : 0;
    s.batteryOn = (word & b::BatteryOn) ? 1 : 0;
    return s;
}

IoIndicators revBCIndicators(int word)
{
    namespace b = iobits::revbc;
    IoIndicators i;
    i.triggerIn = (word & b::TriggerIn) != 0;
    // These inputs are active low: a word of 0 reads as arm and pushbutton on, but trigger off.
    i.armIn = (word & b::ArmIn) == 0;
    i.otherIn = (word & b::PushbuttonIn) == 0;
    return i;
}

IoIndicators revDIndicators(int word)
{
    namespace b = iobits::revd;
    IoIndicators i;
    i.triggerIn = (word & b::TriggerIn) != 0;
    i.armIn = (word & b::ArmIn) == 0;
    i.otherIn = (word & b::SpareIn) == 0;
    // Active low like the arm and spare inputs; only this layout fills in chargeOn.
    i.chargeOn = (word & b::ChargeOn) == 0;
    return i;
}

}  // namespace torvan
