// SPDX-License-Identifier: GPL-3.0-or-later
// What a real instrument may do that is less convenient than the usual: line
// ends, slow lines, replies in pieces or late, a stream that stops for a while,
// an erase that lingers or answers unasked, a cable pulled, numbers with '+'.
// Each is checked from the PC's side of a real socket (127.0.19.N).
#include "SimTestSupport.h"

#include <thread>

using namespace simtest;
using torvan::sim::Fault;
using torvan::sim::FaultKind;
using Clock = std::chrono::steady_clock;

namespace {

// Starts simulators with inconvenient but permitted behaviour and checks what a blocking client
// sees of it. The behaviour comes from options set before the start, from update() while running,
// or from an injected fault meant for one command. Many checks pair a read that is too short, and
// must return nothing, with a later one that must return the whole reply, so the waits are chosen
// around the simulator's delays. The addresses are moved to 127.0.19.N, which lets the numbers
// here repeat those given to options() elsewhere.
torvan::sim::SimulatorOptions at(int n)
{
    torvan::sim::SimulatorOptions o = options(n);
    o.address = "127.0.19." + std::to_string(n);
    return o;
}

// The body must end in '#', because the checksum covers that character but not the line end:
// "S#3#" becomes "S#3#204" and the end.
std::string line(const std::string& body, const std::string& end = "\r\n")
{
    return body + std::to_string(sum256(body)) + end;
}

long long msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

}  // namespace

TEST(SimLiberties, RepliesEndInLineFeedAloneWhenAsked)
{
    auto o = at(1);
    o.lineEnd = "\n";
    o.status = 3;
    auto sim = startSim(o);
    Client c(o.address);
    EXPECT_EQ(c.exchange("S#118\r\n"), line("S#3#", "\n"));
    EXPECT_EQ(c.exchange("DUMPINFO#133\r\n"), line("DUMPINFO#-50#2000#", "\n"));
    // The download announcement too; its stream follows as usual.
    EXPECT_EQ(c.exchange(frame("DUMPBINA", {0, 1})), line("DUMPBINA#60#10#", "\n"));
    // One millisecond gives 10 records of 60 words, each 2 x 60 + 1 = 121 bytes, so 1210 in all.
    EXPECT_EQ(c.readBytes(10 * 121).size(), 1210u);
}

TEST(SimLiberties, ASlowLineSendsAtItsByteRate)
{
    auto o = at(2);
    o.status = 3;
    o.typeText = "Polar";  // 14 words: 29 bytes a record
    o.byteRate = 20000;
    auto sim = startSim(o);
    Client c(o.address);
    // Taken before the request, so that no part of the transfer is missed by the lower bound
    // below.
    const auto t0 = Clock::now();
    ask(c, frame("DUMPBINA", {0, 40}));  // 400 records, 11,600 bytes
    EXPECT_EQ(c.readBytes(400 * 29, 5000).size(), 400u * 29u);
    // 11600 bytes at 20000 a second take 580 ms. Multiplying first matters, as 11600 / 20000 is 0
    // in integers.
    EXPECT_GE(msSince(t0), 11600 * 1000 / 20000) << "no faster than the line";
}

