// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Framing on the instrument's side: reading the PC's command lines and
// building reply lines. Kept apart from the program's own parser on purpose, so
// that the two sides check each other.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvan::sim {

// A command line as the PC sends it: NAME, '#' ARG ... '#', checksum.
struct Command {
    std::string name;
    std::vector<std::string> args;
    bool checksumOk = false;
};

// Splits a received line (line end already removed). nullopt when it is not a
// frame at all (no '#', bad name characters, checksum text not a number).
std::optional<Command> parseCommand(std::string_view line);

// Integer value of an argument, nullopt unless it is a plain decimal number.
std::optional<long long> argInt(const Command& c, std::size_t index);

// Readable form of bytes for the log: control bytes as \r, \n, \xNN.
std::string printable(std::string_view bytes, std::size_t maxChars = 160);

}  // namespace torvan::sim
