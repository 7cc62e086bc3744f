// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli against a simulated instrument that spoils one thing: a reply of
// the identity or the side query, a status reply while it records, a test
// comment holding a line end, a download of no samples; and files that hold no
// samples. For a script exit 0 must mean the file is right: each row either fails
// with exit 1, one message naming what went wrong and nothing written, or
// succeeds with exit 0 and the file the fault-free run writes. Also: an address
// with a zero-padded number, and paths that are not files.

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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

// A WorldSID above serial 100, mounted on the right, holding a recording: it
// reads its identity, then its side, then downloads raw words for the PC.
sim::SimulatorOptions rawWorldSid(const std::string& address)
{
    sim::SimulatorOptions o = holding(address, "WorldSID", "123");
    o.calDate = "01-15-2026";
    o.testComment = "sled 12 run 3";
    o.leftSide = false;
    return o;
}

sim::Fault fault(sim::FaultKind kind, const std::string& command, const std::string& text = {})
{
    sim::Fault f;
    f.kind = kind;
    f.command = command;
    f.text = text;
    return f;
}

QStringList downloadArgs(const std::string& address)
{
    return {"download", "--address", QString::fromStdString(address), "--start", "-10", "--stop", "40",
            "--out", "out/T1.CSV", "--timestamp", "2026-03-04 05:06:07"};
}

// What a row expects: a message line and nothing written, or a right file.
struct Row {
    const char* name;
    std::vector<sim::Fault> faults;
    QStringList (*args)(const std::string& address);
    std::string message;  // the one line on standard error; empty: exit 0 expected
};

Config shippedConfig(const WorkFolder& dir)
{
    Config config;
    torvan::testing::FakeOperator op;
    EXPECT_EQ(ReadINIfileAt(config, op, dir.file("Torvan_6_0.ini")), 0);
    return config;
}

// The file a successful row wrote, read back as the Plot page reads it.
::testing::AssertionResult rightFile(const WorkFolder& dir, const std::string& reference)
{
    const std::string written = readBytes(dir.path() / "out" / "T1.CSV");
    if (written != reference)
        return ::testing::AssertionFailure() << "not the fault-free run's file (" << written.size() << " bytes against "
                                             << reference.size() << ")";
    DataSet r;
    torvan::testing::FakeOperator op;
    if (ReadDataFile(r, dir.file("out/T1.CSV"), shippedConfig(dir), op, {}) != 0)
        return ::testing::AssertionFailure() << "the file does not read back";
    if (r.sampleCount != 500 || r.columnCount != 91)
        return ::testing::AssertionFailure() << r.sampleCount << " samples x " << r.columnCount << " columns";
    return ::testing::AssertionSuccess();
}

bool folderIsEmpty(const std::filesystem::path& p) { return std::filesystem::is_empty(p); }

void makeCalibrationFile(const WorkFolder& dir)
{
    const CliResult cal =
        runProgram(QString::fromLatin1(TORVAN_SIM),
                   {"make-cal", "--serial", "123", "--cal-date", "01-15-2026", "--side", "Right Side"}, dir.path());
    ASSERT_EQ(cal.exitCode, 0) << cal;
}

