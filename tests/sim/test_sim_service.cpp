// SPDX-License-Identifier: GPL-3.0-or-later
// Service commands: live positions, LED table, direction and calibration upload,
// I/O word, self-tests, test comment, firmware loader, and the pseudo-terminal.
#include "SimTestSupport.h"

#include <QProcess>
#include <QSerialPort>

#include <sstream>
#include <thread>

using namespace simtest;
using torvan::sim::IoInput;

namespace {
// Splits a list in which a comma ends each value rather than standing between two: "1,2," gives 1
// and 2. For "1,2" the 2 is left over, which fails the test, and it is not returned. An empty
// string gives an empty list without a failure.
std::vector<std::string> splitValues(const std::string& s)
{
    std::vector<std::string> out;
    std::string item;
    for (char ch : s) {
        if (ch == ',') {
            out.push_back(item);
            item.clear();
        } else {
            item += ch;
        }
    }
    EXPECT_TRUE(item.empty()) << "each value is followed by its separator";
    return out;
}
}  // namespace

TEST(SimService, CurrentPositionsFitTheReplyField)
{
    for (const auto& [type, n] : {std::pair{"WorldSID", 54}, {"Hybrid III 50th", 24}, {"SIDIIs", 18}}) {
        auto o = options(50);
        o.typeText = type;
        auto sim = startSim(o);
        Client c(o.address);
        const Reply r = ask(c, "CURRENT_POSITIONS#109\r\n");
        // Fatal on a wrong count, because both fields are indexed below.
        ASSERT_EQ(r.fields.size(), 2u) << type;
        EXPECT_EQ(r.fields[0], std::to_string(n));
        // The limit is tight for 54 values: their 54 commas leave 201 characters, fewer than four
        // per value on average.
        EXPECT_LE(r.fields[1].size(), 255u) << type;
        const auto values = splitValues(r.fields[1]);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(n));
        for (const auto& v : values) EXPECT_NO_THROW((void)std::stod(v)) << v;
    }
}

// LEDs are numbered from 1 in the commands but from 0 in the tables, so LED 3 is element 2
// throughout this test.
TEST(SimService, LedAssignmentReadWriteAndSave)
{
    auto o = options(51);
    o.typeText = "50th ADJ";
    auto sim = startSim(o);
    Client c(o.address);
    Reply r = ask(c, "SHOW_LEDRIB#117\r\n");
    EXPECT_EQ(r.fields.at(0), "12");
    EXPECT_EQ(splitValues(r.fields.at(1)), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "1", "2", "3", "4", "5", "6"}));
    r = ask(c, "SHOW_LEDPOSN#216\r\n");
    EXPECT_EQ(splitValues(r.fields.at(1)), (std::vector<std::string>{"0", "0", "0", "0", "0", "0", "2", "2", "2", "2", "2", "2"}));
    EXPECT_EQ(ask(c, frame("LED_RIB", {3, 4})).fields, (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(ask(c, frame("LED_POSN", {3, 1})).fields, (std::vector<std::string>{"3", "1"}));
    // The table has 12 entries, so LED 13 is refused; in the next line the LED is valid and the
    // position 4 is what gets refused.
    EXPECT_EQ(ask(c, frame("LED_RIB", {13, 4})).fields.at(0), "BAD");
    EXPECT_EQ(ask(c, frame("LED_POSN", {1, 4})).fields.at(0), "BAD");
    EXPECT_EQ(sim->ledRibs()[2], 4);
    // Writes go to a working table at once, while the saved table still holds the initial 3 until
    // SAVE copies the change over.
    EXPECT_EQ(sim->savedLedRibs()[2], 3) << "not stored permanently before SAVE";
    EXPECT_EQ(ask(c, "SAVE#82\r\n").name, "SAVE");
    EXPECT_EQ(sim->savedLedRibs()[2], 4);
    EXPECT_EQ(sim->savedLedPositions()[2], 1);
    EXPECT_EQ(splitValues(ask(c, "SHOW_LEDRIB#117\r\n").fields.at(1))[2], "4");
}

TEST(SimService, CalibrationUploadChecksSizeAndDataSum)
{
    auto o = options(52);
    o.serialNumber = "150";
    auto sim = startSim(o);
    Client c(o.address);
    // 2,447,480 bytes is 611,870 values of four bytes, the size of a full WorldSID calibration.
    std::string data(2'447'480, '\0');
    unsigned sum = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // 7 * i alone would repeat every 256 bytes; adding i / 1000 shifts the pattern by one
        // after each 1000 bytes, so the blocks are not all alike.
        data[i] = static_cast<char>((i * 7 + i / 1000) & 0xFF);
        // Each byte is added as unsigned, so 0x80 and above count as positive. The total stays
        // below 2,447,480 * 255, about 624 million, which fits 32 bits.
        sum += static_cast<unsigned char>(data[i]);
    }
    const long long size = static_cast<long long>(data.size());
    const Reply ready = ask(c, frame("CALLOADRIGHT", {size, sum % 256}));
    // The reply is named CALLOAD, without the side that the command name carries.
    EXPECT_EQ(ready.name, "CALLOAD");
    for (int piece = 0; piece < 10; ++piece) {
        // The last piece takes whatever the division leaves over, so the pieces always add up to
        // the announced size. Here the size divides evenly into ten pieces of 244,748 bytes.
        const std::size_t len = piece < 9 ? data.size() / 10 : data.size() - 9 * (data.size() / 10);
        c.send(data.substr(static_cast<std::size_t>(piece) * (data.size() / 10), len));
    }
    Reply done = splitReply(c.readLine(10000));
    EXPECT_TRUE(done.checksumOk);
    EXPECT_EQ(done.name, "CALLOAD");
    EXPECT_EQ(done.fields.at(0), "OK");
    EXPECT_EQ(ask(c, "DIRECTION#196\r\n").fields.at(0), "RIGHT");
    EXPECT_EQ(sim->lastCalUpload().receivedSize, size);

    // A data sum that does not match is answered with an error; the side stays.
    ask(c, frame("CALLOADLEFT", {size, (sum + 1) % 256}));
    // The data is sent in full even though the announced sum is wrong, because the verdict comes
    // only after the last byte.
    c.send(data);
    done = splitReply(c.readLine(10000));
    EXPECT_EQ(done.name, "CALLOAD");
    // Only the absence of OK is required, so the wording of the error is free to change.
    EXPECT_EQ(done.fields.at(0).find("OK"), std::string::npos);
    EXPECT_EQ(ask(c, "DIRECTION#196\r\n").fields.at(0), "RIGHT");
}

