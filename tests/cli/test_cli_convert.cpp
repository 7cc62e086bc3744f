// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli convert and reprocess on files that torvan-cli download wrote from
// the simulator: every conversion writes what reading the file and exporting it
// in the program writes, a CSV survives a trip through the other formats, and
// the raw data file of a download re-processes into the download's own CSV.

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "CliTestSupport.h"
#include "config/ReadINIfile.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"

using namespace torvan;
using namespace torvan::clitest;

namespace {

const char* const Moment = "2026-03-04 05:06:07";
const LocalTime MomentTime{2026, 3, 4, 5, 6, 7};

// A WorldSID above serial 100 holding a recording, and its calibration files.
sim::SimulatorOptions rawWorldSid(const std::string& address)
{
    sim::SimulatorOptions o;
    o.address = address;
    o.log = false;
    o.typeText = "WorldSID";
    o.serialNumber = "123";
    o.calDate = "01-15-2026";
    o.testComment = "sled 12 run 3";
    o.status = 3;
    o.erased = false;
    o.recordStartMs = -30;
    o.recordStopMs = 120;
    return o;
}

// In the work folder, or in its sub-folder `folder`.
void makeCalibrationFiles(const WorkFolder& dir, const std::string& folder = {})
{
    QStringList into;
    if (!folder.empty())
        into << "--dir" << QString::fromStdString(dir.sub(folder).string());
    for (const char* side : {"Left Side", "Right Side"}) {
        const CliResult r = runProgram(
            QString::fromLatin1(TORVAN_SIM),
            QStringList{"make-cal", "--serial", "123", "--cal-date", "01-15-2026", "--side", side} + into, dir.path());
        ASSERT_EQ(r.exitCode, 0) << r;
    }
}

CliResult download(const WorkFolder& dir, const std::string& address, const std::string& out,
                   const QStringList& extra = {})
{
    dir.sub(std::filesystem::path(out).parent_path().string());
    return cli(dir.path(), QStringList{"download", "--address", QString::fromStdString(address), "--start", "-20",
                                       "--stop", "80", "--timestamp", Moment, "--out", QString::fromStdString(out)} +
                               extra);
}

std::string mainFile(const std::string& folder, const std::string& extension)
{
    // An ISO MME export is a test folder named after the file.
    return extension == "MME" ? folder + "/T1/T1.MME" : folder + "/T1." + extension;
}

std::vector<std::string> crLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        std::size_t cr = bytes.find('\r', from);
        if (cr == std::string::npos)
            cr = bytes.size();
        lines.push_back(bytes.substr(from, cr - from));
        from = cr + 1;
    }
    return lines;
}

// Reading `in` and exporting it to `out` in this process, as the Plot page's
// file choice and the Export page do.
int readAndExport(const WorkFolder& dir, const std::string& in, const std::string& out,
                  const ExportChoice& choice = {})
{
    Config config;
    torvan::testing::FakeOperator op;
    if (ReadINIfileAt(config, op, dir.file("Torvan_6_0.ini")) != 0)
        return -1;
    DataSet record;
    if (ReadDataFile(record, dir.file(in), config, op, FileReadHooks{}) != 0)
        return -1;
    std::filesystem::create_directories(std::filesystem::path(dir.file(out)).parent_path());
    return FileSaveTo(op, config, record, choice, dir.file(out), MomentTime);
}

