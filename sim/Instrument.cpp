// SPDX-License-Identifier: GPL-3.0-or-later
#include "Instrument.h"

#include "RawSource.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

namespace torvan::sim {
namespace {

constexpr std::size_t MaxLog = 20000;
constexpr std::size_t MaxFieldChars = 255;  // what the PC's field buffers take
constexpr long long MaxCalBytes = 16LL * 1024 * 1024;

std::string num(long long v) { return std::to_string(v); }

// The conversion ignores the locale, so the decimal mark is a point. It writes no terminating
// zero, hence the string is cut at the returned end.
std::string fixed1(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

// Replies whose fields are numbers (or lists of them), as opposed to texts such
// as the type, serial number, dates and the comment.
bool numericReply(const std::string& command)
{
    static const char* const numeric[] = {"S", "GETTRIGGER", "DUMPINFO", "E", "ERASE", "DUMPBINA", "RAWDUMP",
                                          "CURRENT_POSITIONS", "SHOW_LEDRIB", "SHOW_LEDPOSN", "LED_RIB", "LED_POSN",
                                          "GETIO", "LEDAD", "RAMTEST", "FLASHTEST", "SDCARDTEST"};
    return std::find(std::begin(numeric), std::end(numeric), command) != std::end(numeric);
}

bool hasSign(std::string_view number) { return !number.empty() && (number.front() == '-' || number.front() == '+'); }

// At least one digit is required, so "", "-" and "." fail while "-10.5" passes. An exponent such
// as "1e3" is not taken as a number.
bool isNumberText(std::string_view t)
{
    if (hasSign(t)) t.remove_prefix(1);
    bool digit = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.') return false;
    }
    return digit;
}

// The parts of a ','-separated field; one that ends in ',' has an empty last part.
std::vector<std::string> commaParts(const std::string& field)
{
    // "1,2," gives "1", "2" and "", and commaJoined turns these back into the same text. There is
    // at least one part even for an empty field, which paddedToLength relies on when it looks at
    // the last one.
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = field.find(',', at);
        parts.push_back(field.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return parts;
        at = comma + 1;
    }
}

std::string commaJoined(const std::vector<std::string>& parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += ',';
        out += parts[i];
    }
    return out;
}

// A field that is a number, or a list of numbers each followed by ',', with a '+'
// before every number that has no sign; any other text stays as it is.
std::string withPlusSigns(const std::string& field)
{
    // "1,-2," becomes "+1,-2,". One part that is no number leaves the whole field untouched, and
    // an empty part is accepted just at the end.
    std::vector<std::string> parts = commaParts(field);
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!isNumberText(parts[i]) && !(i + 1 == parts.size() && parts[i].empty())) return field;
    for (auto& v : parts)
        if (!v.empty() && !hasSign(v)) v.insert(0, 1, '+');
    return commaJoined(parts);
}

// A list of numbers each followed by ',' grown to `length` characters with
// leading zeros (after any sign), spread over the numbers; the values stay the same.
std::string paddedToLength(const std::string& list, std::size_t length)
{
    std::vector<std::string> parts = commaParts(list);
    const std::size_t numbers = parts.size() - (parts.back().empty() ? 1 : 0);  // not the empty part after the last ','
    std::size_t size = list.size();
    // Growing "1,-2," to 8 characters adds zeros in turn: "01", "-02", "001", so "001,-02,". A
    // list that is already long enough stays as it is, and one without numbers ends the loop
    // before the modulo could divide by zero.
    for (std::size_t i = 0; size < length && numbers > 0; i = (i + 1) % numbers, ++size)
        parts[i].insert(hasSign(parts[i]) ? 1 : 0, 1, '0');
    return commaJoined(parts);
}

}  // namespace

Instrument::Instrument(const SimulatorOptions& options)
    : o_(options), layout_(layoutForType(options.typeText)), realBase_(Clock::now())
{
    // The start state is either a stored record (3) or none (0). Memory that holds a record can't
    // count as erased at the same time, so the erased option gives way.
    idleStatus_ = options.status == 3 ? 3 : 0;
    erased_ = options.erased && idleStatus_ == 0;
    spanStart_ = options.recordStartMs;
    spanStop_ = options.recordStopMs;
    triggerMode_ = options.triggerMode;
    leftSide_ = options.leftSide;
    comment_ = options.testComment;
    // A '#' in the comment would end the field early when GETTESTCOMMENT sends it, so it is
    // replaced by a byte that has no meaning in a frame.
    std::replace(comment_.begin(), comment_.end(), '#', '\x03');
    for (int i = 0; i < 12; ++i) {
        // LEDs 1-6 on the left ribs 1-6, 7-12 on the right ribs 1-6.
        ledRib_[static_cast<std::size_t>(i)] = i % 6 + 1;
        ledPosn_[static_cast<std::size_t>(i)] = i < 6 ? 0 : 2;
    }
    savedRib_ = ledRib_;
    savedPosn_ = ledPosn_;
}

// Instrument time is the base plus the real time since that base, stretched by the time scale.
// With a scale of 10, 100 real milliseconds count as 1000.
double Instrument::nowMs() const
{
    const double real = std::chrono::duration<double, std::milli>(Clock::now() - realBase_).count();
    return simBase_ + real * o_.timeScale;
}

