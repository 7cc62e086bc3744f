// SPDX-License-Identifier: GPL-3.0-or-later
// convert and reprocess: reading any data file back and exporting it again, and
// re-processing a raw data file, without the window.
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

namespace torvan::cli {

namespace {

struct FileOptions {
    std::string in;
    std::string out;
    ExportFlags exportFlags;
    std::string direction = "left";
    std::string testObject;  // empty: the window's first choice
    std::string position;    // empty: the window's first choice
    std::string calDir;
    bool rawOnly = false;  // reprocess takes raw data files only
    std::optional<LocalTime> timestamp;
};

// What one run needs, as main owns it in the window.
struct Run {
    CliOperator op{true};
    Config config;
    std::filesystem::path configFolder;
    TestRecord record;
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
    h.prepareConnectPage = [type](const TestRecord& r) { *type = r.deviceType; };
    const std::string label = directionLabel(o.direction);
    // A raw data file is always a WorldSID's, never a Polar's.
    const char testObject = o.testObject.empty() ? windowTestObject(WorldSid, run.configFolder) : o.testObject[0];
    const char position = o.position.empty() ? windowPosition(WorldSid) : o.position[0];
    const Config* config = &run.config;
    h.ledCodeCell = [config, type, label, testObject, position](int led) {
        return composeWorldSidCodeCell(*config, *type, label, testObject, position, led);
    };
    h.directionLabel = [label] { return label; };
    h.calibrationFolder = o.calDir;
    return h;
}

// Reads IN as the Plot page's file selection does, then exports it to OUT as the
// Export page does. The format follows OUT's extension.
int readAndExport(Run& run, const FileOptions& o)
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
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.in, ec)) {
        run.op.message("Error", "Not read: " + o.in +
                                    (std::filesystem::exists(o.in, ec) ? " (not a file)" : " (no such file)"));
        return 1;
    }
    FileReadHooks hooks;
    hooks.raw = headlessRawHooks(run, o);
    const int shown = run.op.messagesShown();
    if (ReadDataFile(run.record, o.in, run.config, run.op, hooks) != 0) {
        // A reader that refuses a file says why; one that could not open it does not.
        if (run.op.messagesShown() == shown)
            run.op.message("Error", "Not read: " + o.in + " (the file could not be read)");
        return 1;
    }
    if (exportDataSet(run.op, run.config, run.record, o.exportFlags, o.out, stampMoment(o.timestamp)) != 0)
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
                    "ISO test object character of the codes (default: the first entry of isotestobject.txt, "
                    "as the window starts)")
        ->check(oneCharacter());
    sub->add_option("--position", o.position, "ISO position character of the codes (default 1)")
        ->check(oneCharacter());
    sub->add_option("--cal-dir", o.calDir, "folder of the calibration files (default: the working directory)");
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
}

}  // namespace torvan::cli
