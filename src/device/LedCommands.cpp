// SPDX-License-Identifier: GPL-3.0-or-later
// Current LED positions, the LED assignment of the adjustable 50th and the
// mounting direction.

#include <algorithm>
#include <cmath>
#include <string>

#include "device/Connection.h"
#include "device/Frame.h"
#include "device/Service.h"
#include "device/ServiceSupport.h"

namespace torvan {

namespace {

// Reads and writes the LED tables of the instrument, fetches its current positions and asks for
// its mounting direction. Single commands sit at the bottom and report 0 or -1; GetLedInfo and
// SetLedInfo combine them, repeat each failed step and show the operator a message once the tries
// are used up. Table writes count only when the instrument echoes them back, and the save goes out
// after all LEDs have been accepted.
constexpr int Tries = 3;
constexpr std::string_view LedErrorTitle = "Communication Error";
constexpr std::string_view NoLedInfo =
    "Could not read LED RIB information from Torvan.  Dsconnect and check communication cables";
constexpr std::string_view NoLedRibSet =
    "Could not set LED RIB information in Torvan.  Dsconnect and check communication cables";
constexpr std::string_view NoLedPosnSet =
    "Could not set LED POSITION information in Torvan.  Dsconnect and check communication cables";
constexpr std::string_view NoLedSave =
    "Could not save LED information in Torvan.  Dsconnect and check communication cables";

// Takes the list from the second reply string and replaces the caller's values only when all the
// wanted numbers were read.
int showList(AppState& app, Operator& op, std::string_view command, std::string_view name, int n, LedValues& values)
{
    std::string first, second;
    if (askInstrument(app, op, std::string(command), name, {}, first, second) != Answer::Received)
        return -1;
    // A list shorter than asked for is no assignment; nothing of it is taken.
    const int wanted = n < 0 ? 0 : (n > AdjustableLedCount ? AdjustableLedCount : n);
    // Parsing goes into a copy, so a reply that breaks off halfway cannot leave a mix of old and
    // new entries in the caller's array.
    LedValues read = values;
    const int got =
        service::readNumbers<int>(second, wanted, [&](int i, int v) { read[static_cast<std::size_t>(i)] = v; });
    if (got < wanted)
        return -1;
    values = read;
    return 0;
}

// Success needs both echoes to parse and to match: after sending LED 3 with value 7, a reply of 3
// and 6 gives -1, which makes SetLedInfo try again.
int setLedValue(AppState& app, Operator& op, std::string_view name, int led, int value)
{
    std::string first, second;
    if (askInstrument(app, op, formatCommand(name, {led, value}), name, {}, first, second) != Answer::Received)
        return -1;
    bool ledOk = false, valueOk = false;
    const int echoedLed = service::truncatedValue(first, ledOk);
    const int echoedValue = service::truncatedValue(second, valueOk);
    // An echo that differs means the instrument took something else.
    return ledOk && valueOk && echoedLed == led && echoedValue == value ? 0 : -1;
}

// Stops at the first attempt that returns 0, so an attempt must be harmless to repeat.
template <class F>
bool tryThreeTimes(F&& attempt)
{
    for (int i = 0; i < Tries; ++i)
        if (attempt() == 0)
            return true;
    return false;
}

}  // namespace

int getPoints(AppState& app, Operator& op, int& count, std::array<double, MaxLivePositions>& values)
{
    // A named local, so it lives until the function returns and spans the whole exchange.
    const service::TimeoutScope timeout(app, servicetimeouts::CurrentPositions);
    std::string first, second;
    const Answer answer = askInstrument(app, op, std::string(commands::CurrentPositions), "CURRENT_POSITIONS",
                                        "Comm Error getting current positions", first, second);
    // Only this outcome zeroes the positions; other failures leave the previous ones in place.
    // count keeps its old value on every failure.
    if (answer == Answer::NotExchanged)
        values.fill(0.0);
    if (answer != Answer::Received)
        return -1;
    // More values than 18 LEDs have cannot be held; the rest is dropped.
    const int announced = leadingValue(first);
    // The announced number decides the count, not the numbers found: 5 announced with 3 readable
    // gives count 5 and two trailing zeros.
    const int n = announced < 0 ? 0 : (announced > MaxLivePositions ? MaxLivePositions : announced);
    const int got = service::readNumbers<double>(second, n, [&](int i, double v) {
        values[static_cast<std::size_t>(i)] = v;
    });
    for (int i = got; i < n; ++i)
        values[static_cast<std::size_t>(i)] = 0.0;
    count = n;
    return 0;
}

int ShowLedRib(AppState& app, Operator& op, int n, LedValues& values)
{
    return showList(app, op, commands::ShowLedRib, "SHOW_LEDRIB", n, values);
}

int ShowLedPosn(AppState& app, Operator& op, int n, LedValues& values)
{
    return showList(app, op, commands::ShowLedPosn, "SHOW_LEDPOSN", n, values);
}

int SetLedRib(AppState& app, Operator& op, int led, int rib) { return setLedValue(app, op, "LED_RIB", led, rib); }

int SetLedPosn(AppState& app, Operator& op, int led, int posn)
{
    return setLedValue(app, op, "LED_POSN", led, posn);
}

int SaveLeds(AppState& app, Operator& op)
{
    std::string first, second;
    return askInstrument(app, op, std::string(commands::Save), "SAVE", "Error saving led information to Torvan", first,
                         second) == Answer::Received
               ? 0
               : -1;
}

// The outputs are filled one after the other. If the ribs fail, ledPosn is not touched; if only
// the positions fail, ledRib already holds the fresh list and ledPosn is set to zeros. Both cases
// return -1.
int GetLedInfo(AppState& app, Operator& op, LedValues& ledRib, LedValues& ledPosn)
{
    LedValues values{};
    if (!tryThreeTimes([&] { return ShowLedRib(app, op, AdjustableLedCount, values); })) {
        op.message(LedErrorTitle, NoLedInfo);
        ledRib.fill(1);
        return -1;
    }
    ledRib = values;
    // Reusing the buffer that still holds the ribs is fine, because showList succeeds only after
    // overwriting all AdjustableLedCount entries.
    if (!tryThreeTimes([&] { return ShowLedPosn(app, op, AdjustableLedCount, values); })) {
        op.message(LedErrorTitle, NoLedInfo);
        ledPosn.fill(0);
        return -1;
    }
    ledPosn = values;
    return 0;
}

// ledRib and ledPosn record what the instrument has confirmed, entry by entry. A failure at LED 3
// returns at once: LEDs 1 and 2 stay recorded as changed, later ones are neither sent nor
// recorded, and no save is issued.
int SetLedInfo(AppState& app, Operator& op, const LedValues& ribs, const LedValues& posns, LedValues& ledRib,
               LedValues& ledPosn)
{
    for (int led = 1; led <= AdjustableLedCount; ++led) {
        // LEDs are numbered from 1 on the instrument, the arrays from 0.
        const std::size_t i = static_cast<std::size_t>(led - 1);
        if (!tryThreeTimes([&] { return SetLedRib(app, op, led, ribs[i]); })) {
            op.message(LedErrorTitle, NoLedRibSet);
            return -1;
        }
        ledRib[i] = ribs[i];
        if (!tryThreeTimes([&] { return SetLedPosn(app, op, led, posns[i]); })) {
            op.message(LedErrorTitle, NoLedPosnSet);
            return -1;
        }
        ledPosn[i] = posns[i];
    }
    // A failed save returns -1 but does not roll back the confirmed entries.
    if (!tryThreeTimes([&] { return SaveLeds(app, op); })) {
        op.message(LedErrorTitle, NoLedSave);
        return -1;
    }
    return 0;
}

int Direction(AppState& app, Operator& op, bool& left)
{
    std::string first, second;
    if (askInstrument(app, op, std::string(commands::Direction), "DIRECTION", DirectionErrorText, first, second) !=
        Answer::Received)
        return -1;
    // Any received reply without "LEFT", even an empty one, counts as not left; on failure the
    // caller's value is kept.
    left = contains(first, "LEFT");
    return 0;
}

}  // namespace torvan