TEST(CliConvert, EveryConversionIsTheProgramsAndACsvSurvivesTheOtherFormats)
{
    WorkFolder dir;
    const std::string address = "127.0.5.60";
    sim::Simulator simulator(rawWorldSid(address));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    makeCalibrationFiles(dir);
    const char* const formats[] = {"CSV", "DAT", "MME"};
    for (const char* f : formats) {
        const CliResult r = download(dir, address, std::string("dl-") + f + "/T1." + f, {"--filter", "180"});
        ASSERT_EQ(r.exitCode, 0) << r;
    }
    const std::vector<std::string> original = crLines(readBytes(dir.file("dl-CSV/T1.CSV")));
    ASSERT_GT(original.size(), 1000u);

    for (const char* from : formats) {
        for (const char* to : formats) {
            if (std::string(from) == to)
                continue;
            SCOPED_TRACE(std::string(from) + " to " + to);
            const std::string pair = std::string(from) + "-" + to;
            const std::string in = mainFile(std::string("dl-") + from, from);
            dir.sub("cli-" + pair);
            const CliResult r = cli(dir.path(), {"convert", QString::fromStdString(in),
                                                 QString::fromStdString("cli-" + pair + "/T1." + to), "--timestamp",
                                                 Moment});
            ASSERT_EQ(r.exitCode, 0) << r;
            EXPECT_EQ(r.out, "");
            ASSERT_EQ(readAndExport(dir, in, "core-" + pair + "/T1." + to), 0);
            EXPECT_TRUE(sameTrees(dir.path() / ("cli-" + pair), dir.path() / ("core-" + pair)));

            if (std::string(from) != "CSV")
                continue;
            // And back to CSV: every sample row and the heading lines as they were. The
            // comment line keeps the blank the reader takes after "ATD:" (and the date
            // as the DIAdem header writes it).
            dir.sub("back-" + pair);
            const std::string back = "back-" + pair + "/T1.CSV";
            ASSERT_EQ(cli(dir.path(), {"convert", QString::fromStdString(mainFile("cli-" + pair, to)),
                                       QString::fromStdString(back)})
                          .exitCode,
                      0);
            const std::vector<std::string> again = crLines(readBytes(dir.file(back)));
            ASSERT_EQ(again.size(), original.size());
            for (std::size_t i = 0; i < original.size(); ++i) {
                if (i != 2) {
                    ASSERT_EQ(again[i], original[i]) << "line " << i + 1;
                }
            }
            EXPECT_EQ(again[2].rfind("ATD:  sled 12 run 3,,,,,,Test Date:03", 0), 0u) << again[2];
        }
    }
}

// The raw data file that a raw download leaves beside its export goes through
// the conversion again into the very CSV the download wrote, with the default
// codes and with chosen ones; only the comment keeps the two blanks the raw
// data file writes before its trigger mode.
TEST(CliConvert, ReprocessOfTheDownloadsRawFileGivesItsCsv)
{
    WorkFolder dir;
    const std::string address = "127.0.5.61";
    sim::Simulator simulator(rawWorldSid(address));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    makeCalibrationFiles(dir);
    const QStringList chosen{"--direction", "right", "--test-object", "P", "--position", "4"};
    for (const QStringList& codes : {QStringList{}, chosen}) {
        SCOPED_TRACE(codes.join(' ').toStdString());
        std::filesystem::remove_all(dir.path() / "dl");
        std::filesystem::remove_all(dir.path() / "re");
        CliResult r = download(dir, address, "dl/T1.CSV", codes);
        ASSERT_EQ(r.exitCode, 0) << r;
        ASSERT_TRUE(std::filesystem::exists(dir.path() / "dl" / "T1.RDF"));
        dir.sub("re");
        r = cli(dir.path(), QStringList{"reprocess", "dl/T1.RDF", "--out", "re/T1.CSV"} + codes);
        ASSERT_EQ(r.exitCode, 0) << r;
        EXPECT_EQ(r.out, "");
        std::string expected = readBytes(dir.path() / "dl" / "T1.CSV");
        const std::string comment = "ATD: sled 12 run 3,";
        const std::size_t at = expected.find(comment);
        ASSERT_NE(at, std::string::npos);
        expected.insert(at + comment.size() - 1, "  ");
        EXPECT_TRUE(readBytes(dir.path() / "re" / "T1.CSV") == expected);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "re" / "T1.RDF")) << "a re-processing owes no raw data file";
    }
    // A calibration folder without the instrument's file.
    dir.sub("empty");
    const CliResult r = cli(dir.path(), {"reprocess", "dl/T1.RDF", "--out", "re/T2.CSV", "--cal-dir", "empty"});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_EQ(r.err, "Calibration File Error: Could not find calibration file, Re-processing aborted\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "re" / "T2.CSV"));
}