TEST(SimService, IoWordOfBothGenerations)
{
    struct Case {
        const char* serial;
        // The arm bit is part of the idle word and the trigger bit is not: the arm input reads 1
        // at rest and 0 when active, the trigger input the other way round.
        int idleWord;       // nothing active
        int triggerBit, armBit;
        int ledValues;
    } cases[] = {
        {"57", 0x0080 | 0x0200, 0x0100, 0x0080, 8},
        {"123", 0x0800 | 0x2000 | 0x4000, 0x0400, 0x0800, 12},
    };
    for (const auto& k : cases) {
        auto o = options(53);
        o.serialNumber = k.serial;
        auto sim = startSim(o);
        Client c(o.address);
        EXPECT_EQ(ask(c, "GETIO#155\r\n").fields.at(0), std::to_string(k.idleWord)) << k.serial;
        sim->setInput(IoInput::Trigger, true);
        sim->setInput(IoInput::Arm, true);
        // XOR flips each bit from its resting level, whichever that is. For serial 57, 0x0280
        // becomes 0x0300; for serial 123, 0x6800 becomes 0x6400.
        const int active = k.idleWord ^ k.triggerBit ^ k.armBit;
        EXPECT_EQ(ask(c, "GETIO#155\r\n").fields.at(0), std::to_string(active)) << k.serial;
        // Both commands touch only the bits they name: setting 0x1002 and then clearing 0x0002
        // leaves 0x1000.
        ask(c, frame("SETOUTPUTS", {0x1002}));
        ask(c, frame("CLEAROUTPUTS", {0x0002}));
        EXPECT_EQ(sim->outputs(), 0x1000);
        // The output shows up at the same bit of the I/O word. The word is masked because the two
        // inputs are still active.
        EXPECT_EQ(std::stoi(ask(c, "GETIO#155\r\n").fields.at(0)) & 0x1000, 0x1000);
        const Reply led = ask(c, frame("LEDAD", {3, 400}));
        EXPECT_EQ(splitValues(led.fields.at(0)).size(), static_cast<std::size_t>(k.ledValues)) << k.serial;
    }
    // The number of LEDAD values also depends on the dummy type: 4 here, against 8 and 12 above.
    auto o = options(53);
    o.typeText = "Hybrid III 50th";
    auto sim = startSim(o);
    Client c(o.address);
    EXPECT_EQ(splitValues(ask(c, frame("LEDAD", {1, 200})).fields.at(0)).size(), 4u);
}