// Moves the state on to the present. No timer does this, so an entry point that depends on the
// phase calls it first, with the lock held.
void Instrument::advance()
{
    const double now = nowMs();
    // The erase result comes eraseHoldMs after the last sector. A result of 0 leaves the memory
    // erased. The answer then waits either for the next E query or for unprompted(), depending on
    // the option.
    if (phase_ == Phase::Erasing && now >= eraseEndsAt_ + o_.eraseHoldMs) {
        phase_ = Phase::Idle;
        idleStatus_ = 0;
        erased_ = o_.eraseResult == 0;
        eraseFinalN_ = o_.eraseResult;
        eraseFinalPending_ = !o_.eraseAnswerUnprompted;
        eraseAnswerDue_ = o_.eraseAnswerUnprompted;
    }
    // A stop of 0 means there is no end without a trigger, so the instrument stays armed until one
    // comes or it is disarmed.
    if (phase_ == Phase::Armed && armStop_ > 0 && now >= armAt_ + static_cast<double>(armStop_)) {
        // A linear buffer that saw no trigger keeps what it took after the arm.
        phase_ = Phase::Idle;
        idleStatus_ = 3;
        spanStart_ = 0;
        spanStop_ = static_cast<int>(armStop_);
    }
    if (phase_ == Phase::Triggered) {
        // The span after the trigger is kept as a length of its own: taking it back
        // out of (trigger + length) can lose a bit and turn 2000 ms into 1999.
        double after = static_cast<double>(armPost_);
        // With a stop time, recording ends at the earlier of the two limits. Armed at 0 with stop
        // 1000 and post 500, a trigger at 700 leaves 300 ms, so the record runs from -700 to 300.
        // With stop 0 it runs from -preTriggerMs to 500.
        if (armStop_ > 0) after = std::min(after, armAt_ + static_cast<double>(armStop_) - trigAt_);
        if (now >= trigAt_ + after) {
            phase_ = Phase::Idle;
            idleStatus_ = 3;
            spanStart_ = armStop_ > 0 ? -static_cast<int>(std::floor(trigAt_ - armAt_)) : -o_.preTriggerMs;
            spanStop_ = static_cast<int>(std::floor(after));
        }
    }
}

// Expects the caller to hold the lock and to have called advance(). Erasing reports 0, the same as
// an idle instrument without a record, so the PC has to ask with E to tell them apart.
int Instrument::statusLocked() const
{
    switch (phase_) {
    case Phase::Armed: return 1;
    case Phase::Triggered: return 2;
    case Phase::Erasing: return 0;
    case Phase::Idle: break;
    }
    return idleStatus_;
}

// The option can force either generation. Otherwise a WorldSid with serial number 101 or higher
// counts as newer; a serial text that doesn't start with a number reads as 0 and so as older.
bool Instrument::newerIo() const
{
    if (o_.ioGeneration == 1) return false;
    if (o_.ioGeneration == 2) return true;
    const long long serial = std::atoll(o_.serialNumber.c_str());
    return layout_.worldSid() && serial >= 101;
}

int Instrument::ioWord() const
{
    // Inputs: trigger active high, the others active low.
    const bool trig = inputActive_[static_cast<int>(IoInput::Trigger)];
    const bool armIn = inputActive_[static_cast<int>(IoInput::Arm)];
    const bool spare = inputActive_[static_cast<int>(IoInput::Spare)];
    const bool charge = inputActive_[static_cast<int>(IoInput::ChargeOn)];
    if (newerIo()) {
        // The mask drops the bits that belong to inputs, so a stored output can't pass for one.
        // With no output set and no input active, the three active-low inputs give 0x0800 + 0x2000
        // + 0x4000 = 0x6800.
        int w = outputs_ & 0x13FE;
        if (trig) w |= 0x0400;
        if (!armIn) w |= 0x0800;
        if (!spare) w |= 0x2000;
        if (!charge) w |= 0x4000;
        return w;
    }
    // The older word has its inputs on other bits and carries no charge input. At rest with no
    // output set it reads 0x0080 + 0x0200 = 0x0280.
    int w = outputs_ & 0x1C3E;
    if (!armIn) w |= 0x0080;
    if (trig) w |= 0x0100;
    if (!spare) w |= 0x0200;
    return w;
}

// Takes the first waiting fault of a wanted kind, in the order of injection, and removes it, so
// one injected fault acts once. A fault without a command name fits any command. The caller must
// hold the lock.
std::optional<Fault> Instrument::takeFault(const std::string& command, std::initializer_list<FaultKind> kinds)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (std::find(kinds.begin(), kinds.end(), it->kind) == kinds.end()) continue;
        if (!it->command.empty() && it->command != command) continue;
        Fault f = *it;
        faults_.erase(it);
        return f;
    }
    return std::nullopt;
}

