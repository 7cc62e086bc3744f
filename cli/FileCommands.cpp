// SPDX-License-Identifier: GPL-3.0-or-later
// convert and reprocess: reading any data file back and exporting it again, and
// re-processing a raw data file, without the window; summary and report: the
// Plot page's test summary of a data file and its PDF report.
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "CliOperator.h"
#include "Commands.h"
#include "Options.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "report/ReportPdf.h"
#include "session/CalibrationFolder.h"
#include "session/DataSetSummary.h"
#include "session/LedCodes.h"
#include "SummaryOutput.h"

namespace torvan::cli {

namespace {

struct FileOptions {
    std::string in;
    std::string out;
    ExportFlags exportFlags;
    std::string direction = "left";
    std::string testObject;  // empty: the window's first choice
    std::string position;    // empty: the window's first choice
    std::optional<std::string> calDir;  // none: the configured folder
    bool rawOnly = false;  // reprocess takes raw data files only
    std::optional<LocalTime> timestamp;
};

// What one run needs, as main owns it in the window.
struct Run {
    CliOperator op{true};
    Config config;
    DataSet record;
    Workspace workspace;
};

// How to name a file the readers pass over: its extension in upper case.
std::string upperCaseAdvice(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return "in upper case";
    std::string renamed = path;
    for (std::size_t i = dot; i < renamed.size(); ++i)
        if (renamed[i] >= 'a' && renamed[i] <= 'z')
            renamed[i] = static_cast<char>(renamed[i] - 'a' + 'A');
    if (renamed == path || readerKindOf(renamed) == 0)
        return "in upper case";
    return "in upper case: rename it " + std::filesystem::path(renamed).filename().string();
}

std::string directionLabel(const std::string& direction)
{
    return direction == "right" ? "Right Side" : "Left Side";
}

// The LED table a re-processing would show: codes from the configuration for the
// file's type and the chosen direction, test object and position.
RawFileHooks headlessRawHooks(const Run& run, const FileOptions& o)
{
    RawFileHooks h;
    auto type = std::make_shared<DeviceType>(WorldSid);
    h.prepareConnectPage = [type](const DataSet& r) { *type = r.deviceType; };
    const std::string label = directionLabel(o.direction);
    // A raw data file is always a WorldSID's, never a Polar's.
    const char testObject = o.testObject.empty() ? windowTestObject(WorldSid) : o.testObject[0];
    const char position = o.position.empty() ? windowPosition(WorldSid) : o.position[0];
    const Config* config = &run.config;
    const bool right = o.direction == "right";
    h.ledCodeCell = [config, type, right, testObject, position](int led) {
        return session::ledCodeCell(*config, *type, right, testObject, position, led + 1);
    };
    h.directionLabel = [label] { return label; };
    h.calibrationFolder = session::calibrationFolder(run.config, o.calDir);
    return h;
}

// Reads IN as the Plot page's file selection does (a raw data file re-processed
// with the options' side, codes and calibration folder); `summarized`, when
// given, receives the summary of what was read. 0 or 1.
int readInput(Run& run, const FileOptions& o, const session::SummaryReceiver& summarized = {})
{
    if (o.rawOnly && readerKindOf(o.in) != 'R') {
        run.op.message("Error", "Not a raw data file: " + o.in + " (reprocess reads .RDF files)");
        return 1;
    }
    if (readerKindOf(o.in) == 0) {
        run.op.message("Error", "Not read: " + o.in + " (the program reads files named .CSV, .DAT, .MME or .RDF, " +
                                    upperCaseAdvice(o.in) + ")");
        return 1;
    }
    // What is there but not a file is refused by the reader, which says what it is.
    std::error_code ec;
    if (!std::filesystem::exists(o.in, ec)) {
        run.op.message("Error", "No such file: " + o.in);
        return 1;
    }
    FileReadHooks hooks;
    hooks.raw = headlessRawHooks(run, o);
    hooks.raw.workspace = &run.workspace;
    hooks = session::summarizingReadHooks(std::move(hooks), run.config, summarized);
    const int shown = run.op.messagesShown();
    if (ReadDataFile(run.record, o.in, run.config, run.op, hooks) != 0) {
        // A reader that refuses a file says why; one that could not open it does not.
        if (run.op.messagesShown() == shown)
            run.op.message("Error", "Not read: " + o.in + " (the file could not be read)");
        return 1;
    }
    return 0;
}

// Reads IN, then exports it to OUT as the Export page does. The format follows
// OUT's extension.
int readAndExport(Run& run, const FileOptions& o)
{
    if (readInput(run, o) != 0)
        return 1;
    if (exportDataSet(run.op, run.config, run.record, run.workspace, o.exportFlags, o.out, stampMoment(o.timestamp)) != 0)
        return 1;
    return 0;
}

CLI::App* addFileCommand(CLI::App& app, Context& context, const char* name, const char* help, const char* example,
                         const std::shared_ptr<FileOptions>& o)
{
    CLI::App* sub = app.add_subcommand(name, help);
    sub->footer(std::string("Example: ") + example);
    addExportOptions(sub, o->exportFlags);
    addTimestampOption(sub, o->timestamp, "the export");
    sub->callback([&context, o] {
        context.exitCode = runCommand<Run>(context, [&](Run& run) { return readAndExport(run, *o); });
    });
    return sub;
}

void addRawOptions(CLI::App* sub, FileOptions& o)
{
    sub->add_option("--direction", o.direction, "mounting side for the conversion (default left)")
        ->check(CLI::IsMember({"left", "right"}));
    sub->add_option("--test-object", o.testObject,
                    "ISO test object character of the codes (default: as the window starts, the first entry of "
                    "isotestobject.txt; lines shorter than 3 characters are not entries; a blank without any)")
        ->check(oneCharacter());
    sub->add_option("--position", o.position, "ISO position character of the codes (default 1)")
        ->check(oneCharacter());
    sub->add_option("--cal-dir", o.calDir, "folder of the calibration files (default: the configuration's Calibration File Location, else "
                    "the working directory)");
}

// The summary the session gives of the file read.
std::optional<session::DataSetSummary> readSummary(Run& run, const FileOptions& o)
{
    std::optional<session::DataSetSummary> summary;
    if (readInput(run, o, [&summary](session::DataSetSummary s) { summary = std::move(s); }) != 0)
        return std::nullopt;
    return summary;
}

// The Plot page's summary of IN, as text or JSON.
int summarizeFile(Run& run, const FileOptions& o, bool json)
{
    const std::optional<session::DataSetSummary> summary = readSummary(run, o);
    return summary ? printSummary(run.op, *summary, json) : 1;
}

// The window's Report… for IN: the one-page PDF at OUT.
int reportFile(Run& run, const FileOptions& o)
{
    const std::optional<session::DataSetSummary> summary = readSummary(run, o);
    if (!summary)
        return 1;
    if (!summary->available()) {
        run.op.message("Error", summary->whyNone());
        return 1;
    }
    // The report's fonts want a graphical application object; no window is shown.
    int argc = 1;
    char name[] = "torvan-cli";
    char platformFlag[] = "-platform";
    char offscreen[] = "offscreen";
    char* argv[] = {name, platformFlag, offscreen, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        argc = 3;
    QGuiApplication gui(argc, argv);
    std::string error;
    if (!writeReportPdf(*summary, o.out, error)) {
        run.op.message("Error", error);
        return 1;
    }
    std::fprintf(stderr, "report written to %s\n", o.out.c_str());
    return 0;
}

}  // namespace

void registerFileCommands(CLI::App& app, Context& context)
{
    auto convert = std::make_shared<FileOptions>();
    CLI::App* convertCmd = addFileCommand(
        app, context, "convert", "read a data file (CSV, DAT, MME, RDF) and export it as the program would",
        "torvan-cli convert T1.DAT T1.CSV --filter 60 --relative", convert);
    convertCmd->add_option("IN", convert->in, "file to read (.CSV, .DAT, .MME or .RDF)")->required();
    convertCmd->add_option("OUT", convert->out, "file to write; its extension (CSV, DAT, MME) picks the format")
        ->required()
        ->check(exportFile());
    addRawOptions(convertCmd, *convert);

    auto reprocess = std::make_shared<FileOptions>();
    reprocess->rawOnly = true;
    CLI::App* reprocessCmd = addFileCommand(
        app, context, "reprocess",
        "convert a raw data file again with the configuration's codes, a direction and a calibration folder",
        "torvan-cli reprocess T1.RDF --out T1.CSV --direction right --test-object D --position 0 --cal-dir cal",
        reprocess);
    reprocessCmd->add_option("IN", reprocess->in, "raw data file (.RDF)")->required();
    reprocessCmd->add_option("--out", reprocess->out, "file to write; its extension (CSV, DAT, MME) picks the format")
        ->required()
        ->check(exportFile());
    addRawOptions(reprocessCmd, *reprocess);

    auto summary = std::make_shared<FileOptions>();
    auto json = std::make_shared<bool>(false);
    CLI::App* summaryCmd = app.add_subcommand(
        "summary", "read a data file (CSV, DAT, MME, RDF) and print its test summary: peak deflections, VC, rates, "
                   "data quality, rated by the configured limits");
    summaryCmd->footer("Example: torvan-cli summary T1.MME --json");
    summaryCmd->add_option("FILE", summary->in, "file to read (.CSV, .DAT, .MME or .RDF)")->required();
    summaryCmd->add_flag("--json", *json, "one JSON object instead of the table");
    addRawOptions(summaryCmd, *summary);
    summaryCmd->callback([&context, summary, json] {
        context.exitCode = runCommand<Run>(context, [&](Run& run) { return summarizeFile(run, *summary, *json); });
    });

    auto report = std::make_shared<FileOptions>();
    CLI::App* reportCmd = app.add_subcommand(
        "report", "read a data file (CSV, DAT, MME, RDF) and write its one-page PDF test report");
    reportCmd->footer("Example: torvan-cli report T1.MME T1-report.pdf");
    reportCmd->add_option("FILE", report->in, "file to read (.CSV, .DAT, .MME or .RDF)")->required();
    reportCmd->add_option("OUT", report->out, "the report to write (.pdf)")->required()->check(pdfFile());
    addRawOptions(reportCmd, *report);
    reportCmd->callback([&context, report] {
        context.exitCode = runCommand<Run>(context, [&](Run& run) { return reportFile(run, *report); });
    });
}

}  // namespace torvan::cli
