// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli's failures and its interface: the program's own popup titles and
// texts on standard error with exit status 1, bad usage with 2, help with an
// example for every command, and progress bars only on a terminal.

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "CliTestSupport.h"
#include "TerminalRun.h"
#include "sim/Simulator.h"

using namespace torvan;
using namespace torvan::clitest;

namespace {

// Runs the command-line program through cli() in a scratch folder for each test, mostly against
// simulators on loopback addresses that no other test here uses. Tables of argument lists drive
// the failure and usage tests, and exit status, standard output and standard error are checked for
// each run. Command and connection counts kept by the simulator show how far a refused command
// got. Where a recording is needed, the steps build on each other: an erased simulator is armed,
// triggered and waited for before anything is downloaded.
QStringList downloadArgs(const std::string& address, int start, int stop, const char* out = "out/T1.CSV")
{
    return {"download", "--address", QString::fromStdString(address), "--start", QString::number(start),
            "--stop",   QString::number(stop), "--out", out};
}

TEST(CliErrors, TheProgramsMessagesOnStandardErrorAndExitOne)
{
    WorkFolder dir;
    // The folder has to exist although nothing may be written to it: std::filesystem::is_empty
    // throws for a missing path.
    dir.sub("out");
    dir.sub("in");
    // This file does exist, so the two in/t1.csv cases below are refused for its name, while
    // in/T9.DAT is never created and gets "No such file".
    std::ofstream(dir.file("in/t1.csv"), std::ios::binary) << "Torvan Type: SIDIIs\r";
    const std::string address = "127.0.5.70";
    sim::Simulator converting(holding(address, "SIDIIs", "57"));
    ASSERT_TRUE(converting.start()) << converting.lastError();
    // A raw WorldSID whose calibration file is not there.
    const std::string rawAddress = "127.0.5.71";
    sim::Simulator raw(holding(rawAddress, "WorldSID", "123"));
    ASSERT_TRUE(raw.start()) << raw.lastError();

    struct Case {
        QStringList args;
        std::string message;
    };
    const Case cases[] = {
        {downloadArgs(address, -100, 400), "Download Error: Download Start Time < Data in Torvan Start Time\n"},
        {downloadArgs(address, -10, 2500), "Download Error: Download Stop Time > Data in Torvan Stop Time\n"},
        {downloadArgs(address, 300, 300), "Download Error: Start Time >= Stop Time\n"},
        {downloadArgs(rawAddress, -10, 100),
         "Calibration File Error: Could not find calibration file, Re-processing aborted\n"},
        {downloadArgs("127.0.5.72", -10, 100), "Error: Could not open the COM port\n"},
        {{"info", "--address", "127.0.5.72"}, "Error: Could not open the COM port\n"},
        {{"erase", "--address", "127.0.5.72"}, "Error: Could not open the COM port\n"},
        {{"wait", "--address", "127.0.5.72"}, "Error: Could not open the COM port\n"},
        // A file convert cannot read is named with the reason, never passed over in
        // silence; a lower-case extension is refused with the name it should have.
        {{"convert", "/nonexistent.CSV", "out/y.CSV"}, "Error: No such file: /nonexistent.CSV\n"},
        {{"convert", "in/T9.DAT", "out/y.CSV"}, "Error: No such file: in/T9.DAT\n"},
        {{"convert", "in/t1.csv", "out/y.CSV"},
         "Error: Not read: in/t1.csv (the program reads files named .CSV, .DAT, .MME or .RDF, in upper case: "
         "rename it t1.CSV)\n"},
        {{"reprocess", "in/t1.csv", "--out", "out/y.CSV"},
         "Error: Not a raw data file: in/t1.csv (reprocess reads .RDF files)\n"},
    };
    // All cases share the folder and the two simulators, so a file left by one case would fail the
    // check in the next ones as well, and the command counts after the loop cover the whole table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = cli(dir.path(), c.args);
        EXPECT_EQ(r.exitCode, 1) << r;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out")) << "nothing is written";
    }
    EXPECT_EQ(converting.commandCount("DUMPBINA"), 0) << "a window outside the span is never asked for";
    // Unlike the windows outside the span, the missing calibration file does not stop the request:
    // the raw data is asked for once, and the command still fails without writing a file.
    EXPECT_EQ(raw.commandCount("RAWDUMP"), 1);