// The command selects the faults and the sign rule, while the name is what goes on the wire. They
// differ for answers such as ERROR, CALLOAD and the ERASE line sent for E.
std::string Instrument::reply(const std::string& command, std::string name, std::vector<std::string> fields)
{
    const auto f = takeFault(command, {FaultKind::WrongChecksum, FaultKind::WrongName, FaultKind::ExtraFields,
                                       FaultKind::OverlongField, FaultKind::OverlongName,
                                       FaultKind::OverlongChecksum, FaultKind::ReplaceFields});
    int sumBias = 0;
    std::string sumPrefix;
    if (f) {
        switch (f->kind) {
        case FaultKind::WrongChecksum: sumBias = 1; break;
        case FaultKind::WrongName: name = f->text.empty() ? "WRONG" : f->text; break;
        // Fills up to three fields, so S with one field goes out as S#0#0#0#. Three fields whose
        // last is not "0" get a fourth, so that even such a reply changes.
        case FaultKind::ExtraFields:
            while (fields.size() < 3) fields.emplace_back("0");
            if (fields.size() == 3 && fields[2] != "0") fields.emplace_back("0");
            break;
        case FaultKind::OverlongField: {
            const std::size_t len = static_cast<std::size_t>(f->value > 0 ? f->value : 300);
            if (fields.empty()) fields.emplace_back("0");
            // Leading zeros keep a number's value, so only the length is wrong.
            if (fields[0].size() < len) fields[0].insert(0, len - fields[0].size(), '0');
            break;
        }
        case FaultKind::OverlongName: {
            const std::size_t len = static_cast<std::size_t>(f->value > 0 ? f->value : 60);
            if (name.size() < len) name.append(len - name.size(), 'X');
            break;
        }
        case FaultKind::OverlongChecksum:
            // Zeros in front of the sum keep its value; 12 of them turn 201 into a text of 15
            // characters.
            sumPrefix.assign(static_cast<std::size_t>(f->value > 0 ? f->value : 12), '0');
            break;
        case FaultKind::ReplaceFields: {
            fields.clear();
            std::size_t at = 0;
            // "1#2" gives two fields, and a '#' at the end gives an empty last one. An empty text
            // skips the loop and sends the reply without fields.
            while (at <= f->text.size() && !f->text.empty()) {
                const std::size_t hash = f->text.find('#', at);
                fields.push_back(f->text.substr(at, hash == std::string::npos ? std::string::npos : hash - at));
                if (hash == std::string::npos) break;
                at = hash + 1;
            }
            break;
        }
        default: break;
        }
    }
    // Signs go in after the faults, so replaced and lengthened fields get them too, and before the
    // sum, which has to cover them.
    if (o_.plusSigns && numericReply(command))
        for (auto& x : fields) x = withPlusSigns(x);
    // The sum is taken over the line up to its last '#', before the checksum text is appended. The
    // bias wraps around as well, so 255 becomes 0.
    std::string line = name + '#';
    for (const auto& x : fields) line += x + '#';
    line += sumPrefix + num((frameChecksum(line) + sumBias) % 256) + o_.lineEnd;
    return line;
}

std::shared_ptr<const Recording> Instrument::recording()
{
    // Building the calibrated model takes a moment, so only raw downloads pay for it.
    if (!rawSource_ && layout_.worldSid())
        rawSource_ = o_.patternRawFrames ? std::shared_ptr<const RawFrameSource>(makePatternFrameSource())
                                         : makeRawFrameSource(o_.typeText, leftSide_);
    // The pulse is read from the options as they stand now, so a change made by update() shows in
    // the next download. A plan handed out earlier keeps its own recording through the shared
    // pointer.
    PulseShape s;
    s.peakDeflectionMm = o_.peakDeflectionMm;
    s.pulseStartMs = o_.pulseStartMs;
    s.pulseDurationMs = o_.pulseDurationMs;
    s.dropoutLed = o_.dropoutLed;
    s.dropoutFromMs = o_.dropoutFromMs;
    s.dropoutToMs = o_.dropoutToMs;
    return std::make_shared<const Recording>(layout_, s, rawSource_);
}

// Leaves the checks for an idle, erased instrument to its callers. The memory stops counting as
// erased here, before a single sample is due; D gives that state back if no trigger came.
bool Instrument::arm(long long stop, long long post)
{
    phase_ = Phase::Armed;
    erased_ = false;
    armAt_ = nowMs();
    armStop_ = stop;
    armPost_ = post;
    return true;
}

void Instrument::trigger()
{
    // Ignored unless armed, so a second trigger during a recording can't move the trigger time.
    if (phase_ != Phase::Armed) return;
    phase_ = Phase::Triggered;
    trigAt_ = nowMs();
}

Response Instrument::command(const std::string& line, std::string& name)
{
    std::lock_guard lock(m_);
    // Time moves on before the line is looked at, so the answer reflects an erase or a recording
    // that ended since the last call.
    advance();
    ++total_;
    const auto c = parseCommand(line);
    Response r;
    if (!c) {
        name.clear();
        // Lines that are no frame are counted under the empty name. A bad checksum counts under
        // the command's name, but the command is not carried out.
        ++counts_[""];
        r.lines.push_back(reply("", "ERROR", {"BAD FRAME"}));
        return r;
    }
    name = c->name;
    ++counts_[c->name];
    if (!c->checksumOk) {
        r.lines.push_back(reply(c->name, "ERROR", {"BAD CHECKSUM"}));
        return r;
    }
    r = handle(*c);
    if (!r.lines.empty()) {
        // Added to the delay set by handle(), so a self test keeps its own running time.
        r.delayMs += o_.replyDelayMs;
        r.pieces = std::max(1, o_.replyPieces);
        r.pieceDelayMs = o_.replyPieceDelayMs;
        // The command has already taken effect at this point: an ARM that meets a Silence fault
        // still arms, and just the answer is lost. A command that gave no line, such as ERASE,
        // leaves these faults waiting for the next one.
        if (auto f = takeFault(c->name, {FaultKind::Silence, FaultKind::SlowReply, FaultKind::CloseConnection,
                                         FaultKind::SplitReply, FaultKind::DropLink})) {
            if (f->kind == FaultKind::Silence) {
                // The follow-up is cancelled together with the line, so a silenced download sends
                // no stream and a silenced upload waits for no data.
                r.lines.clear();
                r.then = Response::Then::Nothing;
            } else if (f->kind == FaultKind::SlowReply) {
                r.delayMs += static_cast<int>(f->value > 0 ? f->value : 3000);
            } else if (f->kind == FaultKind::SplitReply) {
                r.pieces = static_cast<int>(f->at > 1 ? f->at : 3);
                r.pieceDelayMs = static_cast<int>(f->value > 0 ? f->value : 50);
            } else if (f->kind == FaultKind::DropLink) {
                r.lines.clear();
                r.then = Response::Then::Nothing;
                r.dropMs = static_cast<int>(std::max<long long>(f->value, 0));
            } else {
                r.lines.clear();
                r.then = Response::Then::Nothing;
                r.close = true;
            }
        }
    }
    return r;
}

