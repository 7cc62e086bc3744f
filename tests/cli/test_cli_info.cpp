// SPDX-License-Identifier: GPL-3.0-or-later
// torvan-cli info of every instrument type, as key: value lines and as JSON, and
// find on loopback.

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStringDecoder>
#include <QtCore/QStringList>

#include <chrono>
#include <string>

#include "CliTestSupport.h"
#include "sim/Simulator.h"

using namespace torvan;
using namespace torvan::clitest;

namespace {

// The object of one line of JSON; a parse failure fails the test.
QJsonObject jsonObject(const std::string& line)
{
    // On a parse failure the document is null and object() gives an empty object, so the caller
    // still gets a value and its own comparisons go on to fail as well.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns an object.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << ": " << line;
    EXPECT_TRUE(document.isObject()) << line;
    return document.object();
}

// For each case a simulator is set up with known values and info is run against it twice, first
// plain and then with --json, so both outputs are checked against the same instrument.
TEST(CliInfo, EveryTypeAsLinesAndAsJson)
{
    struct Case {
        const char* type;
        const char* serial;
        int triggerMode;
        const char* trigger;  // the label the program shows for it
    };
    // The rows pair the four trigger modes, 0 to 3, with the labels expected in the output. A row
    // with a new mode needs its label too, since the label is compared literally.
    const Case cases[] = {
        {"WorldSID", "57", 0, "Rising Edge"},       {"WorldSID", "123", 1, "Falling Edge"},
        {"WorldSID 5th", "58", 2, "Differential - Rising Edge"},   {"WorldSID Female", "121", 0, "Rising Edge"},
        {"Hybrid III 50th", "12", 3, "Differential - Falling Edge"}, {"50th ADJ", "77", 0, "Rising Edge"},
        {"50th 3D", "14", 1, "Falling Edge"},       {"5th Female", "13", 0, "Rising Edge"},
        {"SIDIIs", "21", 1, "Falling Edge"},        {"Polar", "15", 0, "Rising Edge"},
        {"Ballistic", "16", 0, "Rising Edge"},
    };
    WorkFolder dir;
    int n = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.serial);
        sim::SimulatorOptions o;
        o.address = "127.0.5." + std::to_string(n++);
        o.log = false;
        o.typeText = c.type;
        o.serialNumber = c.serial;
        o.calDate = "02-03-2026";
        o.firmware = "TN 6.1.0";
        o.triggerMode = c.triggerMode;
        // The comma and the quotes are deliberate: both outputs must show the comma as an
        // underscore and keep the quotes, as in: run 4_ "left" door.
        o.testComment = "run 4, \"left\" door";
        o.status = 3;
        o.erased = false;
        o.recordStartMs = -100 - n;
        o.recordStopMs = 1500 + n;
        sim::Simulator simulator(o);
        ASSERT_TRUE(simulator.start()) << simulator.lastError();
        const QStringList link{"--address", QString::fromStdString(o.address)};
        const std::string start = std::to_string(o.recordStartMs);
        const std::string stop = std::to_string(o.recordStopMs);

        CliResult r = cli(dir.path(), QStringList{"info"} + link);
        ASSERT_EQ(r.exitCode, 0) << r;
        // The whole output is compared, so the order of the keys, their spelling and the final
        // line feed are all fixed by this test.
        EXPECT_EQ(r.out, std::string("type: ") + c.type + "\nserial: " + c.serial +
                             "\ncaldate: 02-03-2026\nfirmware: TN 6.1.0\ntrigger: " + c.trigger +
                             "\ncomment: run 4_ \"left\" door\ndatastart: " + start + "\ndatastop: " + stop +
                             "\nstatus: 3\n");
        EXPECT_EQ(r.err, "");

