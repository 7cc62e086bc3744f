// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli info, status, erase, arm, trigger, disarm end to end against the
// simulator over loopback TCP and a pseudo-terminal.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <string>

#include "sim/Simulator.h"

namespace torvan {
namespace {

// Runs the command-line program as a separate process against an in-process simulator and compares
// its exit code, standard output and standard error with exact text. Nothing carries over between
// two program runs except what the simulator holds, so a sequence such as erase, arm, trigger
// depends on the instrument's state and on the order of the calls. Exit code 0 stands for success,
// 1 for a failed operation and 2 for bad usage.
struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

CliResult runCli(const QStringList& args)
{
    // The template configuration goes in front of the caller's arguments, so each run uses the
    // settings in the source tree.
    QProcess p;
    QStringList all{"--config", QString::fromLatin1(TORVAN_SOURCE_DIR "/templates/Torvan_6_0.ini")};
    all += args;
    p.start(QString::fromLatin1(TORVAN_CLI), all);
    CliResult r;
    // A hung program is killed after 30 s, and the second wait lets it end before the QProcess is
    // destroyed. The exit code keeps its initial -1, which no test expects.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.err = "torvan-cli did not finish";
        return r;
    }
    // After a crash exitCode() has no meaning, so -1 is reported and cannot pass for 0, 1 or 2.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// Describes an instrument that already holds a recording from -50 to 2000 ms. The comma in the
// test comment is deliberate: the program shows "sled#4_ run 2".
sim::SimulatorOptions recorded(const std::string& address)
{
    sim::SimulatorOptions o;
    o.address = address;
    o.log = false;
    o.timeScale = 100.0;
    o.typeText = "SIDIIs";
    o.serialNumber = "57";
    o.calDate = "03-02-2025";
    o.firmware = "TN 6.0.3";
    o.triggerMode = 1;
    o.testComment = "sled#4, run 2";
    o.status = 3;
    o.erased = false;
    o.recordStartMs = -50;
    o.recordStopMs = 2000;
    return o;
}

const char* const ExpectedInfo =
    "type: SIDIIs\n"
    "serial: 57\n"
    "caldate: 03-02-2025\n"
    "firmware: TN 6.0.3\n"
    "trigger: Falling Edge\n"
    "comment: sled#4_ run 2\n"
    "datastart: -50\n"
    "datastop: 2000\n"
    "status: 3\n";

TEST(DeviceCli, InfoPrintsTheIdentityAsKeyValueLinesOrJson)
{
    sim::Simulator simulator(recorded("127.0.0.120"));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();

    CliResult r = runCli({"info", "--address", "127.0.0.120"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, ExpectedInfo);

    r = runCli({"info", "--address", "127.0.0.120", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // One line of JSON with the same fields and values.
    ASSERT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    // Empty output also gets past the newline check, since find() and size() - 1 then both give
    // npos. The parse error is what catches that case.
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
    // Values are strings except the status, which is a JSON number. The outer parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(json.object(), (QJsonObject{{"type", "SIDIIs"},
                                          {"serial", "57"},
                                          {"caldate", "03-02-2025"},
                                          {"firmware", "TN 6.0.3"},
                                          {"trigger", "Falling Edge"},
                                          {"comment", "sled#4_ run 2"},
                                          {"datastart", "-50"},
                                          {"datastop", "2000"},
                                          {"status", 3}}))
        << r.out;

    r = runCli({"status", "--address", "127.0.0.120"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "status: 3\n");
}

TEST(DeviceCli, InfoOverAPseudoTerminal)
{
    sim::SimulatorOptions o = recorded("127.0.0.121");
    // Port 0 leaves out the TCP listener, so the answer can only have come through the terminal.
    o.port = 0;
    o.pty = true;
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    const CliResult r = runCli({"info", "--serial", QString::fromStdString(simulator.ptyPath())});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, ExpectedInfo);
    EXPECT_EQ(r.err, "");
}

TEST(DeviceCli, EraseArmTriggerRecord)
{
    sim::Simulator simulator(recorded("127.0.0.122"));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    // The erase is cut to 4 sectors to keep the test short.
    simulator.update([](sim::SimulatorOptions& o) { o.eraseSectors = 4; });
    const QStringList link{"--address", "127.0.0.122"};

    // The simulator starts with a recording in memory, so it would refuse to arm without this
    // erase.
    CliResult r = runCli(QStringList{"erase"} + link);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "status: 0\n");

    r = runCli(QStringList{"arm"} + link + QStringList{"--linear", "5000", "--post", "300"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "status: 1\n");
    bool armSent = false;
    // The match is on the prefix, which leaves out the checksum after the last '#'.
    for (const auto& c : simulator.commandLog())
        armSent = armSent || c.line.rfind("ARM#5000#300#", 0) == 0;
    EXPECT_TRUE(armSent);

    r = runCli(QStringList{"trigger"} + link);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The recording may or may not have finished when the status is read, so both 2 and 3 are
    // right.
    EXPECT_TRUE(r.out == "status: 2\n" || r.out == "status: 3\n") << r.out;
    EXPECT_EQ(simulator.commandCount("T"), 1);

    // Arming again while the recording is in memory is refused by the instrument.
    r = runCli(QStringList{"arm"} + link);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("ERROR: Torvan Flash Memory not Erased, ARM Aborted"), std::string::npos) << r.err;

    r = runCli(QStringList{"disarm"} + link);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(simulator.commandCount("D"), 1);
}

TEST(DeviceCli, FailuresExitOneAndBadUsageTwo)
{
    // Nobody at the address.
    CliResult r = runCli({"info", "--address", "127.0.0.123"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Error: Could not open the COM port\n");
    EXPECT_EQ(r.out, "");

    // An invalid trigger mode: arming is refused before anything is sent.
    sim::SimulatorOptions o = recorded("127.0.0.124");
    // Mode 3 is invalid for serial number 120, though the same mode is valid for 57.
    o.serialNumber = "120";
    o.triggerMode = 3;
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    r = runCli({"arm", "--address", "127.0.0.124"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Can Not Arm: Fix Trigger Setting"), std::string::npos) << r.err;
    EXPECT_EQ(simulator.commandCount("ARM"), 0);

    // In turn: no link given, two links given, and a post-trigger time that is no number. The last
    // one gives 2, not 1, although this instrument's trigger setting would also refuse the arm.
    EXPECT_EQ(runCli({"info"}).exitCode, 2);
    EXPECT_EQ(runCli({"info", "--address", "127.0.0.124", "--serial", "/dev/ttyS0"}).exitCode, 2);
    EXPECT_EQ(runCli({"arm", "--address", "127.0.0.124", "--post", "x"}).exitCode, 2);
}

}  // namespace
}  // namespace torvan
