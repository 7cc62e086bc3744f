// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli convert and reprocess: the same files as the window's path writes for
// the same data set, the program's messages on standard error, and exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ReadTestSupport.h"
#include "session/LedCodes.h"
#include "config/ReadINIfile.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "files/RawFile.h"
#include "sim/cal/CalibrationGenerator.h"
#include "sim/cal/ForwardModel.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::readBytes;
using torvan::testing::TempDir;

namespace {

// Runs the command-line program as a child process and checks its output files, error text and
// exit codes. Each test builds its input in a temporary folder: a simulated raw recording and,
// where the conversion needs it, a matching calibration file. The results are then compared with
// the library's own export, read back through the CSV reader, or searched for an expected message.
struct Result {
    int exitCode;
    std::string err;
};

Result cli(const TempDir& dir, const std::string& args)
{
    // Each run overwrites this file, so the returned text belongs to the latest command alone.
    const std::string errFile = dir.file("stderr.txt");
    const std::string command = std::string("\"") + TORVAN_CLI + "\" --config \"" + TORVAN_INI_TEMPLATE + "\" " + args +
                                " 2> \"" + errFile + "\"";
    const int status = std::system(command.c_str());
    int code = status;
#ifndef _WIN32
    // On POSIX, std::system returns a wait status, not the exit code, so it must be unpacked; a
    // child ended by a signal gives -1, which no expected code equals.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return {code, readBytes(errFile)};
}

std::string q(const std::string& path) { return "\"" + path + "\""; }

Config templateConfig()
{
    Config config;
    FakeOperator op;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns a Config.
    EXPECT_EQ(ReadINIfileAt(config, op, TORVAN_INI_TEMPLATE), 0);
    return config;
}

// A raw WorldSID download of 300 samples written as a raw data file.
void writeRawFile(const std::string& path)
{
    DataSet r;
    r.applyTypeGeometry(WorldSid);
    // The model variant, like the serial number below, must agree with the calibration file the
    // tests write (\"Right Side\", 123), or the words would be converted with the wrong
    // calibration.
    const sim::ForwardModel model(WorldSid, sim::variantForDirection("Right Side"));
    r.reserveRawWords(300 * 120);
    // Each sample fills 120 consecutive words, sample i starting at word i * 120. Times run from
    // -10.0 ms in steps of 0.1 ms, so the last sample is at 19.9 ms.
    for (int i = 0; i < 300; ++i)
        model.frame(sim::ForwardModel::crashPulse(WorldSid, -10.0 + 0.1 * i), {300, 300, 300, 300, 300, 300},
                    r.rawWords.data() + i * 120);
    r.sampleCount = 300;
    r.startTimeMs = -10.0f;
    r.serialNumber = "123";
    r.testComment = "sled 7";
    r.testDate = "12-25-2018";
    r.filePath = path;
    // The path given ends in .CSV, yet the tests then read T1.RDF: the raw writer puts its own
    // extension in place. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(FileSave_Raw(r, r.filePath, "01-02-2025", "07:08:09"), 0);
}

}  // namespace

