// SPDX-License-Identifier: GPL-3.0-or-later
#include "Session.h"

#include "Frame.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <thread>
#include <vector>

namespace torvan::sim {
namespace {

using Clock = std::chrono::steady_clock;
// Runs one client connection from first byte to last. serveSession collects incoming bytes in a
// buffer and reads them by mode: command lines, a comment text, calibration bytes or program
// lines. The instrument returns a Response for each finished input, and answer carries it out with
// its delays, split replies, dropped link, close or record download, and may switch the mode for
// the bytes that follow. A false from a helper is passed up and ends the session. All of this is
// sequential, so nothing is read while a reply or a download is going out.
constexpr int PollMs = 20;
// Counted from the last bytes received, so an upload that is slow but keeps moving does not run
// into it.
constexpr int CalStallMs = 20000;
constexpr std::size_t MaxLineBytes = 65536;
constexpr int CommentWaitMs = 10000;  // the PC sends the text at once, within its 5 s timeout  // an upload that stops this long is judged as it stands

void logLine(const SessionContext& cx, const std::string& text)
{
    if (!cx.log) return;
    const std::string line = cx.logTag + ": " + text + "\n";
    std::fputs(line.c_str(), stderr);
}

std::string replyText(const Response& r)
{
    if (r.close) return "(connection closed)";
    if (r.lines.empty()) return "(no reply)";
    std::string s;
    for (const auto& l : r.lines) {
        if (!s.empty()) s += " + ";
        s += '"' + printable(l) + '"';
    }
    return s;
}

// Sleeps in short steps so that a long pause still ends soon after stop is set.
void pause(int ms, const std::atomic<bool>& stop)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!stop.load() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Sends bytes no faster than the instrument's byte rate (a serial line at its
// speed); all at once when it has none.
bool send(platform::Stream& s, const char* data, std::size_t n, SessionContext& cx)
{
    const long long rate = cx.instrument.byteRate();
    if (rate <= 0) return s.writeAll(data, n, cx.stop);
    constexpr int SliceMs = 10;
    // Ten milliseconds' worth of bytes, at least one so that a very low rate still advances. A
    // rate of 11520 gives slices of 115 bytes.
    const std::size_t slice = static_cast<std::size_t>(std::max<long long>(1, rate * SliceMs / 1000));
    // Each slice's due time is taken from this one start, so a sleep that overruns is made up by
    // the next slice and the error does not add up.
    const auto start = Clock::now();
    std::size_t sent = 0;
    while (sent < n) {
        const std::size_t k = std::min(slice, n - sent);
        // A byte goes out once the line has had the time to carry it.
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(static_cast<long long>(sent + k) * 1'000'000 / rate));
        if (!s.writeAll(data + sent, k, cx.stop)) return false;
        sent += k;
    }
    return true;
}

// Sends a reply line in `pieces` parts, `delayMs` apart.
bool sendInPieces(platform::Stream& s, const std::string& line, int pieces, int delayMs, SessionContext& cx)
{
    const std::size_t n = line.size();
    // At least one part and no more parts than bytes, so no part of a non-empty line is empty. An
    // empty line passes as one part of zero bytes.
    const std::size_t parts = static_cast<std::size_t>(std::clamp<int>(pieces, 1, static_cast<int>(std::max<std::size_t>(n, 1))));
    std::size_t from = 0;
    for (std::size_t k = 1; k <= parts; ++k) {
        // Spreads the remainder without a special last part: 10 bytes in 3 pieces are cut at 3, 6
        // and 10.
        const std::size_t to = n * k / parts;
        if (k > 1) pause(delayMs, cx.stop);
        if (!send(s, line.data() + from, to - from, cx)) return false;
        from = to;
    }
    return true;
}

// Sends the records of a download, each followed by its checksum byte.
bool streamDownload(platform::Stream& s, const DownloadPlan& p, SessionContext& cx)
{
    const std::size_t recordBytes = 2 * static_cast<std::size_t>(p.words) + 1;
    // Whole records only, in chunks of up to 64 KiB. A record of 120 words takes 241 bytes, so 271
    // of them fit in 65311 bytes; a record larger than the limit still goes out alone.
    const std::size_t perChunk = std::max<std::size_t>(1, 65536 / recordBytes);
    std::vector<std::uint16_t> words(static_cast<std::size_t>(p.words));
    std::vector<char> chunk;
    chunk.reserve(perChunk * recordBytes);
    long long sent = 0;
    for (long long r = 0; r < p.records;) {
        chunk.clear();
        // A pause falls between two chunks.
        if (r == p.pauseAfterRecords && p.pauseMs > 0) {
            logLine(cx, "download paused after " + std::to_string(r) + " records for " + std::to_string(p.pauseMs) + " ms");
            pause(p.pauseMs, cx.stop);
        }
        // Ends a chunk exactly at the pause position, so the test above meets it at the start of
        // the next one. With 271 records per chunk and a pause after 300, the chunks hold 271 and
        // 29 records before the pause. Once reached, the position no longer limits anything.
        const long long chunkEnd =
            p.pauseAfterRecords > r ? std::min<long long>(p.records, p.pauseAfterRecords) : p.records;
        for (std::size_t i = 0; i < perChunk && r < chunkEnd; ++i, ++r) {
            const double t = p.startMs + static_cast<double>(r) * p.periodMs;
            if (p.raw) p.recording->rawRecord(t, words.data());
            else p.recording->convertedRecord(t, words.data());
            unsigned sum = 0;
            for (std::uint16_t w : words) {
                const unsigned char lo = static_cast<unsigned char>(w & 0xFF), hi = static_cast<unsigned char>(w >> 8);
                chunk.push_back(static_cast<char>(lo));
                chunk.push_back(static_cast<char>(hi));
                sum += lo + hi;
            }
            // Spoils the checksum of this one record and leaves its data intact.
            if (r == p.badRecord) ++sum;
            chunk.push_back(static_cast<char>(sum & 0xFF));
        }
        std::size_t n = chunk.size();
        bool cut = false;
        if (p.closeAfterBytes >= 0 && sent + static_cast<long long>(n) >= p.closeAfterBytes) {
            // Never negative, because an earlier chunk that reached the limit would have ended the
            // loop. With a limit of 70000 and chunks of 65311 bytes, the second chunk is cut to
            // 4689. A negative limit turns the cut off.
            n = static_cast<std::size_t>(p.closeAfterBytes - sent);
            cut = true;
        }
        if (!send(s, chunk.data(), n, cx)) return false;
        sent += static_cast<long long>(n);
        if (cut) {
            logLine(cx, "download cut after " + std::to_string(sent) + " bytes, connection closed");
            s.close();
            return false;
        }
    }
    return true;
}

}  // namespace

