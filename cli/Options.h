// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Options more than one command takes, spelled and explained the same way in
// each command's help.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "files/ExportTime.h"

namespace torvan::cli {

// "--timestamp YYYY-MM-DD HH:MM:SS": the moment the files are stamped with
// instead of the clock's, so that a run can be repeated byte for byte.
void addTimestampOption(CLI::App* sub, std::optional<LocalTime>& moment, const char* what);
// The moment to stamp: the one given, else now.
LocalTime stampMoment(const std::optional<LocalTime>& moment);
// Parses "YYYY-MM-DD HH:MM:SS"; nullopt when it is not a valid date and time.
std::optional<LocalTime> parseTimestamp(const std::string& text);
// The test date of a download taken at `t`: MM-DD-YYYY.
std::string testDateText(const LocalTime& t);

// --filter and --relative of every export.
void addExportOptions(CLI::App* sub, int& filter, bool& relative);

// An option value of exactly one character (ISO test object and position).
const CLI::Validator& oneCharacter();

}  // namespace torvan::cli
