// SPDX-License-Identifier: GPL-3.0-or-later
#include "Frame.h"

#include "Simulator.h"

#include <charconv>

namespace torvan::sim {

// Going through unsigned char makes bytes above 127 add 128 to 255 instead of a negative amount.
// "S#" gives 83 + 35 = 118.
int frameChecksum(const std::string& bytes)
{
    unsigned sum = 0;
    for (unsigned char c : bytes) sum += c;
    return static_cast<int>(sum % 256);
}

// The sum includes the '#' after the last field: name S with field 0 gives S#0#201. Fields aren't
// escaped, so a '#' inside one would split it.
std::string frameLine(const std::string& name, const std::vector<std::string>& fields)
{
    std::string line = name + '#';
    for (const auto& f : fields) {
        line += f;
        line += '#';
    }
    line += std::to_string(frameChecksum(line));
    line += "\r\n";
    return line;
}

namespace {
bool nameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }
}  // namespace

std::optional<Command> parseCommand(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    const auto lastHash = line.rfind('#');
    if (lastHash == std::string_view::npos || lastHash == 0) return std::nullopt;
    const auto firstHash = line.find('#');
    Command c;
    c.name = std::string(line.substr(0, firstHash));
    for (char ch : c.name)
        if (!nameChar(ch)) return std::nullopt;
    // Arguments sit between the first and the last '#'.
    std::size_t pos = firstHash + 1;
    // For ARM#0#400# and a sum this yields "0" and "400". With a single '#' the start already lies
    // past it, so there are no arguments.
    while (pos <= lastHash && pos < line.size()) {
        const auto next = line.find('#', pos);
        if (next == std::string_view::npos || next > lastHash) break;
        c.args.emplace_back(line.substr(pos, next - pos));
        pos = next + 1;
    }
    const std::string_view sumText = line.substr(lastHash + 1);
    int sent = -1;
    const auto [ptr, ec] = std::from_chars(sumText.data(), sumText.data() + sumText.size(), sent);
    if (sumText.empty() || ec != std::errc() || ptr != sumText.data() + sumText.size()) return std::nullopt;
    // A wrong sum still returns the command, so the caller can name it in its answer; text that is
    // no number was refused above.
    c.checksumOk = sent == frameChecksum(std::string(line.substr(0, lastHash + 1)));
    return c;
}

// The whole text must be used up, so "12x", "+5" and a value too large for long long all give
// nullopt.
std::optional<long long> argInt(const Command& c, std::size_t index)
{
    if (index >= c.args.size()) return std::nullopt;
    const std::string& s = c.args[index];
    long long v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string printable(std::string_view bytes, std::size_t maxChars)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // The limit is tested before a byte is added, so an escape may overshoot it by three
        // characters before the dots.
        if (out.size() >= maxChars) {
            out += "...";
            break;
        }
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 32 || c >= 127) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else out += static_cast<char>(c);
    }
    return out;
}

}  // namespace torvan::sim