// A raw download and the re-processing of its raw data file look for the
// calibration files where --cal-dir says, else in the configuration's
// "Calibration File Location", else in the working directory (which here has
// none). A folder without them writes nothing.
TEST(CliConvert, CalibrationFilesAreLookedForInTheConfiguredFolder)
{
    WorkFolder dir;
    const std::string address = "127.0.18.200";
    sim::Simulator simulator(rawWorldSid(address));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    makeCalibrationFiles(dir, "cal");
    dir.sub("empty");
    const std::string ini = readBytes(dir.file("Torvan_6_0.ini"));
    const std::string key = "Calibration File Location = .";
    ASSERT_NE(ini.find(key), std::string::npos);
    for (const auto& [name, line] : {std::pair{"configured.ini", "Calibration File Location = cal"},
                                     std::pair{"unset.ini", ""}}) {
        std::string text = ini;
        text.replace(text.find(key), key.size(), line);
        std::ofstream(dir.file(name), std::ios::binary) << text;
    }

    const struct {
        const char* config;
        QStringList calDir;
        bool converts;
    } cases[] = {{"configured.ini", {}, true},
                 {"configured.ini", {"--cal-dir", "empty"}, false},
                 {"unset.ini", {}, false},
                 {"unset.ini", {"--cal-dir", "cal"}, true}};
    // Each case downloads, then re-processes the first case's raw data file.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " " + c.calDir.join(' ').toStdString());
        const std::string dl = "dl" + std::to_string(++n), re = "re" + std::to_string(n);
        dir.sub(dl);
        dir.sub(re);
        const QStringList config{"--config", c.config};
        const QStringList runs[] = {
            config + QStringList{"download", "--address", QString::fromStdString(address), "--start", "-20", "--stop",
                                 "80", "--out", QString::fromStdString(dl + "/T1.CSV")} + c.calDir,
            config + QStringList{"reprocess", "dl1/T1.RDF", "--out", QString::fromStdString(re + "/T1.CSV")} + c.calDir};
        for (const QStringList& args : runs) {
            const CliResult r = cli(dir.path(), args);
            if (c.converts) {
                ASSERT_EQ(r.exitCode, 0) << r;
            } else {
                EXPECT_EQ(r.exitCode, 1) << r;
                EXPECT_EQ(r.err, "Calibration File Error: Could not find calibration file, Re-processing aborted\n");
            }
        }
        EXPECT_EQ(std::filesystem::exists(dir.path() / dl / "T1.RDF"), c.converts);
        EXPECT_EQ(std::filesystem::exists(dir.path() / re / "T1.CSV"), c.converts);
        if (!c.converts) {
            EXPECT_TRUE(std::filesystem::is_empty(dir.path() / dl) && std::filesystem::is_empty(dir.path() / re));
        }
    }
}

