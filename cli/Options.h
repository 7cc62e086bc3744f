// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Options more than one command takes, spelled and explained the same way in
// each command's help.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "common/Operator.h"
#include "config/Config.h"
#include "files/ExportTime.h"
#include "files/FileSave.h"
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

// --filter, --relative and --absolute of every export: the Export page's filter
// and zeroing rings as the operator would set them.
struct ExportFlags {
    int filter = 0;
    bool filterGiven = false;
    bool relative = false;
    bool absolute = false;
};
void addExportOptions(CLI::App* sub, ExportFlags& flags);

// The Export page's choices for the data set in memory, as its set-up leaves the
// rings: zeroing from the flags, else the configuration's default, and open only
// with at least 100 samples from -10 ms on; data already zeroed stay relative and
// data already filtered keep their class. A flag asking for what the page keeps
// closed gives its reason ("Not Enough pre-T0 Data for Zeroing", "Data is Already
// Zeroed", "Data is already filtered") and nullopt, rather than a file that is not
// what was asked for.
std::optional<ExportChoice> exportChoice(Operator& op, const Config& config, const TestRecord& record,
                                         const ExportFlags& flags);

// An option value of exactly one character (ISO test object and position).
const CLI::Validator& oneCharacter();

// --out / OUT of an export: a name whose extension picks the format (CSV, DAT,
// MME, as the export driver reads it) in a folder that exists. Checked before
// anything is downloaded or read, so that a typing error costs nothing.
const CLI::Validator& exportFile();

// The ISO choices the window starts with after laying its screens out for a
// type: the first test object of "isotestobject.txt" in the configuration
// folder (the third for a Polar; 'D' without the file) and position '1' ('0'
// for a Polar).
char windowTestObject(DeviceType type, const std::filesystem::path& configFolder);
char windowPosition(DeviceType type);

// The Export page's export of the data set to `path` (made absolute, as a save
// dialog returns it) with exportChoice's choices: "Exporting Data" while the file
// is written, then "ERROR" / "Export Failed" when it could not be, as the page
// shows them. 0 or -1. On success the line "N samples x M channels written to
// FILE" on standard error names the file actually written (and a second line
// the raw data file, when one was owed).
int exportDataSet(Operator& op, const Config& config, TestRecord& record, const ExportFlags& flags,
                  const std::string& path, const LocalTime& moment);

}  // namespace torvan::cli
