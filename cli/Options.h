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
#include "processing/DataSet.h"
#include "processing/Workspace.h"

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

// The Export page's choices for the data set in memory (session/ExportRules.h):
// the flags where its locks leave a ring open, else the page's defaults. A flag
// asking for what the page keeps closed gives its reason ("Not Enough pre-T0 Data
// for Zeroing", "Data is Already Zeroed", "Data is already filtered") and nullopt,
// rather than a file that is not what was asked for.
std::optional<ExportChoice> exportChoice(Operator& op, const Config& config, const DataSet& record,
                                         const ExportFlags& flags);

// An option value of exactly one character (ISO test object and position).
const CLI::Validator& oneCharacter();

// An IPv4 address as the program reads every address (common/Ipv4.h); the value
// is made its decimal text ("127.0.22.010" becomes 127.0.22.10).
const CLI::Validator& ipv4Address();

// --out / OUT of an export: a name whose extension picks the format (CSV, DAT,
// MME, as the export driver reads it) in a folder that exists. Checked before
// anything is downloaded or read, so that a typing error costs nothing.
const CLI::Validator& exportFile();
// OUT of a report: a .pdf name in a folder that exists.
const CLI::Validator& pdfFile();

// The ISO choices the window starts with after laying its screens out for a
// type (session/TestObjects.h): the type's test object of "isotestobject.txt" in
// the working directory (the first; the third for a Polar, the first when the
// list is shorter; a blank without any) and position '1' ('0' for a Polar).
char windowTestObject(DeviceType type);
char windowPosition(DeviceType type);

// The Export page's export of the data set to `path` (made absolute, as a save
// dialog returns it) with exportChoice's choices: "Exporting Data" while the file
// is written, then "ERROR" / "Export Failed" (and the system's reason) when it
// could not be, as the page shows them. 0 or -1. On success the line "N
// samples x M channels written to FILE" on standard error names the file
// actually written (and a second line the raw data file, when one was owed).
int exportDataSet(Operator& op, const Config& config, DataSet& record, Workspace& workspace, const ExportFlags& flags,
                  const std::string& path, const LocalTime& moment);

}  // namespace torvan::cli