TEST(CliFaults, ASpoiltReplyNeverGivesAFileWithExitZero)
{
    using K = sim::FaultKind;
    const std::string direction = "COMM ERROR: Communication error getting Torvan Direction\n";
    const auto info = [](const std::string& a) {
        return QStringList{"info", "--address", QString::fromStdString(a)};
    };
    const Row rows[] = {
        {"fault-free", {}, downloadArgs, ""},
        // The side of a raw WorldSID: never assumed.
        {"side: checksum", {fault(K::WrongChecksum, "DIRECTION")}, downloadArgs, direction},
        {"side: name", {fault(K::WrongName, "DIRECTION")}, downloadArgs, direction},
        {"side: extra field", {fault(K::ExtraFields, "DIRECTION")}, downloadArgs, direction},
        {"side: silence", {fault(K::Silence, "DIRECTION")}, downloadArgs, direction},
        // The identity: every field read, or a failure naming the query.
        {"type: silence", {fault(K::Silence, "WHO_ARE_YOU")}, downloadArgs,
         "COMM ERROR: Communication error getting Torvan type\n"},
        {"serial: silence", {fault(K::Silence, "SERIAL_NUMBER")}, downloadArgs,
         "COMM ERROR: Communication error getting Torvan serial number\n"},
        {"trigger: checksum", {fault(K::WrongChecksum, "GETTRIGGER")}, downloadArgs,
         "COMM ERROR: Communication error getting Torvan trigger setting\n"},
        {"comment: silence", {fault(K::Silence, "GETTESTCOMMENT")}, downloadArgs,
         "COMM ERROR: Communication error getting Torvan TEST COMMENT\n"},
        // A type answered wrongly: the record width gives it away.
        {"type: another instrument's", {fault(K::ReplaceFields, "WHO_ARE_YOU", "5th Female")}, downloadArgs,
         "Download Error: The instrument sent 60 words per sample; a 5th Female record has 26\n"},
        // info prints no blank field as if it had been read.
        {"info: firmware silence", {fault(K::Silence, "FIRMWARE")}, info,
         "COMM ERROR: Communication error getting Torvan firmware version\n"},
        {"info: span checksum", {fault(K::WrongChecksum, "DUMPINFO")}, info, "COMM ERROR: in dump info\n"},
        // A line end in the comment is cleaned like a comma: the file stays whole.
        {"comment with a line end", {fault(K::ReplaceFields, "GETTESTCOMMENT", "sled 12\rrun 3")}, downloadArgs, ""},
        // A download of no samples writes no file of headings.
        {"no samples", {fault(K::AnnounceRecords, "RAWDUMP")}, downloadArgs,
         "Export Problem: The data set holds no samples: nothing is exported\n"},
    };

    WorkFolder dir;
    makeCalibrationFile(dir);
    std::string reference;
    int n = 40;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string address = "127.0.24." + std::to_string(n++);
        sim::Simulator simulator(rawWorldSid(address));
        ASSERT_TRUE(simulator.start()) << simulator.lastError();
        for (const sim::Fault& f : row.faults)
            simulator.injectFault(f);
        std::filesystem::remove_all(dir.path() / "out");
        dir.sub("out");

        const CliResult r = cli(dir.path(), row.args(address));
        EXPECT_EQ(simulator.pendingFaults(), 0) << "the fault was not reached";
        if (row.message.empty()) {
            ASSERT_EQ(r.exitCode, 0) << r;
            if (reference.empty())
                reference = readBytes(dir.path() / "out" / "T1.CSV");
            EXPECT_TRUE(rightFile(dir, reference));
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r;
        EXPECT_EQ(r.err, row.message) << "one message, naming what went wrong";
        EXPECT_TRUE(folderIsEmpty(dir.path() / "out")) << "nothing is written";
        if (row.args == info) {
            EXPECT_EQ(r.out, "") << "no field is printed as if it had been read";
        }
    }
}