TEST(CliFiles, ReprocessWritesWhatTheWindowsPathWrites)
{
    TempDir dir;
    ASSERT_FALSE(sim::writeCalibrationFile(dir.path().string(), WorldSid, "123", "01-02-2025", "Right Side").empty());
    writeRawFile(dir.file("T1.CSV"));
    const Result r = cli(dir, "reprocess " + q(dir.file("T1.RDF")) + " --out " + q(dir.file("OUT.CSV")) +
                                  " --direction right --test-object H --position 3 --cal-dir " + q(dir.path().string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The same through the core, with the LED table the configuration gives.
    const Config config = templateConfig();
    DataSet record;
    FileReadHooks hooks;
    // The reader counts LEDs from 0 and ledCodeCell from 1, hence led + 1. 'H' and '3' must equal
    // the --test-object and --position values above, or the column codes differ.
    hooks.raw.ledCodeCell = [&](int led) { return session::ledCodeCell(config, WorldSid, true, 'H', '3', led + 1); };
    hooks.raw.directionLabel = [] { return std::string("Right Side"); };
    hooks.raw.calibrationFolder = dir.path().string();
    FakeOperator op;
    ASSERT_EQ(ReadDataFile(record, dir.file("T1.RDF"), config, op, hooks), 0);
    // The two exports happen at different moments, so the byte comparison relies on the CSV not
    // carrying the time of export.
    ASSERT_EQ(FileSaveTo(op, config, record, {}, dir.file("CORE.CSV"), localTimeNow()), 0);
    const std::string cliBytes = readBytes(dir.file("OUT.CSV"));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files.
    EXPECT_TRUE(cliBytes == readBytes(dir.file("CORE.CSV")));
    EXPECT_NE(cliBytes.find("Torvan Type: WorldSID w/IRT w/Length Change"), std::string::npos);
    EXPECT_NE(cliBytes.find("Time(ms),H3SHRIRI0RWSDSX0,"), std::string::npos);
}

TEST(CliFiles, ConvertReadsAnyKindAndExportsByTheOutputExtension)
{
    TempDir dir;
    ASSERT_FALSE(sim::writeCalibrationFile(dir.path().string(), WorldSid, "123", "01-02-2025", "Right Side").empty());
    writeRawFile(dir.file("T1.CSV"));
    ASSERT_EQ(cli(dir, "reprocess " + q(dir.file("T1.RDF")) + " --out " + q(dir.file("A.DAT")) + " --direction right --cal-dir " +
                           q(dir.path().string()))
                  .exitCode,
              0);
    // The input is the DIAdem export made above, so the data passes through two formats before it
    // is read back: raw to DAT, then DAT to CSV with filtering and zeroing.
    const Result r = cli(dir, "convert " + q(dir.file("A.DAT")) + " " + q(dir.file("B.CSV")) + " --filter 60 --relative");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    DataSet back;
    back.filePath = dir.file("B.CSV");
    FakeOperator op;
    ASSERT_EQ(ReadCSVFile(back, templateConfig(), op), 0);
    // 91 columns are the time, 54 LED coordinates, 6 ambient, 12 derived rib and 18 length-change
    // channels; none may be lost on the way through the DAT file.
    EXPECT_EQ(back.columnCount, 91);
    EXPECT_EQ(back.sampleCount, 300);
    EXPECT_EQ(back.isRelative, 1);
    EXPECT_EQ(back.filterCode, 'D');
    EXPECT_EQ(back.directionLabel, "Right Side");
}

TEST(CliFiles, FailuresGiveTheProgramsMessageAndExitOne)
{
    TempDir dir;
    writeRawFile(dir.file("T1.CSV"));
    torvan::testing::writeBytes(dir.file("t2.csv"), "Torvan Type: Polar\r");
    struct Case {
        std::string args;
        std::string message;
    };
    // The first case fails because no calibration file was written to this folder. The third names
    // a file that does not exist, and the expected message is about its kind.
    const Case cases[] = {
        {"reprocess " + q(dir.file("T1.RDF")) + " --out " + q(dir.file("X.CSV")) + " --cal-dir " + q(dir.path().string()),
         "Calibration File Error: Could not find calibration file, Re-processing aborted"},
        {"convert " + q(dir.file("t2.csv")) + " " + q(dir.file("X.CSV")), "(the program reads files named"},
        {"reprocess " + q(dir.file("NOPE.CSV")) + " --out " + q(dir.file("X.CSV")), "Not a raw data file"},
    };
    for (const auto& c : cases) {
        const Result r = cli(dir, c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A failed command must leave no output file behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(dir.file("X.CSV")));
    }
    // A filter class that is not offered is a usage error and exits with 2, apart from the 1 of a
    // failed conversion.
    EXPECT_EQ(cli(dir, "convert " + q(dir.file("T1.RDF")) + " X.CSV --filter 55").exitCode, 2);
}