// Blocks until the peer goes, stop is set or a response ends the session. Bytes left in `in`
// survive from one read to the next, so a message may arrive in any number of parts.
void serveSession(platform::Stream& s, SessionContext& cx)
{
    enum class Mode { Line, Comment, Cal, Loader } mode = Mode::Line;
    std::string in;
    char buf[65536];
    long long calLeft = 0;
    std::string calBytes;
    bool calRight = false;
    std::vector<std::string> units;
    auto lastInput = Clock::now();
    // A dropped link (a pulled cable) reads and sends nothing until the peer goes,
    // or until the time in dropUntil.
    bool dropped = false;
    std::optional<Clock::time_point> dropUntil;

    // Sends a response; false when the session is over.
    auto answer = [&](const Response& r) {
        if (r.delayMs > 0) pause(r.delayMs, cx.stop);
        if (r.close) {
            s.close();
            return false;
        }
        // Negative means no drop, 0 a drop without end, and a positive value a drop of that many
        // ms. The reply lines and any follow-up of this response are skipped.
        if (r.dropMs >= 0) {
            logLine(cx, "link dropped silently" + (r.dropMs > 0 ? " for " + std::to_string(r.dropMs) + " ms" : std::string()));
            dropped = true;
            if (r.dropMs > 0) dropUntil = Clock::now() + std::chrono::milliseconds(r.dropMs);
            // Commands that came in the same read as this one are lost with the link.
            in.clear();
            return true;
        }
        for (const auto& l : r.lines)
            if (!sendInPieces(s, l, r.pieces, r.pieceDelayMs, cx)) return false;
        // The mode changes only after the reply lines are out. Bytes already waiting in `in` are
        // then read under the new mode.
        switch (r.then) {
        case Response::Then::Download: return streamDownload(s, r.download, cx);
        case Response::Then::Comment: mode = Mode::Comment; break;
        case Response::Then::CalData:
            mode = Mode::Cal;
            calLeft = r.calBytes;
            calBytes.clear();
            calBytes.reserve(static_cast<std::size_t>(r.calBytes));
            calRight = r.calRight;
            break;
        case Response::Then::Loader:
            mode = Mode::Loader;
            units.clear();
            break;
        case Response::Then::Nothing: break;
        }
        return true;
    };

    auto finishCal = [&]() {
        // Set before answer, which may choose another mode. Reached with all bytes present or
        // after a stall with fewer, and the instrument judges what there is.
        mode = Mode::Line;
        const Response r = cx.instrument.calData(calRight, calBytes);
        logLine(cx, "calibration data: " + std::to_string(calBytes.size()) + " bytes, sum " +
                        std::to_string(frameChecksum(calBytes)) + " -> " + replyText(r));
        calBytes = std::string();
        return answer(r);
    };

    auto finishLoader = [&]() {
        mode = Mode::Line;
        // Text after the last line end is still part of the program and becomes a final unit,
        // without a newline.
        if (!in.empty()) {
            units.push_back(in);
            in.clear();
        }
        // Taken now because the vector is moved away before the count is logged.
        const std::size_t count = units.size();
        const Response r = cx.instrument.loaderFinished(std::move(units));
        units.clear();
        logLine(cx, "program upload: " + std::to_string(count) + " lines -> " + replyText(r));
        return answer(r);
    };

    // Works through what has arrived; false when the session is over.
    auto process = [&]() {
        // One read can hold several messages, and a command can change how the next bytes are
        // read, so the mode is tested afresh on each round. The loop returns when the current mode
        // needs more input.
        for (;;) {
            if (mode == Mode::Line) {
                const auto nl = in.find('\n');
                if (nl == std::string::npos) {
                    // No command is this long: drop the noise rather than let it pile up.
                    if (in.size() > MaxLineBytes) {
                        logLine(cx, "dropped " + std::to_string(in.size()) + " bytes without a line end");
                        in.clear();
                    }
                    return true;
                }
                std::string line = in.substr(0, nl);
                in.erase(0, nl + 1);
                while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
                // Also swallows the LF that comment mode leaves behind when a text ends in CR LF.
                if (line.empty()) continue;
                std::string name;
                const Response r = cx.instrument.command(line, name);
                const std::string shown = replyText(r);
                logLine(cx, '"' + printable(line) + "\" -> " + shown);
                // Recorded before the answer is sent, so a command whose reply fails or closes the
                // link is still logged.
                cx.instrument.logCommand({line, name, r.lines.empty() ? std::string() : r.lines.front()});
                if (!answer(r)) return false;
            } else if (mode == Mode::Comment) {
                const auto end = in.find_first_of("\r\n");
                if (end == std::string::npos) return true;
                const std::string text = in.substr(0, end);
                mode = Mode::Line;
                // A PC that gave up on the comment sends its next command instead.
                const auto asCommand = parseCommand(text);
                // Leaves the text in the buffer, where the next round reads it as a command. A
                // valid checksum and a full CR LF are both required, so ordinary comment text is
                // not mistaken for one.
                if (asCommand && asCommand->checksumOk && in.compare(end, 2, "\r\n") == 0) continue;
                in.erase(0, end + 1);
                const Response r = cx.instrument.commentText(text);
                logLine(cx, "comment text \"" + printable(text) + "\" -> " + replyText(r));
                if (!answer(r)) return false;
            } else if (mode == Mode::Cal) {
                // Takes no more than the announced size. With 100 bytes still due and 130 in the
                // buffer, the last 30 stay and are read as commands.
                const std::size_t take = static_cast<std::size_t>(std::min<long long>(calLeft, static_cast<long long>(in.size())));
                calBytes.append(in, 0, take);
                in.erase(0, take);
                calLeft -= static_cast<long long>(take);
                if (calLeft > 0) return true;
                if (!finishCal()) return false;
            } else {  // Loader: program lines, unframed, until the PC falls silent
                // Collects complete lines with their newline. The main loop decides when the
                // upload is over, from loaderIdleMs of silence.
                for (auto nl = in.find('\n'); nl != std::string::npos; nl = in.find('\n')) {
                    units.push_back(in.substr(0, nl + 1));
                    in.erase(0, nl + 1);
                }
                return true;
            }
        }
    };

    // What the instrument says of its own accord goes out between commands.
    auto sendUnprompted = [&]() {
        for (const auto& l : cx.instrument.unprompted()) {
            logLine(cx, "unprompted \"" + printable(l) + '"');
            if (!send(s, l.data(), l.size(), cx)) return false;
        }
        return true;
    };

    while (!cx.stop.load() && !s.closed()) {
        // The short timeout lets stop, unprompted messages and the silence limits be checked even
        // when nothing arrives.
        const long n = s.readSome(buf, sizeof buf, PollMs);
        if (n < 0) break;
        // lastInput is left alone here and during a drop, so lost bytes do not count as input and
        // the silence keeps growing.
        if (cx.instrument.cablePulled()) continue;  // whatever came is lost on the way
        if (dropped) {
            // Checked after the read, so bytes that came in with this last read are still
            // discarded. Without a dropUntil the drop lasts as long as the session.
            if (dropUntil && Clock::now() >= *dropUntil) {
                logLine(cx, "link back");
                dropped = false;
                dropUntil.reset();
            }
            continue;  // whatever came is lost on the way
        }
        // Held back in the other modes, so a message of the instrument's own cannot fall into the
        // middle of an upload or a comment.
        if (mode == Mode::Line && !sendUnprompted()) break;
        if (n == 0) {
            if (cx.idle) cx.idle();
            const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput).count();
            if (mode == Mode::Loader && quiet >= cx.instrument.loaderIdleMs()) {
                if (!finishLoader()) break;
            } else if (mode == Mode::Cal && quiet >= CalStallMs) {
                if (!finishCal()) break;
            } else if (mode == Mode::Comment && quiet >= CommentWaitMs) {
                logLine(cx, "no comment text came; back to commands");
                mode = Mode::Line;
            }
            continue;
        }
        in.append(buf, static_cast<std::size_t>(n));
        // Set before processing, so the time spent on a delayed reply already counts towards the
        // silence limits.
        lastInput = Clock::now();
        if (!process()) break;
    }
}

}  // namespace torvan::sim
