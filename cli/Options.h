// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Options more than one command takes, spelled and explained the same way in
// each command's help.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "files/ExportTime.h"
#include "processing/TestRecord.h"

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

// --out / OUT of an export: a name whose extension picks the format (CSV, DAT,
// MME, as the export driver reads it) in a folder that exists. Checked before
// anything is downloaded or read, so that a typing error costs nothing.
const CLI::Validator& exportFile();

// The ISO choices the window starts with after laying its screens out for a
// type: the first test object of "isotestobject.txt" in the working directory
// (the third for a Polar; 'D' without the file) and position '1' ('0' for a
// Polar).
char windowTestObject(DeviceType type);
char windowPosition(DeviceType type);

}  // namespace torvan::cli