TEST(SimService, SelfTestsAnswerWithTheirResultsAfterTheirDelay)
{
    auto o = options(54);
    o.ramTestResult = 0;
    o.flashTestResult = 1;
    o.flashTestAddress = 4096;
    o.sdCardTestResult = 7;
    o.selfTestDelayMs = 300;
    auto sim = startSim(o);
    Client c(o.address);
    // The clock starts before the command is sent, so the measured time cannot come out shorter
    // than the delay. There is no upper bound, as that would depend on the load of the machine.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(c, "RAMTEST#67\r\n").fields, std::vector<std::string>{"0"});
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
    // The flash test answers with an address besides its result; the other two answer with the
    // result alone.
    EXPECT_EQ(ask(c, "FLASHTEST#209\r\n").fields, (std::vector<std::string>{"1", "4096"}));
    EXPECT_EQ(ask(c, "SDCARDTEST#20\r\n").fields, std::vector<std::string>{"7"});
}

TEST(SimService, TestCommentFollowsItsCommandAsRawText)
{
    auto o = options(55);
    auto sim = startSim(o);
    Client c(o.address);
    const std::string first = c.exchange("SETTESTCOMMENT#98\r\n");
    EXPECT_NE(first.find("COMMENT"), std::string::npos);
    // The literal is split after \x03 because a hex escape takes in all hex digits that follow,
    // and the 1 and 2 would become part of it. The closing carriage return ends the text and is
    // not stored.
    c.send("Test \x03" "12, dummy 7\r");
    EXPECT_TRUE(splitReply(c.readLine()).checksumOk);
    EXPECT_EQ(sim->testComment(), "Test \x03" "12, dummy 7");
    EXPECT_EQ(ask(c, "GETTESTCOMMENT#86\r\n").fields.at(0), "Test \x03" "12, dummy 7");
    // A PC that sends its next command instead of the text gets that command answered.
    c.exchange("SETTESTCOMMENT#98\r\n");
    // The exact reply shows that the line was handled as a command, and the check after it that it
    // did not replace the stored comment.
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");
    EXPECT_EQ(sim->testComment(), "Test \x03" "12, dummy 7");
}

TEST(SimService, FirmwareLoaderExchange)
{
    // The three cases are a good upload, one the loader is told to fail, and one where no line
    // arrives at all, which must also be reported as failed.
    for (const auto& [fails, lines] : {std::pair{false, 50}, {true, 5}, {false, 0}}) {
        auto o = options(56);
        o.loaderFails = fails;
        o.loaderIdleMs = 150;
        auto sim = startSim(o);
        Client c(o.address);
        const std::string ready = c.exchange("LOADER#218\r\n");
        EXPECT_NE(ready.find("Start Sending Program File"), std::string::npos);
        for (int i = 0; i < lines; ++i) {
            c.send(":10" + std::to_string(1000 + i) + "00FFEE\n");
            // No end mark is sent, so the loader has to notice the end by the silence. The pause
            // between lines is kept far below the 150 ms idle time, or the upload would end early.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::string answer = c.readLine(3000);
        const bool failed = answer.find("failed") != std::string::npos;
        EXPECT_EQ(failed, fails || lines == 0) << answer;
        // This line follows a failure as well as a success, and has to be read before the next
        // exchange, which would otherwise get it as its answer.
        EXPECT_NE(c.readLine(3000).find("LOADER_DONE"), std::string::npos);
        EXPECT_EQ(sim->loaderLines().size(), static_cast<std::size_t>(lines));
        EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n") << "back to commands after the upload";
    }
}

TEST(SimLinks, PseudoTerminalServesTheSameProtocol)
{
    ensureApp();
    auto o = options(57);
    o.port = 0;
    o.pty = true;
    // Built directly rather than through startSim, so that a system without a pseudo-terminal
    // skips the test.
    torvan::sim::Simulator sim(o);
    if (!sim.start()) GTEST_SKIP() << "no pseudo-terminal here: " << sim.lastError();
    ASSERT_FALSE(sim.ptyPath().empty());
    QSerialPort port;
    port.setPortName(QString::fromStdString(sim.ptyPath()));
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    port.setBaudRate(115200);
    port.write("S#118\r\n");
    port.waitForBytesWritten(1000);
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The reply may arrive in pieces, so reading goes on until a newline is seen or three seconds
    // have passed.
    while (got.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until)
        if (port.waitForReadyRead(100)) got += port.readAll().toStdString();
    EXPECT_EQ(got, "S#0#201\r\n");
}

TEST(SimProgram, HelpExplainsEveryOption)
{
    ensureApp();
    QProcess p;
    p.start(QString::fromUtf8(TORVAN_SIM_BINARY), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const std::string text = p.readAllStandardOutput().toStdString();
    // Only the presence of each option name is checked, so the help text can be reworded freely.
    for (const char* opt : {"--address", "--port", "--pty", "--type", "--serial", "--cal-date", "--firmware",
                            "--trigger-mode", "--comment", "--direction", "--time-scale", "--status",
                            "--erase-sectors", "--dropout-led", "--ram-test", "--loader-fails", "--quiet", "--discovery"})
        EXPECT_NE(text.find(opt), std::string::npos) << opt;
}