        r = cli(dir.path(), QStringList{"info"} + link + QStringList{"--json"});
        ASSERT_EQ(r.exitCode, 0) << r;
        ASSERT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
        // QJsonObject equality ignores the order of keys but not the types of values: datastart
        // and datastop must be strings, while status must be a number. The extra parentheses keep
        // the commas in the braces from splitting the macro's arguments.
        EXPECT_EQ(jsonObject(r.out), (QJsonObject{{"type", c.type},
                                                  {"serial", c.serial},
                                                  {"caldate", "02-03-2026"},
                                                  {"firmware", "TN 6.1.0"},
                                                  {"trigger", c.trigger},
                                                  {"comment", "run 4_ \"left\" door"},
                                                  {"datastart", QString::fromStdString(start)},
                                                  {"datastop", QString::fromStdString(stop)},
                                                  {"status", 3}}))
            << r.out;
    }
}

// A comment or an identity text whose bytes are not UTF-8 (a Windows PC's
// Latin-1) still gives valid UTF-8 JSON, with its characters.
TEST(CliInfo, JsonIsValidUtf8WhateverTheInstrumentsBytes)
{
    // The inputs are std::string because they hold raw bytes as the instrument sends them; the
    // expected values are QString because they are compared after decoding.
    struct Case {
        std::string comment;
        std::string firmware;
        QString expectedComment;
        QString expectedFirmware;
    };
    // The first row has single bytes such as E9 that are not valid UTF-8 and must become the
    // character U+00E9. The second is already UTF-8 and must not be converted twice. The third
    // needs JSON escapes for the tab, the control character, the backslash and the quotes. The
    // literal is split before "C" because a hex escape would otherwise take that letter as another
    // digit.
    const Case cases[] = {
        {"essai \xe9t\xe9 \xb0" "C", "TN 6.1\xb5", QString::fromUtf8("essai \u00e9t\u00e9 \u00b0C"),
         QString::fromUtf8("TN 6.1\u00b5")},
        {"essai \xc3\xa9t\xc3\xa9", "TN 6.1.0", QString::fromUtf8("essai \u00e9t\u00e9"), "TN 6.1.0"},
        {"tab\there \x01 \\ \"q\"", "TN", "tab\there \x01 \\ \"q\"", "TN"},
    };
    WorkFolder dir;
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        sim::SimulatorOptions o;
        o.address = "127.0.21." + std::to_string(n++);
        o.log = false;
        o.typeText = "SIDIIs";
        o.serialNumber = "57";
        o.firmware = c.firmware;
        o.testComment = c.comment;
        sim::Simulator simulator(o);
        ASSERT_TRUE(simulator.start()) << simulator.lastError();
        const CliResult r = cli(dir.path(), {"info", "--address", QString::fromStdString(o.address), "--json"});
        ASSERT_EQ(r.exitCode, 0) << r;
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoder works when its result is converted to QString, so the text has to be built
        // before hasError() is asked.
        const QString text = utf8(QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
        EXPECT_FALSE(utf8.hasError()) << r.out;
        const QJsonObject object = jsonObject(r.out);
        EXPECT_EQ(object.value("comment").toString(), c.expectedComment) << text.toStdString();
        EXPECT_EQ(object.value("firmware").toString(), c.expectedFirmware) << text.toStdString();
    }
}

