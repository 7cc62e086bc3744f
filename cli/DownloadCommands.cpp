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
#include "device/Device.h"
#include "device/Service.h"
#include "files/FileSave.h"
#include "files/ReadRawFile.h"
#include "processing/GetTorvanData.h"
#include "ui/LedIsoCode.h"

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
    std::string calDir;
    std::optional<LocalTime> timestamp;
};

int connect(Run& run, const DownloadOptions& o) { return connectLink(run, o.address, o.serial); }

// The LED table's code cells for the type, side, test object and position.
std::vector<std::string> codeCells(const Run& run, DeviceType type, bool right, const DownloadOptions& o)
{
    std::vector<std::string> cells;
    const InstrumentProfile& profile = profileOf(type);
    const int leds = profile.ledCount;
    const char testObject = o.testObject.empty() ? windowTestObject(type, run.configFolder) : o.testObject[0];
    const char position = o.position.empty() ? windowPosition(type) : o.position[0];
    for (int led = 1; led <= leds; ++led) {
        const LedDesignation d = profile.designation(led);
        ui::LedCodeFields f;
        f.type = type;
        f.led = led;
        f.testObject = testObject;
        f.position = position;
        f.ribText = d.rib;
        f.positionText = d.position;
        f.rightSide = right;
        cells.push_back(ui::composeLedIsoCode(f, run.config));
    }
    return cells;
}

int runDownload(Run& run, const DownloadOptions& o)
{
    const int status = connect(run, o);
    if (status < 0)
        return 1;
    if (status != 0 && status != 3) {
        std::fprintf(stderr, "download: the Torvan is not idle (status %d: %s); nothing was sent\n", status,
                     std::string(statusBoxText(status)).c_str());
        Disconnect(run.app);
        return 1;
    }
    if (GetTNinfo(run.app, run.op, run.info, run.record) != 0 &&
        GetTNinfo(run.app, run.op, run.info, run.record) != 0) {
        Disconnect(run.app);
        run.op.message("Error", "Could not get info from Torvan -- Disconnecting");
        return 1;
    }
    // A link lost during the read has been reported.
    if (!run.app.instrumentSession)
        return 1;
    const DeviceType type = deviceTypeFromTypeText(run.info.typeText);
    run.record.applyTypeGeometry(type);

    DownloadInputs in;
    const bool sides = profileOf(type).sides;
    bool right = sides && o.direction == "right";
    // The window asks a raw WorldSID which side it is mounted on and sets its
    // ring and codes from the answer; every other instrument starts on the left.
    if (o.direction.empty() && profileOf(type).rawWords && run.info.serialValue > 100) {
        bool left = true;
        if (Direction(run.app, run.op, left) == 0)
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
    in.connectSerialValue = run.info.serialValue;
    in.useMmeIrtChannelNames = run.config.useMmeIrtChannelNames != 0;
    in.calibrationFolder = o.calDir;
    const LocalTime moment = stampMoment(o.timestamp);
    if (o.timestamp)
        in.testDate = testDateText(moment);
    const int got = GetTorvanData(run.app, run.op, run.record, run.conversion, in);
    Disconnect(run.app);
    if (got != 0)
        return 1;

    if (exportDataSet(run.op, run.config, run.record, o.exportFlags, o.out, moment) != 0)
        return 1;
    return 0;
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
    group->add_option("--address", o->address, "IPv4 address of the Torvan (TCP port 3000)");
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
                    "ISO test object character of the codes (default: the first entry of isotestobject.txt, "
                    "the third for a Polar, as the window starts)")
        ->check(oneCharacter());
    sub->add_option("--position", o->position, "ISO position character of the codes (default 1, 0 for a Polar)")
        ->check(oneCharacter());
    sub->add_option("--cal-dir", o->calDir,
                    "folder of the calibration files of a raw download (default: the working directory)");
    addTimestampOption(sub, o->timestamp, "the test date and the export");
    sub->callback([&context, o] {
        context.exitCode = runCommand<Run>(context, [&](Run& run) { return runDownload(run, *o); });
    });
}

}  // namespace torvan::cli
