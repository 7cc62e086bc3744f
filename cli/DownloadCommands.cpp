// SPDX-License-Identifier: GPL-3.0-or-later
// download: the Connect page's download and the Export page's export in one run,
// without the window.
#include <QtCore/QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliOperator.h"
#include "Run.h"
#include "Commands.h"
#include "Options.h"
#include "SummaryOutput.h"
#include "device/Device.h"
#include "device/Service.h"
#include "files/FileSave.h"
#include "files/ReadRawFile.h"
#include "session/CalibrationFolder.h"
#include "session/DataSetSummary.h"
#include "session/Download.h"
#include "session/LedCodes.h"

namespace torvan::cli {

namespace {

struct DownloadOptions {
    std::string address;
    std::string serial;
    int startMs = 0;
    int stopMs = 0;
    std::string out;
    ExportFlags exportFlags;
    std::string direction;   // "left", "right"; empty: as the window sets the side up
    std::string testObject;  // empty: the window's first choice for the type
    std::string position;    // empty: the window's first choice for the type
    std::optional<std::string> calDir;  // none: the configured folder
    std::optional<LocalTime> timestamp;
    bool summary = false;  // the test summary on standard output after the export
    bool json = false;
};

int connect(Run& run, const DownloadOptions& o) { return connectLink(run, o.address, o.serial); }

// The LED table's code cells for the type, side, test object and position.
std::vector<std::string> codeCells(const Run& run, DeviceType type, bool right, const DownloadOptions& o)
{
    const char testObject = o.testObject.empty() ? windowTestObject(type) : o.testObject[0];
    const char position = o.position.empty() ? windowPosition(type) : o.position[0];
    return session::ledCodeCells(run.config, type, right, testObject, position);
}

int runDownload(Run& run, const DownloadOptions& o)
{
    const int status = connect(run, o);
    if (status < 0)
        return 1;
    if (!session::idle(status)) {
        std::fprintf(stderr, "download: the Torvan is not idle (status %d: %s); nothing was sent\n", status,
                     std::string(statusBoxText(status)).c_str());
        Disconnect(run.app);
        return 1;
    }
    if (!readIdentity(run))
        return 1;
    const DeviceType type = run.info.deviceType;

    session::DownloadInputs in;
    const bool sides = profileOf(type).sides;
    bool right = sides && o.direction == "right";
    // The window asks a raw WorldSID which side it is mounted on and sets its
    // ring and codes from the answer; every other instrument starts on the left.
    // Unanswered, the side is not assumed: the calibration file and the codes of
    // the other side would make a file of wrong positions.
    if (o.direction.empty() && profileOf(type).rawWords && run.info.serialValue > 100) {
        bool left = true;
        if (Direction(run.app, run.op, left) != 0) {
            Disconnect(run.app);
            run.op.fail(linktext::BadReplyTitle, DirectionErrorText);
            return 1;
        }
        right = !left;
    }
    in.directionValue = !sides ? "CX" : right ? "RI" : "LE";
    in.directionLabel = !sides ? "CENTER in X Dir" : right ? "Right Side" : "Left Side";
    in.serialNumber = run.info.serialNumber;
    in.testComment = run.info.testComment;
    in.startTimeMs = o.startMs;
    in.stopTimeMs = o.stopMs;
    in.dataStartText = run.info.dataStartMs;
    in.dataStopText = run.info.dataStopMs;
    in.ledCodeCells = codeCells(run, type, right, o);
    in.deviceType = type;
    in.calDate = run.info.calDate;
    in.triggerMode = run.info.triggerMode;
    in.connectSerialValue = run.info.serialValue;
    in.useMmeIrtChannelNames = run.config.useMmeIrtChannelNames != 0;
    in.calibrationFolder = session::calibrationFolder(run.config, o.calDir);
    const LocalTime moment = stampMoment(o.timestamp);
    if (o.timestamp)
        in.testDate = testDateText(moment);
    // The summary is of the data set as downloaded, as the window shows it.
    std::optional<session::DataSetSummary> summary;
    session::SummaryReceiver keep;
    if (o.summary)
        keep = [&summary](session::DataSetSummary s) { summary = std::move(s); };
    const int got =
        session::downloadDataSet(run.app, run.op, run.record, run.conversion, in, run.workspace, run.config, keep);
    Disconnect(run.app);
    if (got != 0)
        return 1;

    if (exportDataSet(run.op, run.config, run.record, run.workspace, o.exportFlags, o.out, moment) != 0)
        return 1;
    return summary ? printSummary(run.op, *summary, o.json) : 0;
}

}  // namespace

void registerDownloadCommand(CLI::App& app, Context& context)
{
    auto o = std::make_shared<DownloadOptions>();
    CLI::App* sub = app.add_subcommand(
        "download", "download a time window, convert it as the program does and export it to FILE");
    sub->footer("Example: torvan-cli download --address 192.168.1.50 --start -10 --stop 400 --out T1.CSV "
                "--filter 600 --direction left");
    auto* group = sub->add_option_group("link", "how to reach the Torvan (one of)");
    group->add_option("--address", o->address, "IPv4 address of the Torvan (TCP port 3000)")->transform(ipv4Address());
    group->add_option("--serial", o->serial, "serial device of the Torvan, e.g. /dev/ttyUSB0 or COM3");
    group->require_option(1);
    sub->add_option("--start", o->startMs, "start of the window in ms relative to the trigger")->required();
    sub->add_option("--stop", o->stopMs, "end of the window in ms relative to the trigger")->required();
    sub->add_option("--out", o->out, "file to write; its extension (CSV, DAT, MME) picks the format")
        ->required()
        ->check(exportFile());
    addExportOptions(sub, o->exportFlags);
    sub->add_option("--direction", o->direction,
                    "mounting side of a Polar, SID-IIs or WorldSID (default: the side a WorldSID above serial 100 "
                    "reports, else left)")
        ->check(CLI::IsMember({"left", "right"}));
    sub->add_option("--test-object", o->testObject,
                    "ISO test object character of the codes (default: as the window starts, the first entry of "
                    "isotestobject.txt, the third for a Polar when the list has one; lines shorter than 3 characters "
                    "are not entries; a blank without any)")
        ->check(oneCharacter());
    sub->add_option("--position", o->position, "ISO position character of the codes (default 1, 0 for a Polar)")
        ->check(oneCharacter());
    sub->add_option("--cal-dir", o->calDir,
                    "folder of the calibration files of a raw download (default: the configuration's Calibration File "
                    "Location, else the working directory)");
    addTimestampOption(sub, o->timestamp, "the test date and the export");
    sub->add_flag("--summary", o->summary,
                  "print the test summary (peak deflections, VC, rates, data quality) once the file is written");
    sub->add_flag("--json", o->json, "the summary as one JSON object")->needs("--summary");
    sub->callback([&context, o] {
        context.exitCode = runCommand<Run>(context, [&](Run& run) { return runDownload(run, *o); });
    });
}

}  // namespace torvan::cli