TEST(SimLiberties, RepliesInPiecesAndLateReplies)
{
    auto o = at(3);
    auto sim = startSim(o);
    Client c(o.address);

    sim->injectFault({FaultKind::SplitReply, "S", 150, "", 3});
    c.send("S#118\r\n");
    EXPECT_EQ(c.readLine(60), "") << "only a piece has come";
    // Bytes in the buffer tell a reply in pieces from silence; the next readLine joins the rest to
    // them.
    EXPECT_GT(c.buffered(), 0u);
    EXPECT_EQ(c.readLine(1000), "S#0#201\r\n");

    // Every reply in pieces, from the options.
    sim->update([](torvan::sim::SimulatorOptions& s) {
        s.replyPieces = 4;
        s.replyPieceDelayMs = 20;
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");

    // A late reply comes after the time the PC waits, and is then the next line.
    sim->update([](torvan::sim::SimulatorOptions& s) {
        s.replyPieces = 1;
        s.replyDelayMs = 300;
    });
    // The 100 ms wait ends before the 300 ms delay. The late line has to be read before another
    // command goes out, or it would be taken for that command's answer.
    EXPECT_EQ(c.exchange("S#118\r\n", 100), "");
    EXPECT_EQ(c.readLine(1000), "S#0#201\r\n");
}

TEST(SimLiberties, AStreamStopsAfterItsRecordsForAWhile)
{
    auto o = at(4);
    o.status = 3;
    auto sim = startSim(o);
    Client c(o.address);
    // The window of 50 ms holds 500 records. The stream sends 100 of them, rests for 400 ms and
    // then sends the other 400.
    sim->injectFault({FaultKind::StreamPause, "DUMPBINA", 400, "", 100});
    EXPECT_EQ(ask(c, frame("DUMPBINA", {-10, 40})).fields, (std::vector<std::string>{"60", "500"}));
    EXPECT_EQ(c.readBytes(100 * 121, 300).size(), 100u * 121u);
    const auto t0 = Clock::now();
    // This 200 ms read falls inside the pause; a timed-out readBytes returns what it has, here
    // nothing.
    EXPECT_EQ(c.readBytes(1, 200), "") << "the stream stops after record 100";
    EXPECT_EQ(c.readBytes(400 * 121, 3000).size(), 400u * 121u) << "and then goes on to its end";
    EXPECT_GE(msSince(t0), 150);
    // No byte may follow the last record, or the status reply below would not start at the front
    // of the buffer.
    EXPECT_EQ(c.readBytes(1, 100), "");
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#3#204\r\n");
}

TEST(SimLiberties, ADroppedLinkOrPulledCableSaysNothingAndStaysOpen)
{
    auto o = at(5);
    auto sim = startSim(o);
    Client c(o.address);
    sim->injectFault({FaultKind::DropLink, "S", 0, ""});
    EXPECT_EQ(c.exchange("S#118\r\n", 200), "");
    EXPECT_EQ(c.exchange("WHO_ARE_YOU#164\r\n", 200), "") << "nothing after it either";
    EXPECT_FALSE(c.waitClosed(200)) << "no close";
    // The count separates a command that was ignored from one that was carried out with its reply
    // lost.
    EXPECT_EQ(sim->commandCount("WHO_ARE_YOU"), 0) << "nothing that came was acted on";
}

TEST(SimLiberties, ADroppedLinkEndsWithItsClient)
{
    auto o = at(10);
    auto sim = startSim(o);
    {
        // The inner scope destroys the client and so closes its socket, which is what ends the
        // dropped link.
        Client c(o.address);
        sim->injectFault({FaultKind::DropLink, "S", 0, ""});
        EXPECT_EQ(c.exchange("S#118\r\n", 200), "");
    }
    // The next client (a reconnect) is served as usual.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The simulator serves one client at a time; the sleep above gives it time to notice that the
    // first has gone.
    Client again(o.address);
    EXPECT_EQ(again.exchange("S#118\r\n"), "S#0#201\r\n");
}

TEST(SimLiberties, APulledCableCanBePluggedBack)
{
    auto o = at(6);
    auto sim = startSim(o);
    Client c(o.address);
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");
    sim->setCablePulled(true);
    EXPECT_TRUE(sim->cablePulled());
    EXPECT_EQ(c.exchange("S#118\r\n", 200), "");
    EXPECT_FALSE(c.waitClosed(100));
    sim->setCablePulled(false);
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n") << "what was sent meanwhile is lost";

    // This drop ends by itself after 300 ms. The 100 ms read and the 350 ms sleep together outlast
    // it, and the same connection then works again.
    sim->injectFault({FaultKind::DropLink, "S", 300, ""});
    EXPECT_EQ(c.exchange("S#118\r\n", 100), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");
}

TEST(SimLiberties, AnEraseMayReportEverySectorErasedBeforeItsAnswerOrAnswerUnasked)
{
    for (bool unprompted : {false, true}) {
        SCOPED_TRACE(unprompted ? "unprompted" : "with a query");
        auto o = at(unprompted ? 8 : 7);
        // Four sectors of 10 ms are done after 40 ms, and the hold of 300 ms puts the answer at
        // about 340 ms. The first sleep of 60 ms lands after the sectors, the three queries run
        // until about 150 ms, and the next 300 ms sleep passes the end of the hold.
        o.eraseSectors = 4;
        o.eraseSectorMs = 10.0;
        o.eraseHoldMs = 300.0;
        o.eraseAnswerUnprompted = unprompted;
        auto sim = startSim(o);
        Client c(o.address);
        c.send("ERASE#147\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        // The sectors are done: "4 of 4" until the hold is over.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.exchange("E#104\r\n"), line("E#4#4#"));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (unprompted) {
            // The answer has come on its own; the query gets its own line.
            EXPECT_EQ(c.readLine(200), line("ERASE#0#"));
            EXPECT_EQ(c.exchange("E#104\r\n"), line("E#4#4#"));
        } else {
            EXPECT_EQ(c.readLine(100), "") << "nothing unasked";
            EXPECT_EQ(c.exchange("E#104\r\n"), line("ERASE#0#"));
            // The query that collects the final answer gets its own progress line as well. It must
            // be read here, or the status exchange below would return it.
            EXPECT_EQ(c.readLine(), line("E#4#4#"));
        }
        EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");
    }
}

TEST(SimLiberties, NumbersWithPlusSignsAndThePositionListAtItsLongest)
{
    auto o = at(9);
    o.status = 3;
    auto sim = startSim(o);
    Client c(o.address);
    // Read before any option changes, as the reference for the longest form compared at the end.
    const std::string positions = ask(c, "CURRENT_POSITIONS#109\r\n").fields.at(1);
    sim->update([](torvan::sim::SimulatorOptions& s) { s.plusSigns = true; });
    EXPECT_EQ(c.exchange("S#118\r\n"), line("S#+3#"));
    // Only numbers without a minus sign gain a plus; -50 stays as it is.
    EXPECT_EQ(ask(c, "DUMPINFO#133\r\n").fields, (std::vector<std::string>{"-50", "+2000"}));
    EXPECT_EQ(ask(c, "SHOW_LEDRIB#117\r\n").fields.at(1), "+1,+2,+3,+4,+5,+6,+1,+2,+3,+4,+5,+6,");
    EXPECT_EQ(ask(c, frame("DUMPBINA", {0, 1})).fields, (std::vector<std::string>{"+60", "+10"}));
    EXPECT_EQ(c.readBytes(1210).size(), 1210u);
    // Texts keep their form.
    EXPECT_EQ(ask(c, "SERIAL_NUMBER#11\r\n").fields.at(0), "57");
    EXPECT_EQ(ask(c, "FIRMWARE#128\r\n").fields.at(0), "TN 6.0.3");

    sim->update([](torvan::sim::SimulatorOptions& s) { s.longestPositions = true; });
    const Reply longest = ask(c, "CURRENT_POSITIONS#109\r\n");
    ASSERT_EQ(longest.fields.size(), 2u);
    EXPECT_EQ(longest.fields[1].size(), 255u);
    // The same values (give or take the wobble of a live LED) in longer text.
    std::vector<double> before, after;
    // Each value is the text up to its comma, so "1.5,2," gives 1.5 and 2, and text after the last
    // comma would be dropped. Comparing the pointer picks the vector that the values go to.
    for (const auto* list : {&positions, &longest.fields[1]}) {
        std::vector<double>& out = list == &positions ? before : after;
        std::size_t from = 0;
        for (std::size_t comma; (comma = list->find(',', from)) != std::string::npos; from = comma + 1)
            out.push_back(std::stod(list->substr(from, comma - from)));
    }
    // The sizes must agree before the loop below indexes both vectors.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1.0) << i;
}