// Runs with the lock held and the time advanced by command(). Most branches answer under the
// command's own name through the helper below; a follow-up such as a data transfer is announced in
// r.then.
Response Instrument::handle(const Command& c)
{
    Response r;
    const std::string& n = c.name;
    auto one = [&](std::vector<std::string> fields) { r.lines.push_back(reply(n, n, std::move(fields))); };
    const long long serial = std::atoll(o_.serialNumber.c_str());

    // A status set in the options replaces the answer but leaves the real phase alone, so the
    // other commands behave as before.
    if (n == "S") one({num(o_.reportedStatus ? *o_.reportedStatus : statusLocked())});
    else if (n == "WHO_ARE_YOU") one({o_.typeText});
    else if (n == "SERIAL_NUMBER") one({o_.serialNumber});
    else if (n == "CAL_DATE") one({o_.calDate});
    else if (n == "FIRMWARE") one({o_.firmware});
    else if (n == "GETTRIGGER") one({num(triggerMode_)});
    else if (n == "GETTESTCOMMENT") one({comment_});
    else if (n == "DUMPINFO") {
        // The span is reported when a finished record exists; otherwise both ends are 0.
        const auto span = phase_ == Phase::Idle && idleStatus_ == 3 ? std::pair(spanStart_, spanStop_) : std::pair(0, 0);
        one({num(span.first), num(span.second)});
    } else if (n == "ERASE") {
        // No line is sent here. The PC learns the outcome from E or from the unprompted answer. A
        // second ERASE during an erase changes nothing and doesn't restart the time.
        eraseEverStarted_ = true;
        if (phase_ == Phase::Armed || phase_ == Phase::Triggered) {
            // Busy recording: nothing is erased, and the final answer says so.
            eraseFinalPending_ = true;
            eraseFinalN_ = 1;
        } else if (phase_ != Phase::Erasing) {
            phase_ = Phase::Erasing;
            eraseFinalPending_ = false;
            eraseAnswerDue_ = false;
            eraseEndsAt_ = nowMs() + o_.eraseSectors * o_.eraseSectorMs;
        }
    } else if (n == "E") {
        const int total = o_.eraseSectors;
        if (eraseFinalPending_) {
            // The erase answer, then the progress line the query itself asked for.
            eraseFinalPending_ = false;
            r.lines.push_back(reply("E", "ERASE", {num(eraseFinalN_)}));
            one({num(total), num(total)});
        } else if (phase_ == Phase::Erasing) {
            // Every sector erased, the final answer still to come: done = total.
            const double left = eraseEndsAt_ - nowMs();
            // With 10 sectors of 100 ms and 250 ms left, ceil(2.5) = 3 sectors remain and 7 are
            // done. The clamp keeps the count below the total as long as time is left.
            const int done = left <= 0.0 ? total
                                         : std::clamp(total - static_cast<int>(std::ceil(left / o_.eraseSectorMs)), 0,
                                                      total - 1);
            one({num(done), num(total)});
        } else {
            one({num(eraseEverStarted_ ? total : 0), num(total)});
        }
    } else if (n == "NORFLASH") {
        norFlash_ = true;
        one({});
    } else if (n == "ARM") {
        const auto stop = argInt(c, 0), post = argInt(c, 1);
        const bool idle = phase_ == Phase::Idle;
        // The fields echo the accepted numbers. Both are judged separately, so one reply can carry
        // NOT ERASED and BAD together, and arming needs both to pass.
        std::string a = stop ? num(*stop) : "BAD", b = post ? num(*post) : "BAD";
        bool ok = idle && erased_;
        if (!idle || !erased_) a = "NOT ERASED";
        else if (!stop || *stop < 0 || *stop > layout_.maxPostMs) {
            a = "BAD";
            ok = false;
        }
        if (!post || *post <= 0 || *post >= layout_.maxPostMs) {
            b = "BAD";
            ok = false;
        }
        if (ok) arm(*stop, *post);
        one({a, b});
    } else if (n == "T") {
        // The answer is the same whether or not the trigger had an effect.
        trigger();
        one({});
    } else if (n == "D") {
        if (phase_ == Phase::Armed) {
            // Nothing was stored yet: the memory is still as erased.
            phase_ = Phase::Idle;
            idleStatus_ = 0;
            erased_ = true;
        } else if (phase_ == Phase::Triggered) {
            phase_ = Phase::Idle;
            idleStatus_ = 3;
            spanStart_ = -o_.preTriggerMs;
            // Lasts at least 1 ms, so a stop right after the trigger still leaves a span with an
            // end after 0.
            spanStop_ = std::max(1, static_cast<int>(std::floor(nowMs() - trigAt_)));
        }
        one({});
    } else if (n == "DUMPBINA" || n == "RAWDUMP") {
        return download(c, n == "RAWDUMP");
    } else if (n == "CURRENT_POSITIONS") {
        const auto rest = restPositions(layout_);
        // Moves x and y in opposite directions by up to 0.3 mm, so repeated queries differ. One
        // swing takes about 4.4 s of instrument time.
        const double wobble = 0.3 * std::sin(nowMs() / 700.0);
        auto text = [&](bool whole) {
            std::string s;
            for (const auto& p : rest) {
                const double v[3] = {p.x + wobble, p.y - wobble, p.z};
                for (int a = 0; a < layout_.coordsPerLed; ++a)
                    s += (whole ? num(std::lround(v[a])) : fixed1(v[a])) + ',';
            }
            return s;
        };
        std::string values = text(false);
        // Eighteen LEDs in three coordinates only fit the reply field as whole millimetres.
        if (values.size() > MaxFieldChars) values = text(true);
        // The signs go in before the padding counts the length (reply() then finds them there).
        if (o_.plusSigns) values = withPlusSigns(values);
        // Padding comes after the choice between decimals and whole numbers, so it fills exactly
        // what that choice left free and the field ends up 255 characters long.
        if (o_.longestPositions) values = paddedToLength(values, MaxFieldChars);
        one({num(layout_.ledCount * layout_.coordsPerLed), values});
    } else if (n == "SHOW_LEDRIB" || n == "SHOW_LEDPOSN") {
        // Shows the working tables, which may differ from what SAVE last stored. Each of the 12
        // numbers is followed by a comma, the last one included.
        const auto& v = n == "SHOW_LEDRIB" ? ledRib_ : ledPosn_;
        std::string s;
        for (int x : v) s += num(x) + ',';
        one({num(12), s});
    } else if (n == "LED_RIB" || n == "LED_POSN") {
        // LEDs are numbered from 1 on the line and from 0 in the table. Ribs run from 1 to 6 and
        // positions from 0 to 3. The change stays in the working table until SAVE copies it.
        const auto led = argInt(c, 0), val = argInt(c, 1);
        const bool rib = n == "LED_RIB";
        const bool ok = led && val && *led >= 1 && *led <= 12 && (rib ? (*val >= 1 && *val <= 6) : (*val >= 0 && *val <= 3));
        if (ok) {
            (rib ? ledRib_ : ledPosn_)[static_cast<std::size_t>(*led - 1)] = static_cast<int>(*val);
            one({num(*led), num(*val)});
        } else {
            one({"BAD", "BAD"});
        }
    } else if (n == "SAVE") {
        savedRib_ = ledRib_;
        savedPosn_ = ledPosn_;
        one({});
    } else if (n == "DIRECTION") {
        one({leftSide_ ? "LEFT" : "RIGHT"});
    } else if (n == "CALLOADRIGHT" || n == "CALLOADLEFT") {
        const auto size = argInt(c, 0), sum = argInt(c, 1);
        // The previous upload is forgotten before the size is checked, so a refused announcement
        // is what lastCalUpload() then shows.
        cal_ = CalUpload{};
        cal_.right = n == "CALLOADRIGHT";
        if (!size || !sum || *size <= 0 || *size > MaxCalBytes) {
            r.lines.push_back(reply(n, "CALLOAD", {"ERROR bad size"}));
            return r;
        }
        // Both announced values are kept for calData(), which compares them with what arrives. The
        // size also tells the link how many bytes to collect.
        cal_.announcedSize = *size;
        cal_.announcedSum = static_cast<int>(*sum);
        r.lines.push_back(reply(n, "CALLOAD", {"READY"}));
        r.then = Response::Then::CalData;
        r.calBytes = *size;
        r.calRight = cal_.right;
    } else if (n == "GETIO") {
        one({num(ioWord())});
    } else if (n == "SETOUTPUTS" || n == "CLEAROUTPUTS" || n == "MANARMENABLE") {
        // With 0x02 already set, SETOUTPUTS 0x20 gives 0x22 on the older generation and 0x20 on
        // the newer. CLEAROUTPUTS removes the named bits on both, and MANARMENABLE takes any
        // number but 0 as on.
        const auto v = argInt(c, 0);
        if (!v) {
            one({"BAD"});
        } else {
            // The newer generation is sent its whole output word each time; the older one bits to set.
            if (n == "SETOUTPUTS") outputs_ = (newerIo() ? 0 : outputs_) | (static_cast<int>(*v) & 0xFFFF);
            else if (n == "CLEAROUTPUTS") outputs_ &= ~static_cast<int>(*v);
            else manualArm_ = *v != 0;
            one({});
        }
    } else if (n == "LEDAD") {
        const auto led = argInt(c, 0), drive = argInt(c, 1);
        const bool newer = newerIo();
        // The newer generation reports two channels for each of six sensors. The older one reports
        // four channels, or eight on a WorldSid, where the second four repeat the same two pairs.
        const int count = newer ? 12 : (layout_.worldSid() ? 8 : 4);
        const bool muxOn = (outputs_ & 0x20) != 0;
        std::string s;
        for (int i = 0; i < count; ++i) {
            int sensor = 0, killBit = 0;
            // Each sensor has its own kill bit, from 0x02 for the first to 0x40 for the sixth.
            if (newer) {
                sensor = i / 2;
                killBit = 0x02 << sensor;
            } else {
                // Two channel pairs, switched between sensors 1/2 and 3/4 by the multiplexer.
                const int pair = (i / 2) % 2;
                sensor = muxOn ? pair : pair + 2;
                // The bits are listed by sensor and are not in rising order. For i = 2 the pair is
                // 1: with the multiplexer on that is sensor index 1 and bit 0x08, with it off
                // index 3 and bit 0x10.
                const int bits[4] = {0x02, 0x08, 0x04, 0x10};
                killBit = bits[sensor];
            }
            // The dark level differs by channel. Channel 0 with LED 1 and drive 10 reads 800 + 10
            // * 97 = 1770. A set kill bit leaves the dark level alone. The cap of 60000 keeps the
            // sum below 65535.
            long v = 800 + 37 * i;
            if (led && *led > 0 && drive && !(outputs_ & killBit))
                v += std::min<long>(60000, static_cast<long>(*drive) * (90 + 7 * ((i + *led) % 5)));
            s += num(std::clamp<long>(v, 0, 65535)) + ',';
        }
        one({s});
    } else if (n == "TRIGGERSET") {
        const auto m = argInt(c, 0);
        // Serial numbers below 100 accept modes 0 to 3, higher ones just 0 and 1. A refused mode
        // leaves the old one in force.
        const int highest = serial < 100 ? 3 : 1;
        if (m && *m >= 0 && *m <= highest) {
            triggerMode_ = static_cast<int>(*m);
            one({"OK"});
        } else {
            one({"BAD"});
        }
    } else if (n == "SETTESTCOMMENT") {
        one({"SEND COMMENT"});
        // The text itself arrives separately and is stored by commentText().
        r.then = Response::Then::Comment;
    } else if (n == "RAMTEST") {
        one({num(o_.ramTestResult)});
        r.delayMs = o_.selfTestDelayMs;
    } else if (n == "FLASHTEST") {
        one({num(o_.flashTestResult), num(o_.flashTestAddress)});
        r.delayMs = o_.selfTestDelayMs;
    } else if (n == "SDCARDTEST") {
        one({num(o_.sdCardTestResult)});
        r.delayMs = o_.selfTestDelayMs;
    } else if (n == "LOADER") {
        // Emptied at the start, so a load that breaks off doesn't leave the lines of an earlier
        // one behind.
        loaderLines_.clear();
        one({"Start Sending Program File"});
        r.then = Response::Then::Loader;
    } else {
        r.lines.push_back(reply(n, "ERROR", {"UNKNOWN COMMAND"}));
    }
    return r;
}