// A status reply that cannot be read while the instrument records is passed
// over, as the status timer passes over it: the next poll asks again.
TEST(CliFaults, WaitAsksAgainAfterAnUnreadableStatus)
{
    WorkFolder dir;
    sim::SimulatorOptions o = rawWorldSid("127.0.24.60");
    o.status = 0;
    o.erased = true;
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    const QStringList link{"--address", "127.0.24.60"};
    ASSERT_EQ(cli(dir.path(), QStringList{"arm"} + link).exitCode, 0);

    QProcess wait;
    wait.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    wait.setStandardInputFile(QProcess::nullDevice());
    const int before = simulator.commandCount("S");
    wait.start(QString::fromLatin1(TORVAN_CLI), QStringList{"wait", "--timeout", "60"} + link);
    ASSERT_TRUE(wait.waitForStarted(30000));
    // The link is open and polling: spoil the next status reply, then trigger.
    ASSERT_TRUE(simulator.waitForCommand("S", before + 2, std::chrono::seconds(30)));
    simulator.injectFault(fault(sim::FaultKind::WrongChecksum, "S"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (simulator.pendingFaults() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(simulator.pendingFaults(), 0);
    simulator.fireTrigger();
    ASSERT_TRUE(wait.waitForFinished(60000));
    EXPECT_EQ(wait.exitCode(), 0) << wait.readAllStandardError().toStdString();
    EXPECT_EQ(wait.readAllStandardOutput().toStdString(), "status: 3\n");
}

// Files of headings without samples, or whose sample count is negative or no
// number: refused with the reader's message, nothing written.
TEST(CliFaults, FilesWithoutSamplesAreNotConverted)
{
    WorkFolder dir;
    dir.sub("in");
    dir.sub("out");
    // A data set of 40 samples written in each format, then its count spoilt.
    DataSet r;
    r.applyTypeGeometry(Polar);
    ASSERT_TRUE(r.setShape(40, 15));
    for (int k = 0; k < 14; ++k)
        r.isoCodes[k] = k < 12 ? "D0RIBS04OUPEDSX0" : "D0SENSLE9999PO00";
    r.startTimeMs = -10.0f;
    r.rawFileSaved = 1;
    for (int i = 0; i < 40; ++i)
        r.at(i, 0) = static_cast<float>(-10.0 + 0.1 * i);
    torvan::testing::FakeOperator op;
    for (const char* name : {"in/T1.CSV", "in/T1.DAT", "in/T1.MME"}) {
        DataSet copy = r;
        ASSERT_EQ(FileSaveTo(op, Config{}, copy, ExportChoice{}, dir.file(name), LocalTime{2026, 1, 2, 3, 4, 5}), 0);
    }
    auto spoil = [&](const std::string& name, const std::string& from, const std::string& to) {
        std::string bytes = readBytes(dir.path() / name);
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << name;
        bytes.replace(at, from.size(), to);
        std::ofstream(dir.path() / name, std::ios::binary | std::ios::trunc) << bytes;
    };
    std::string csv = readBytes(dir.path() / "in/T1.CSV");
    std::size_t headings = 0;
    for (int line = 0; line < 4; ++line)
        headings = csv.find('\r', headings) + 1;
    std::ofstream(dir.path() / "in/T1.CSV", std::ios::binary | std::ios::trunc) << csv.substr(0, headings);
    spoil("in/T1.DAT", "220,40", "220,-40");
    spoil("in/T1/CHANNEL/T1.001", ":40\r\n", ":forty\r\n");

    for (const char* in : {"in/T1.CSV", "in/T1.DAT", "in/T1/T1.MME"}) {
        SCOPED_TRACE(in);
        const CliResult c = cli(dir.path(), {"convert", in, "out/T2.CSV"});
        EXPECT_EQ(c.exitCode, 1) << c;
        EXPECT_EQ(c.err, "Error in Plot: No samples in the file, which was not read: " + std::string(in) + "\n");
        EXPECT_TRUE(folderIsEmpty(dir.path() / "out"));
    }
}

}  // namespace

namespace {

// "127.0.24.014" is the instrument at .14: read as octal it would be .12.
TEST(CliFaults, AZeroPaddedAddressIsReadAsDecimal)
{
    WorkFolder dir;
    sim::SimulatorOptions at14 = rawWorldSid("127.0.24.14");
    at14.status = 0;
    sim::SimulatorOptions at12 = at14;
    at12.address = "127.0.24.12";
    sim::Simulator named(at14);
    sim::Simulator octal(at12);
    ASSERT_TRUE(named.start()) << named.lastError();
    ASSERT_TRUE(octal.start()) << octal.lastError();
    const CliResult r = cli(dir.path(), {"status", "--address", "127.0.24.014"});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "status: 0\n");
    EXPECT_EQ(named.connectionsAccepted(), 1);
    EXPECT_EQ(octal.connectionsAccepted(), 0);

    const CliResult bad = cli(dir.path(), {"status", "--address", "127.0.24.0014"});
    EXPECT_EQ(bad.exitCode, 2) << bad;
    EXPECT_EQ(named.connectionsAccepted(), 1);
}

// A folder or an endless device named like a data file is refused at once.
TEST(CliFaults, WhatIsNotAFileIsNotRead)
{
    WorkFolder dir;
    dir.sub("out");
    dir.sub("in/D.CSV");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "in" / "Z.CSV");
    const std::pair<const char*, const char*> cases[] = {
        {"in/D.CSV", "Error in Plot: The file in/D.CSV was not read: it is a folder, not a regular file.\n"},
        {"in/Z.CSV",
         "Error in Plot: The file in/Z.CSV was not read: it is not a regular file (a device, a pipe or a socket).\n"},
    };
    for (const auto& [in, message] : cases) {
        SCOPED_TRACE(in);
        const CliResult r = cli(dir.path(), {"convert", in, "out/T1.CSV"});
        EXPECT_EQ(r.exitCode, 1) << r;
        EXPECT_EQ(r.err, message);
        EXPECT_TRUE(folderIsEmpty(dir.path() / "out"));
    }
}

}  // namespace