// An instrument that is recording is left alone: its status, and its identity
// once it is idle again (as the window waits for idle to read it).
TEST(CliInfo, ARecordingInstrumentGivesItsStatusOnly)
{
    WorkFolder dir;
    sim::SimulatorOptions o;
    o.address = "127.0.5.15";
    o.log = false;
    o.typeText = "Polar";
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    const QStringList link{"--address", "127.0.5.15"};
    // Arming comes first so that the simulator is already recording when info connects; this run
    // also accounts for the one identity read counted at the end.
    ASSERT_EQ(cli(dir.path(), QStringList{"arm"} + link).exitCode, 0);
    const CliResult r = cli(dir.path(), QStringList{"info"} + link);
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_NE(r.out.find("status: 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("type: Polar"), std::string::npos) << r.out;
    // The count covers both commands, so a total of 1 shows that info sent no identity query of
    // its own.
    EXPECT_EQ(simulator.commandCount("WHO_ARE_YOU"), 1) << "only the arm read the identity";
}

// A status reply that names a negative number is no instrument: every command
// that connects refuses it as the Connect button does, and the link is closed.
TEST(CliInfo, ANegativeStatusIsRefusedLikeTheConnectButtonDoes)
{
    WorkFolder dir;
    sim::SimulatorOptions o;
    o.address = "127.0.5.16";
    o.log = false;
    o.reportedStatus = -5;
    sim::Simulator simulator(o);
    ASSERT_TRUE(simulator.start()) << simulator.lastError();
    const QStringList link{"--address", "127.0.5.16"};
    // The download gets a full set of arguments, so that it gets as far as connecting. All three
    // commands run against the same simulator, one after the other.
    for (const QStringList& command : {QStringList{"info"}, QStringList{"status"},
                                       QStringList{"download", "--start", "0", "--stop", "10", "--out", "X.CSV"}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const CliResult r = cli(dir.path(), command + link);
        EXPECT_EQ(r.exitCode, 1) << r;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Could not open the COM port"), std::string::npos) << r.err;
    }
    // Zero over all three runs shows that the refusal comes before the identity is asked for.
    EXPECT_EQ(simulator.commandCount("WHO_ARE_YOU"), 0);
}

// find against the simulator's discovery responder on a loopback address, the
// search sent from another: one line per instrument; nobody there is the
// program's "No Torvans found" text and exit 1.
TEST(CliFind, OneLinePerInstrumentOrTheProgramsMessage)
{
    WorkFolder dir;
    QProcess simulator;
    // A failed ASSERT leaves the test early, so the process is ended in a destructor. It is
    // declared after the QProcess and is therefore destroyed first, while its reference is still
    // valid.
    struct Stop {
        QProcess& p;
        ~Stop()
        {
            p.kill();
            p.waitForFinished(30000);
        }
    } stop{simulator};
    simulator.setStandardInputFile(QProcess::nullDevice());
    // With the channels merged, readAll() below also sees what the simulator writes to standard
    // error.
    simulator.setProcessChannelMode(QProcess::MergedChannels);
    // The two key values come back in hexadecimal in the find output: 74 is 4A and 1 is 01, hence
    // 4A01.
    simulator.start(QString::fromLatin1(TORVAN_SIM),
                    {"--address", "127.0.5.80", "--discovery", "--discovery-key28", "74", "--discovery-key29", "1"});
    ASSERT_TRUE(simulator.waitForStarted(30000));
    QByteArray log;
    // The text is collected because the message may arrive in pieces. The wait returns false on a
    // timeout or when the process ends, and the check after the loop then fails with the log so
    // far.
    while (!log.contains("listening on 127.0.5.80") && simulator.waitForReadyRead(30000))
        log += simulator.readAll();
    ASSERT_TRUE(log.contains("listening on 127.0.5.80")) << log.toStdString();

    // The simulator says it listens before its responder has its sockets: the
    // search is repeated until the responder is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Exit code 1 alone leads to another search; a different code ends the loop at once and is
    // judged below. If the deadline passes, the last result is kept and fails there.
    CliResult r;
    do
        r = cli(dir.path(), {"find", "--nic", "127.0.5.81", "--to", "127.0.5.80", "--query-only"});
    while (r.exitCode == 1 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "127.0.5.80 query key 4A01\n");

    r = cli(dir.path(), {"find", "--nic", "127.0.5.81", "--to", "127.0.5.82", "--query-only"});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_EQ(r.out, "");
    // rfind with position 0 is a prefix test: the message must start with this text, and what
    // follows it is left open.
    EXPECT_EQ(r.err.rfind("No Torvans found on Network Adaptor IP Address 127.0.5.81", 0), 0u) << r.err;
}

}  // namespace