Response Instrument::download(const Command& c, bool raw)
{
    Response r;
    const std::string& n = c.name;
    const auto start = argInt(c, 0), stop = argInt(c, 1);
    const bool have = phase_ == Phase::Idle && idleStatus_ == 3;
    // The start must lie inside the span and the stop may equal its end. For a record from -10 to
    // 400, the span -10 to 400 is allowed, while a start of 400 is refused.
    const bool startOk = have && start && *start >= spanStart_ && *start < spanStop_;
    const bool stopOk = have && stop && *stop <= spanStop_ && start && *stop > *start;
    const int words = raw ? layout_.rawWords() : layout_.convertedWords();
    // Stays 0 for a refused request. From -10 to 90 with 10 samples per millisecond it gives 1000
    // records.
    const long long records = startOk && stopOk ? (*stop - *start) * layout_.samplesPerMs : 0;
    if (!startOk || !stopOk) {
        // Marks the field at fault: a good start with a bad stop still gets the word count. A
        // start before the record with a valid stop gives BAD and 0.
        r.lines.push_back(reply(n, n, {startOk ? num(words) : "BAD", stopOk ? num(records) : "BAD"}));
        return r;
    }
    DownloadPlan p;
    p.recording = recording();
    p.raw = raw;
    p.startMs = static_cast<int>(*start);
    p.periodMs = 1.0 / layout_.samplesPerMs;
    p.records = records;
    p.words = words;
    // The pause from the options is the default; a StreamPause fault below replaces it for this
    // download.
    p.pauseAfterRecords = o_.streamPauseAfterRecords;
    p.pauseMs = o_.streamPauseMs;
    long long announcedWords = words, announcedRecords = records;
    // Collects all waiting stream faults, so several can act on one download, and of two of the
    // same kind the later wins. Each pass removes one fault, which ends the loop.
    while (auto f = takeFault(n, {FaultKind::BadRecordChecksum, FaultKind::CloseAfterBytes, FaultKind::AnnounceWords,
                                  FaultKind::AnnounceRecords, FaultKind::StreamPause})) {
        switch (f->kind) {
        case FaultKind::BadRecordChecksum: p.badRecord = f->value; break;
        case FaultKind::StreamPause:
            p.pauseAfterRecords = f->at;
            p.pauseMs = static_cast<int>(f->value);
            break;
        case FaultKind::CloseAfterBytes: p.closeAfterBytes = f->value; break;
        case FaultKind::AnnounceWords:
            // Changes the announced number but not the plan's own, and holds the stream back,
            // since its length would not match the reply.
            announcedWords = f->value;
            p.sendStream = false;
            break;
        case FaultKind::AnnounceRecords:
            announcedRecords = f->value;
            p.sendStream = false;
            break;
        default: break;
        }
    }
    r.lines.push_back(reply(n, n, {num(announcedWords), num(announcedRecords)}));
    r.then = p.sendStream ? Response::Then::Download : Response::Then::Nothing;
    r.download = std::move(p);
    return r;
}