// The Export page fixes the zeroing and the filter rings where the data set
// leaves no choice: data already zeroed stay relative, data already filtered keep
// their class, data without 10 ms before the trigger stay absolute. The flags
// follow the open rings; a flag asking for a closed one writes nothing and says
// why. Without a flag the zeroing is the configuration's default.
TEST(CliConvert, TheExportPagesLockedChoicesHold)
{
    WorkFolder dir;
    const std::string address = "127.0.5.62";
    sim::SimulatorOptions o = rawWorldSid(address);
    o.serialNumber = "57";  // converts on board: no calibration file
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    ASSERT_EQ(download(dir, address, "dl/REL.CSV", {"--relative", "--filter", "180"}).exitCode, 0);
    ASSERT_EQ(download(dir, address, "dl/ABS.CSV").exitCode, 0);
    const std::vector<std::string> relative = crLines(readBytes(dir.file("dl/REL.CSV")));
    ASSERT_GT(relative.size(), 100u);
    ASSERT_NE(relative[0].find(",Data is Relative,,,,,,ISO Filter code=C - class 180,"), std::string::npos) << relative[0];

    // Read back and written again with the page's fixed rings: the same file.
    dir.sub("out");
    for (const QStringList& flags : {QStringList{}, QStringList{"--relative", "--filter", "180"}}) {
        SCOPED_TRACE(flags.join(' ').toStdString());
        const CliResult r = cli(dir.path(), QStringList{"convert", "dl/REL.CSV", "out/REL.CSV"} + flags);
        ASSERT_EQ(r.exitCode, 0) << r;
        const std::vector<std::string> again = crLines(readBytes(dir.file("out/REL.CSV")));
        ASSERT_EQ(again.size(), relative.size());
        for (std::size_t i = 0; i < relative.size(); ++i) {
            if (i != 2) {
                ASSERT_EQ(again[i], relative[i]) << "line " << i + 1;
            }
        }
    }

    struct Refusal {
        QStringList args;
        std::string message;
    };
    const std::string notEnough = "Export Problem: Not Enough pre-T0 Data for Zeroing: ";
    const Refusal refusals[] = {
        {{"convert", "dl/REL.CSV", "out/X.CSV", "--absolute"},
         "Export Problem: Data is Already Zeroed: they can only be exported relative\n"},
        {{"convert", "dl/REL.CSV", "out/X.CSV", "--filter", "60"},
         "Export Problem: Data is already filtered (class 180): they can only be exported with their own class\n"},
        {{"convert", "dl/REL.CSV", "out/X.CSV", "--filter", "0"},
         "Export Problem: Data is already filtered (class 180): they can only be exported with their own class\n"},
        {{"download", "--address", QString::fromStdString(address), "--start", "-5", "--stop", "80", "--out",
          "out/X.CSV", "--relative"},
         notEnough},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        std::filesystem::remove_all(dir.path() / "out");
        dir.sub("out");
        const CliResult r = cli(dir.path(), c.args);
        EXPECT_EQ(r.exitCode, 1) << r;
        if (c.message == notEnough)
            EXPECT_EQ(r.err.rfind(notEnough, 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.message);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out")) << "nothing is written";
    }
    // Without the flag, the window's download from -5 ms exports absolute values.
    std::filesystem::remove_all(dir.path() / "out");
    dir.sub("out");
    ASSERT_EQ(cli(dir.path(), {"download", "--address", QString::fromStdString(address), "--start", "-5", "--stop",
                               "80", "--out", "out/SHORT.CSV"})
                  .exitCode,
              0);
    EXPECT_NE(readBytes(dir.file("out/SHORT.CSV")).find("Data is Absolute"), std::string::npos);

    // "Default Relative_Absolute" = 1 zeroes without a flag; --absolute does not.
    std::string ini = readBytes(dir.file("Torvan_6_0.ini"));
    const std::string key = "Default Relative_Absolute = 0";
    ASSERT_NE(ini.find(key), std::string::npos);
    ini.replace(ini.find(key), key.size(), "Default Relative_Absolute = 1");
    {
        std::ofstream f(dir.file("relative.ini"), std::ios::binary);
        f << ini;
    }
    ExportChoice zeroing;
    zeroing.absRel = 1;
    ASSERT_EQ(readAndExport(dir, "dl/ABS.CSV", "core-rel/ABS.CSV", zeroing), 0);
    ASSERT_EQ(readAndExport(dir, "dl/ABS.CSV", "core-abs/ABS.CSV"), 0);
    dir.sub("cli-rel");
    dir.sub("cli-abs");
    const QStringList config{"--config", "relative.ini"};
    ASSERT_EQ(cli(dir.path(), config + QStringList{"convert", "dl/ABS.CSV", "cli-rel/ABS.CSV", "--timestamp", Moment})
                  .exitCode,
              0);
    ASSERT_EQ(cli(dir.path(), config + QStringList{"convert", "dl/ABS.CSV", "cli-abs/ABS.CSV", "--absolute",
                                                   "--timestamp", Moment})
                  .exitCode,
              0);
    EXPECT_TRUE(sameTrees(dir.path() / "cli-rel", dir.path() / "core-rel"));
    EXPECT_TRUE(sameTrees(dir.path() / "cli-abs", dir.path() / "core-abs"));
    EXPECT_NE(readBytes(dir.file("cli-rel/ABS.CSV")).find("Data is Relative"), std::string::npos);
}

}  // namespace

namespace {

// The file a write names on standard error is the one on disk: the extension
// as the writers upper-case it, the ISO MME description file inside its test
// folder, and the raw data file a raw download owes.
TEST(CliConvert, ThePathPrintedIsThePathWritten)
{
    WorkFolder dir;
    const std::string address = "127.0.21.10";
    sim::Simulator simulator(rawWorldSid(address));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    makeCalibrationFiles(dir);
    const std::filesystem::path root = std::filesystem::canonical(dir.path());
    const std::regex written("^([0-9]+) samples x ([0-9]+) channels written to (.*)$");

    CliResult r = download(dir, address, "dl/t0.csv");
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_NE(r.err.find("written to " + (root / "dl" / "t0.CSV").string() + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("raw data written to " + (root / "dl" / "t0.RDF").string() + "\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "dl" / "t0.RDF"));

    struct Case {
        const char* out;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"out/t1.csv", root / "out" / "t1.CSV"},
        {"out/t2.mme", root / "out" / "t2" / "t2.MME"},
        {"out/t3.Dat", root / "out" / "t3.DAT"},
    };
    dir.sub("out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        r = cli(dir.path(), {"convert", "dl/t0.CSV", c.out});
        ASSERT_EQ(r.exitCode, 0) << r;
        std::smatch m;
        const std::string line = r.err.substr(0, r.err.find('\n'));
        ASSERT_TRUE(std::regex_match(line, m, written)) << r.err;
        EXPECT_EQ(m[3].str(), c.file.string());
        EXPECT_TRUE(std::filesystem::is_regular_file(m[3].str())) << m[3];
        EXPECT_EQ(r.err, line + "\n") << "a file read back owes no raw data file";
    }
}

}  // namespace
