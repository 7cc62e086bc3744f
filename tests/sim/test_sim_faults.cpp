// SPDX-License-Identifier: GPL-3.0-or-later
// Faults injected on request: spoiled replies, silence, slow replies, cut
// connections and broken download streams.
#include "SimTestSupport.h"

#include <thread>

using namespace simtest;
using torvan::sim::Fault;
using torvan::sim::FaultKind;

// Injects faults into a running simulator and checks over a real socket what the client receives.
// Each test starts its own simulator, queues a fault with injectFault and sends the command that
// uses it up. The status query S#118 often follows as a probe: its normal answer shows that the
// fault is spent and that no stray bytes are left ahead of the next line.
TEST(SimFaults, SpoiledRepliesAffectOnlyTheReplyTheyTarget)
{
    // The normal reply is "S#0#201", as 83 + 35 + 48 + 35 = 201, so the wrong checksum is 202. The
    // overlong name is 60 characters in all, S and 59 X; the overlong checksum puts 12 zeros
    // before the right digits.
    struct Case {
        Fault fault;
        std::string expected;  // the spoiled reply to S (status 0)
    } cases[] = {
        {{FaultKind::WrongChecksum, "", 0, ""}, "S#0#202\r\n"},
        {{FaultKind::WrongName, "", 0, "T"}, "T#0#" + std::to_string(sum256("T#0#")) + "\r\n"},
        {{FaultKind::ExtraFields, "", 0, ""}, "S#0#0#0#" + std::to_string(sum256("S#0#0#0#")) + "\r\n"},
        {{FaultKind::OverlongField, "", 300, ""},
         "S#" + std::string(300, '0') + '#' + std::to_string(sum256("S#" + std::string(300, '0') + '#')) + "\r\n"},
        {{FaultKind::OverlongName, "", 60, ""},
         "S" + std::string(59, 'X') + "#0#" + std::to_string(sum256("S" + std::string(59, 'X') + "#0#")) + "\r\n"},
        {{FaultKind::OverlongChecksum, "", 12, ""}, "S#0#" + std::string(12, '0') + "201\r\n"},
    };
    auto o = options(40);
    auto sim = startSim(o);
    Client c(o.address);
    for (const auto& k : cases) {
        sim->injectFault(k.fault);
        EXPECT_EQ(c.exchange("S#118\r\n"), k.expected);
        EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n") << "a fault is used once";
    }
    // A fault aimed at one command waits for it.
    sim->injectFault({FaultKind::WrongChecksum, "T", 0, ""});
    // S passes untouched while the fault waits for T. The sum of "T#" is 119, so the spoiled reply
    // carries 120.
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");
    EXPECT_EQ(sim->pendingFaults(), 1);
    EXPECT_EQ(c.exchange("T#119\r\n"), "T#120\r\n");
    EXPECT_EQ(sim->pendingFaults(), 0);
}

TEST(SimFaults, SilenceSlowReplyAndClosedConnection)
{
    auto o = options(41);
    auto sim = startSim(o);
    Client c(o.address);
    sim->injectFault({FaultKind::Silence, "", 0, ""});
    EXPECT_EQ(c.exchange("S#118\r\n", 300), "");
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#0#201\r\n");

    sim->injectFault({FaultKind::SlowReply, "", 400, ""});
    // The clock starts before the command is sent, so the whole 400 ms delay falls inside the
    // measured time.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.exchange("S#118\r\n", 3000), "S#0#201\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(400));

    sim->injectFault({FaultKind::CloseConnection, "WHO_ARE_YOU", 0, ""});
    c.send("WHO_ARE_YOU#164\r\n");
    EXPECT_TRUE(c.waitClosed());
    Client again(o.address);
    EXPECT_EQ(again.exchange("S#118\r\n"), "S#0#201\r\n");
}

TEST(SimFaults, RecordChecksumAndCutStream)
{
    auto o = options(42);
    o.typeText = "Polar";
    o.status = 3;
    auto sim = startSim(o);
    Client c(o.address);
    // Polar: 6 LEDs x 2 + 2 ambient = 14 words, 29 bytes a record.
    sim->injectFault({FaultKind::BadRecordChecksum, "", 3, ""});
    // One millisecond is 10 records, hence 290 bytes; the fault's 3 counts records from zero.
    ask(c, frame("DUMPBINA", {0, 1}));
    const std::string bytes = c.readBytes(10 * 29);
    ASSERT_EQ(bytes.size(), 290u);
    for (int r = 0; r < 10; ++r) {
        unsigned sum = 0;
        for (int i = 0; i < 28; ++i) sum += static_cast<unsigned char>(bytes[static_cast<std::size_t>(r * 29 + i)]);
        const unsigned sent = static_cast<unsigned char>(bytes[static_cast<std::size_t>(r * 29 + 28)]);
        EXPECT_EQ(sent, r == 3 ? (sum + 1) & 0xFF : sum & 0xFF) << "record " << r;
    }

    sim->injectFault({FaultKind::CloseAfterBytes, "DUMPBINA", 1000, ""});
    const Reply r = ask(c, frame("DUMPBINA", {0, 100}));
    EXPECT_EQ(r.fields, (std::vector<std::string>{"14", "1000"}));
    // The reply announces 1000 records of 29 bytes, but the stream is cut after 1000 bytes, inside
    // record 34 (34 x 29 = 986). The announcement line is not part of that count.
    EXPECT_EQ(c.readBytes(29000, 2000).size(), 1000u);
    EXPECT_TRUE(c.waitClosed());
}

TEST(SimFaults, OverCapacityAnnouncementsSendNoStream)
{
    auto o = options(43);
    o.status = 3;
    auto sim = startSim(o);
    Client c(o.address);
    sim->injectFault({FaultKind::AnnounceWords, "", 1024, ""});
    EXPECT_EQ(ask(c, frame("DUMPBINA", {0, 10})).fields, (std::vector<std::string>{"1024", "100"}));
    // Stream bytes would stand in front of this reply in the client's buffer and make the
    // comparison fail.
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#3#204\r\n");
    sim->injectFault({FaultKind::AnnounceRecords, "RAWDUMP", 250001, ""});
    EXPECT_EQ(ask(c, frame("RAWDUMP", {0, 10})).fields, (std::vector<std::string>{"120", "250001"}));
    EXPECT_EQ(c.exchange("S#118\r\n"), "S#3#204\r\n");
}