// Second half of SETTESTCOMMENT: takes the text that follows SEND COMMENT, keeps at most 130
// characters and confirms.
Response Instrument::commentText(const std::string& text)
{
    std::lock_guard lock(m_);
    comment_ = text.substr(0, 130);
    Response r;
    r.lines.push_back(reply("SETTESTCOMMENT", "SETTESTCOMMENT", {"OK"}));
    return r;
}

Response Instrument::calData(bool right, const std::string& bytes)
{
    std::lock_guard lock(m_);
    const long long received = static_cast<long long>(bytes.size());
    // The same sum modulo 256 as for frames, so the announced sum has to lie between 0 and 255 to
    // match.
    int sum = frameChecksum(bytes);
    cal_.right = right;
    cal_.receivedSize = received;
    cal_.receivedSum = sum;
    // The expected file size depends on the type; 0 means the type has no fixed size here and the
    // check is skipped.
    const long long expected = layout_.kind == Kind::WorldSid ? 2'447'480 : layout_.kind == Kind::WorldSid5th ? 1'711'072 : 0;
    std::string verdict = "OK";
    // The first check that fails gives the answer, so a short upload is reported as incomplete
    // even though its sum is wrong as well.
    if (received != cal_.announcedSize) verdict = "ERROR data incomplete";
    else if (sum != cal_.announcedSum) verdict = "ERROR data sum mismatch";
    else if (expected != 0 && received != expected) verdict = "ERROR wrong file size";
    else if (!o_.calUploadAccepts) verdict = "ERROR flash write failed";
    cal_.accepted = verdict == "OK";
    if (cal_.accepted) {
        leftSide_ = !right;
        // The option follows the new side, so that update() compares against the real state and
        // doesn't take the upload's side for a later change, which would drop the uploaded source.
        o_.leftSide = leftSide_;
        // From now on the raw words agree with the file the PC uploaded.
        rawSource_ = makeUploadedFrameSource(o_.typeText, bytes);
    }
    Response r;
    r.delayMs = o_.calProcessDelayMs;
    r.lines.push_back(reply(right ? "CALLOADRIGHT" : "CALLOADLEFT", "CALLOAD", {verdict}));
    return r;
}