    // A configuration file that is not there: the program's start-up message.
    const CliResult r = cli(dir.path(), QStringList{"--config", "nowhere.ini"} + downloadArgs(address, -10, 100));
    // The simulator at this address is still running, so the failure comes from the configuration
    // file and not from the connection.
    EXPECT_EQ(r.exitCode, 1) << r;
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(r.err.rfind("Error Reading Initialization File: Error reading initialization file,\n", 0), 0u) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

TEST(CliErrors, WaitEndsWithTheRecordingOrSaysWhy)
{
    WorkFolder dir;
    sim::SimulatorOptions o = holding("127.0.5.73", "Polar", "15");
    // Status 0 with nothing stored is the starting point: the test then moves to 1 by arming and
    // to 3 by the trigger, and wait is tried in each of the three states.
    o.status = 0;
    o.erased = true;
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    const QStringList link{"--address", "127.0.5.73"};

    CliResult r = cli(dir.path(), QStringList{"wait"} + link);
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_NE(r.err.find("not recording (status 0"), std::string::npos) << r.err;

    ASSERT_EQ(cli(dir.path(), QStringList{"arm"} + link).exitCode, 0);
    // Armed but not triggered, the simulator stays at status 1, so only the timeout can end this
    // wait. The simulator is still armed afterwards, which the trigger below relies on.
    r = cli(dir.path(), QStringList{"wait"} + link + QStringList{"--timeout", "0.3"});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_NE(r.err.find("no recording stored within 0.3 s (status 1"), std::string::npos) << r.err;

    simulator.fireTrigger();
    // The 10 s are an upper limit for a slow machine; the wait succeeds as soon as it sees the
    // recording stored.
    r = cli(dir.path(), QStringList{"wait"} + link + QStringList{"--timeout", "10"});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "status: 3\n");
}

// The window asks before arming with LEDs its sensors do not see; nobody is
// there to answer, so arm refuses unless told to go on.
TEST(CliErrors, ArmWithLedErrorsNeedsToBeToldToGoOn)
{
    WorkFolder dir;
    sim::SimulatorOptions o = holding("127.0.5.74", "SIDIIs", "57");
    o.status = 0;
    o.erased = true;
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    const QStringList link{"--address", "127.0.5.74"};
    // Six LEDs, the second and the fifth with all coordinates equal.
    const std::string positions = "18#10.0,20.0,30.0,7,7,7,11.0,21.0,31.0,12.0,22.0,32.0,9,9,9,13.0,23.0,33.0,";
    // The fault puts the text above in place of the fields answered to CURRENT_POSITIONS. Its 18
    // values are 6 LEDs of 3 coordinates: values 4 to 6 are 7,7,7 and values 13 to 15 are 9,9,9,
    // which gives the 2 LEDs named in the error.
    sim::Fault fault;
    fault.kind = sim::FaultKind::ReplaceFields;
    fault.command = "CURRENT_POSITIONS";
    fault.text = positions;
    simulator.injectFault(fault);

    CliResult r = cli(dir.path(), QStringList{"arm"} + link);
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_NE(r.err.find("LED errors detected!:  2 LEDs are reporting error codes"), std::string::npos) << r.err;
    // The refusal has to come before the command is sent; an exit status of 1 alone would not show
    // that the simulator was left unarmed.
    EXPECT_EQ(simulator.commandCount("ARM"), 0);

    // Injected again so that the second arm meets the same two bad LEDs, and its success is due to
    // the option rather than to good positions.
    simulator.injectFault(fault);
    r = cli(dir.path(), QStringList{"arm"} + link + QStringList{"--ignore-led-errors"});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "status: 1\n");
    EXPECT_EQ(simulator.commandCount("ARM"), 1);
}

TEST(CliUsage, BadUsageExitsTwoBeforeAnythingIsSent)
{
    WorkFolder dir;
    dir.sub("out");
    const std::string address = "127.0.5.75";
    // A simulator that could be reached is needed here: without one, a count of no connections
    // would prove nothing about when the arguments are checked.
    sim::Simulator simulator(holding(address, "SIDIIs", "57"));
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    const QString a = QString::fromStdString(address);
    // Some cases look valid at first sight: 2026-02-30 has the right form but is no date, and
    // out/T1.XLS is refused with 2 although in/T1.CSV is missing too, which by itself would give
    // 1. So the output name is judged before the input is looked for.
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"info"},
        {"info", "--address", a, "--serial", "/dev/ttyS0"},
        {"info", "--address", a, "--colour"},
        {"arm", "--address", a, "--post", "soon"},
        {"arm", "--address", a, "--linear", "-5"},
        {"wait", "--address", a, "--timeout", "0"},
        {"download", "--address", a, "--start", "-10", "--stop", "100"},
        {"download", "--address", a, "--start", "-10", "--out", "out/T1.CSV"},
        {"download", "--address", a, "--start", "x", "--stop", "100", "--out", "out/T1.CSV"},
        downloadArgs(address, -10, 100) + QStringList{"--filter", "55"},
        downloadArgs(address, -10, 100) + QStringList{"--direction", "up"},
        downloadArgs(address, -10, 100) + QStringList{"--test-object", "DD"},
        downloadArgs(address, -10, 100) + QStringList{"--timestamp", "2026-02-30 10:00:00"},
        downloadArgs(address, -10, 100) + QStringList{"--timestamp", "yesterday"},
        downloadArgs(address, -10, 100, "out/T1.TXT"),
        downloadArgs(address, -10, 100, "nowhere/T1.CSV"),
        {"convert", "out/T1.CSV"},
        {"convert", "in/T1.CSV", "out/T1.XLS"},
        {"reprocess", "T1.RDF"},
        {"find", "--to", "somewhere"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliResult r = cli(dir.path(), args);
        EXPECT_EQ(r.exitCode, 2) << r;
        EXPECT_NE(r.err, "");
        // A command that had run could print a line such as "status: 1". Standard output is not
        // required to be empty here, unlike in the failure cases above.
        EXPECT_EQ(r.out.find("status"), std::string::npos);
    }
    // Counted over the whole table, so a single case that connects before checking its arguments
    // fails the test.
    EXPECT_EQ(simulator.connectionsAccepted(), 0);
}