Response Instrument::loaderFinished(std::vector<std::string> units)
{
    std::lock_guard lock(m_);
    loaderLines_ = std::move(units);
    Response r;
    r.delayMs = o_.loaderProcessDelayMs;
    std::string verdict;
    // An empty program fails before the option for a failing load is looked at. LOADER_DONE
    // follows whatever the verdict, so the PC can wait for it in either case.
    if (loaderLines_.empty()) verdict = "No program received - load failed";
    else if (o_.loaderFails) verdict = "Program check failed";
    else verdict = "Program loaded, " + num(static_cast<long long>(loaderLines_.size())) + " lines";
    r.lines.push_back(reply("LOADER", "LOADER", {verdict}));
    r.lines.push_back(reply("LOADER", "LOADER_DONE", {}));
    return r;
}

std::vector<std::string> Instrument::unprompted()
{
    std::lock_guard lock(m_);
    advance();
    // Hands out the erase answer once, and only when the option asks for unprompted answers. The
    // link has to call this regularly, since nothing is pushed from here.
    if (!eraseAnswerDue_) return {};
    eraseAnswerDue_ = false;
    return {reply("E", "ERASE", {num(eraseFinalN_)})};
}

long long Instrument::byteRate() const
{
    // Locked although it is a single read, because update() may change the options from another
    // thread.
    std::lock_guard lock(m_);
    return o_.byteRate;
}

int Instrument::loaderIdleMs() const
{
    std::lock_guard lock(m_);
    return o_.loaderIdleMs;
}

void Instrument::update(const std::function<void(SimulatorOptions&)>& change)
{
    std::lock_guard lock(m_);
    advance();
    // Keep instrument time continuous across a change of time scale.
    simBase_ = nowMs();
    realBase_ = Clock::now();
    const SimulatorOptions before = o_;
    change(o_);
    // Only what the change touched is applied: the rest of the state (a trigger
    // mode set over the link, a recording taken) stays as the instrument has it.
    layout_ = layoutForType(o_.typeText);
    // The raw frames depend on type and side, so the kept source is dropped and built again for
    // the next download that needs it.
    if (o_.typeText != before.typeText || o_.leftSide != before.leftSide) rawSource_.reset();
    if (o_.triggerMode != before.triggerMode) triggerMode_ = o_.triggerMode;
    if (o_.leftSide != before.leftSide) leftSide_ = o_.leftSide;
    if (o_.testComment != before.testComment) {
        comment_ = o_.testComment;
        std::replace(comment_.begin(), comment_.end(), '#', '\x03');
    }
    const bool memoryChanged = o_.status != before.status || o_.erased != before.erased ||
                               o_.recordStartMs != before.recordStartMs || o_.recordStopMs != before.recordStopMs;
    // New memory settings take effect just when idle, so a recording or an erase in progress isn't
    // overwritten.
    if (memoryChanged && phase_ == Phase::Idle) {
        idleStatus_ = o_.status == 3 ? 3 : 0;
        erased_ = o_.erased && idleStatus_ == 0;
        spanStart_ = o_.recordStartMs;
        spanStop_ = o_.recordStopMs;
    }
}

SimulatorOptions Instrument::options() const
{
    std::lock_guard lock(m_);
    return o_;
}

void Instrument::fireArm()
{
    std::lock_guard lock(m_);
    advance();
    // Arms with the times of the last ARM command, which stay stored after a recording. The manual
    // arm must be enabled and the memory erased, or nothing happens.
    if (manualArm_ && phase_ == Phase::Idle && erased_) arm(armStop_, armPost_);
}

void Instrument::setCablePulled(bool pulled)
{
    std::lock_guard lock(m_);
    cablePulled_ = pulled;
}

bool Instrument::cablePulled() const
{
    std::lock_guard lock(m_);
    return cablePulled_;
}

void Instrument::fireTrigger()
{
    std::lock_guard lock(m_);
    // Triggers directly, whatever edge the trigger mode asks for; setInput() is the way that
    // honours the mode.
    advance();
    trigger();
}

void Instrument::setInput(IoInput input, bool active)
{
    std::lock_guard lock(m_);
    advance();
    bool& level = inputActive_[static_cast<int>(input)];
    const bool was = level;
    level = active;
    // Only a change of level counts as an edge. Setting the same level twice neither triggers nor
    // arms.
    if (was == active) return;
    if (input == IoInput::Trigger) {
        // Modes 0 and 2 fire on the rising edge, 1 and 3 on the falling one.
        const bool rising = triggerMode_ == 0 || triggerMode_ == 2;
        const bool falling = triggerMode_ == 1 || triggerMode_ == 3;
        // In mode 1, setting the input active does nothing and releasing it triggers.
        if ((active && rising) || (!active && falling)) trigger();
    } else if (input == IoInput::Arm && active && manualArm_ && phase_ == Phase::Idle && erased_) {
        arm(armStop_, armPost_);
    }
}

void Instrument::injectFault(const Fault& f)
{
    std::lock_guard lock(m_);
    faults_.push_back(f);
}

void Instrument::clearFaults()
{
    std::lock_guard lock(m_);
    faults_.clear();
}

int Instrument::pendingFaults() const
{
    std::lock_guard lock(m_);
    return static_cast<int>(faults_.size());
}

void Instrument::noteConnection()
{
    std::lock_guard lock(m_);
    ++connections_;
}

void Instrument::logCommand(CommandRecord r)
{
    std::lock_guard lock(m_);
    // A full log keeps its oldest records and drops new ones, which bounds the memory used in long
    // runs.
    if (log_.size() < MaxLog) log_.push_back(std::move(r));
}

int Instrument::status() const
{
    std::lock_guard lock(m_);
    // The time has to move on even for a query, which changes members, hence the cast. The result
    // is the real phase, not a status forced by the options.
    const_cast<Instrument*>(this)->advance();
    return statusLocked();
}

std::pair<int, int> Instrument::dataSpan() const
{
    std::lock_guard lock(m_);
    const_cast<Instrument*>(this)->advance();
    // Gives the same span as DUMPINFO, so 0 and 0 stand for no finished record.
    if (phase_ == Phase::Idle && idleStatus_ == 3) return {spanStart_, spanStop_};
    return {0, 0};
}

// These getters copy one member under the lock and don't advance the time, since none of the
// values comes from the passing of time.
std::string Instrument::testComment() const { std::lock_guard lock(m_); return comment_; }
int Instrument::triggerMode() const { std::lock_guard lock(m_); return triggerMode_; }
bool Instrument::leftSide() const { std::lock_guard lock(m_); return leftSide_; }
int Instrument::outputs() const { std::lock_guard lock(m_); return outputs_; }
bool Instrument::manualArmEnabled() const { std::lock_guard lock(m_); return manualArm_; }
bool Instrument::norFlashOnly() const { std::lock_guard lock(m_); return norFlash_; }
std::array<int, 12> Instrument::ledRibs(bool saved) const { std::lock_guard lock(m_); return saved ? savedRib_ : ledRib_; }
std::array<int, 12> Instrument::ledPositions(bool saved) const { std::lock_guard lock(m_); return saved ? savedPosn_ : ledPosn_; }
CalUpload Instrument::lastCalUpload() const { std::lock_guard lock(m_); return cal_; }
std::vector<std::string> Instrument::loaderLines() const { std::lock_guard lock(m_); return loaderLines_; }
int Instrument::commandsReceived() const { std::lock_guard lock(m_); return total_; }
int Instrument::connectionsAccepted() const { std::lock_guard lock(m_); return connections_; }
std::vector<CommandRecord> Instrument::commandLog() const { std::lock_guard lock(m_); return log_; }

int Instrument::commandCount(const std::string& name) const
{
    std::lock_guard lock(m_);
    // Uses find so that asking for an unknown name adds no entry to the map. The empty name gives
    // the number of lines that were no frame.
    const auto it = counts_.find(name);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace torvan::sim