TEST(CliUsage, HelpOfEveryCommandEndsWithAnExample)
{
    WorkFolder dir;
    CliResult r = cli(dir.path(), {"--help"});
    EXPECT_EQ(r.exitCode, 0) << r;
    // A script's author finds what each exit status means.
    EXPECT_NE(r.out.find("Exit status: 0 success"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 1 failure"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 2 bad usage"), std::string::npos) << r.out;
    // This list is kept by hand: a new command is covered only once it is added here.
    for (const char* command : {"info", "status", "erase", "arm", "disarm", "trigger", "wait", "download", "convert",
                                "reprocess", "find", "summary", "report"}) {
        SCOPED_TRACE(command);
        // The blanks around the name keep one command from passing for another: "  arm " is not
        // found in "  disarm ", where an "s" comes before "arm".
        EXPECT_NE(r.out.find(std::string("  ") + command + " "), std::string::npos) << r.out;
        const CliResult help = cli(dir.path(), {command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << help;
        // The blank after the name means that the example must go on after the command, for
        // instance with its options.
        EXPECT_NE(help.out.find(std::string("Example: torvan-cli ") + command + " "), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("Usage:"), std::string::npos);
    }
}

// A bar on a terminal; nothing at all when standard error is a file or pipe.
TEST(CliUsage, ProgressOnlyOnATerminal)
{
    WorkFolder dir;
    dir.sub("out");
    const std::string address = "127.0.5.76";
    sim::SimulatorOptions o = holding(address, "WorldSID", "57");
    // The program asks for the erase's progress once a second; four sectors of a
    // second each give it at least one line before the final answer, however late
    // a loaded machine lets it ask.
    o.eraseSectorMs = 1000.0 * o.timeScale;
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();

    // A bar as the terminal shows it: redrawn in place, 40 cells and the percentage.
    const std::regex bar("\\r\\[[#.]{40}\\] +[0-9]+ %");
    TerminalResult t = runWithTerminal(TORVAN_CLI, {"erase", "--address", address}, dir.path());
    EXPECT_EQ(t.exitCode, 0) << t.terminal;
    EXPECT_EQ(t.terminal.rfind("ERASE Status\r\n", 0), 0u) << t.terminal;
    EXPECT_TRUE(std::regex_search(t.terminal, bar)) << t.terminal;
    // The erase must have finished, as the steps below record anew: arm, trigger, wait, then
    // download.
    EXPECT_EQ(simulator.status(), 0);

    // The 500 given to --post lies above the --stop of 400 asked for below; a stop time beyond the
    // stored data would be refused.
    ASSERT_EQ(cli(dir.path(), {"arm", "--address", QString::fromStdString(address), "--post", "500"}).exitCode, 0);
    simulator.fireTrigger();
    ASSERT_EQ(cli(dir.path(), {"wait", "--address", QString::fromStdString(address)}).exitCode, 0);
    t = runWithTerminal(TORVAN_CLI,
                        {"download", "--address", address, "--start", "-40", "--stop", "400", "--out", "out/T1.CSV"},
                        dir.path());
    EXPECT_EQ(t.exitCode, 0) << t.terminal;
    EXPECT_NE(t.terminal.find("Download Status"), std::string::npos) << t.terminal;
    EXPECT_NE(t.terminal.find("Exporting Data"), std::string::npos) << t.terminal;
    EXPECT_TRUE(std::regex_search(t.terminal, bar)) << t.terminal;
    // The pattern also matches a bar of 40 dots, so this asks for at least three filled cells,
    // showing that the bar moved.
    EXPECT_NE(t.terminal.find("[###"), std::string::npos) << t.terminal;

    // The same window as on the terminal, so a missing bar can only be due to where standard error
    // goes. The checks look for the title word and for the bracket and carriage return that a bar
    // is drawn with.
    const CliResult piped = cli(dir.path(), downloadArgs(address, -40, 400, "out/T2.CSV"));
    EXPECT_EQ(piped.exitCode, 0) << piped;
    EXPECT_EQ(piped.err.find("Status"), std::string::npos) << piped.err;
    EXPECT_EQ(piped.err.find('['), std::string::npos) << piped.err;
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
}

}  // namespace
