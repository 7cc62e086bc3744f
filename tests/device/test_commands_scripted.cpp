// SPDX-License-Identifier: GPL-3.0-or-later
// Command logic against byte-exact scripted replies: erase progress arithmetic,
// status range, the 30-word download and its checksum, over-capacity refusals.
#include <gtest/gtest.h>

#include "support/FakeOperator.h"
#include "ScriptedLink.h"
#include "device/Device.h"

namespace torvan {
namespace {

using testing::FakeOperator;
using testing::replyLine;
using testing::ScriptedLink;

// Runs the device functions against a ScriptedLink held in memory, with Rig supplying an AppState
// that already counts as connected. A test sets the link's answer function, calls EraseStatus,
// Erase, CheckStatus or Download, then compares the result with the commands written, the messages
// shown and the data record. Replies are queued during the write itself, so no test waits for an
// instrument. A failed exchange gives -1 and a lost connection -2, and a failed download must
// leave the earlier record as it was.
struct Rig {
    AppState app;
    ScriptedLink* link = nullptr;
    FakeOperator op;
    DeviceInfo info;
    DataSet record;

    explicit Rig(int connectionType = 1)
    {
        auto l = std::make_unique<ScriptedLink>();
        // Taken before the move, which leaves l empty. The session owns the link and this pointer
        // only observes it, so it must not be used once a call has dropped the session.
        link = l.get();
        app.instrumentSession = std::move(l);
        app.resourceManager = true;
        app.connectionType = connectionType;
        app.linkStatus = 3;
    }
};

// `words` per record, `records` records, record r word i = r * 7 + i; the
// record `badRecord` gets a checksum one more than its sum.
std::string stream(int words, int records, int badRecord = -1)
{
    // A record is its words, low byte first, followed by one checksum byte: the sum of the data
    // bytes modulo 256. 30 words thus make 61 bytes. The last word of record 4099 is 28722, or
    // 0x7032, sent as 0x32 then 0x70.
    std::string s;
    s.reserve(static_cast<std::size_t>(records) * (2 * words + 1));
    for (int r = 0; r < records; ++r) {
        unsigned sum = 0;
        for (int i = 0; i < words; ++i) {
            const unsigned w = static_cast<unsigned>(r * 7 + i) & 0xFFFFu;
            s += static_cast<char>(w & 0xFF);
            s += static_cast<char>(w >> 8);
            sum += (w & 0xFF) + (w >> 8);
        }
        // The default badRecord of -1 equals no record index, so all checksums are then right.
        s += static_cast<char>((sum + (r == badRecord ? 1 : 0)) & 0xFF);
    }
    return s;
}

DownloadRequest window(int mode)
{
    // The two strings are the time range held in the instrument; -10 to 400 lies inside it, so the
    // window checks pass.
    return {mode, -10, 400, "-50", "2000"};
}

TEST(EraseStatus, ProgressIsDoneOverTotalAndDoneEqualTotalDoesNotMoveTheBar)
{
    struct Case {
        std::vector<std::string> replies;  // one per progress query
        int result;
        std::vector<int> progress;
        std::vector<std::string> popups;
    };
    // Progress is a truncated percentage: 10 of 40 gives 25 and 1 of 3 gives 33, while 40 of 40
    // adds no entry. A garbled progress line is passed over and polling goes on. The ERASE line
    // ends the loop and its field becomes the result, as the 2 in the second case. "ERASE#0#1"
    // fails because its checksum would have to be 230.
    const Case cases[] = {
        {{replyLine("E", {"10", "40"}), replyLine("E", {"20", "40"}), replyLine("E", {"40", "40"}),
          replyLine("ERASE", {"0"}) + replyLine("E", {"40", "40"})},
         0, {25, 50}, {}},
        {{replyLine("E", {"1", "3"}), "E#garbled\r\n", replyLine("ERASE", {"2"}) + replyLine("E", {"3", "3"})},
         2, {33}, {}},
        // A final answer that does not check ends the erase with its popup.
        {{replyLine("E", {"5", "10"}), "ERASE#0#1\r\n"}, -1, {50}, {"COMM ERROR"}},
        // No answer at all: the failure exit.
        {{replyLine("E", {"5", "10"}), ""}, -1, {50}, {}},
    };
    for (const Case& c : cases) {
        Rig rig;
        std::size_t next = 0;
        rig.link->answer = [&](const std::string& cmd) -> std::string {
            // The number is the checksum of the text before it: 'E' is 69 and '#' 35, together
            // 104. Once the replies run out, the empty string acts as an instrument that stays
            // silent.
            if (cmd == "E#104\r\n")
                return next < c.replies.size() ? c.replies[next++] : std::string();
            if (cmd == "DUMPINFO#133\r\n")
                return replyLine("DUMPINFO", {"0", "0"});
            return {};
        };
        for (const auto& title : c.popups)
            rig.op.expectMessage(title);
        EXPECT_EQ(EraseStatus(rig.app, rig.op, rig.info, 0), c.result);
        EXPECT_EQ(rig.op.progressValues(), c.progress);
        EXPECT_EQ(rig.op.progressTitles(), std::vector<std::string>{"ERASE Status"});
        EXPECT_FALSE(rig.op.progressIsOpen());
        ASSERT_FALSE(rig.link->timeouts.empty());
        // Polling starts with a 10-second timeout, and 2 seconds must be back in force on every
        // exit, failures included.
        EXPECT_EQ(rig.link->timeouts.front(), 10000);
        EXPECT_EQ(rig.link->timeoutMs(), 2000);
        if (c.result >= 0) {
            EXPECT_EQ(rig.link->written.back(), "DUMPINFO#133\r\n");
            EXPECT_EQ(rig.op.lastStatus(), "Connected - Idle");
            EXPECT_TRUE(rig.link->incoming.empty()) << "the line after the final answer is read";
        }
        if (c.popups.size() == 1) {
            EXPECT_EQ(rig.op.messages().at(0).text, " in erase status");
        }
    }
}

TEST(Erase, AWriteThatFailsIsReportedAndNothingIsPolled)
{
    // Whatever made the write fail, the erase says it did not happen; a link that
    // died is reported once, by the next exchange.
    for (int writeResult : {LinkError, LinkLost}) {
        Rig rig;
        rig.link->writeResult = writeResult;
        rig.op.expectMessage("Comm Error");
        EXPECT_EQ(Erase(rig.app, rig.op), -1);
        EXPECT_EQ(rig.op.messages().at(0).text, "in Erase, memory not erased");
        EXPECT_TRUE(rig.app.instrumentSession != nullptr);
        EXPECT_EQ(rig.op.lastStatus(), "");
        // ScriptedLink records a command before it returns writeResult, so the single entry is the
        // failed erase command.
        EXPECT_EQ(rig.link->written.size(), 1u) << "nothing is polled";
        if (writeResult == LinkLost) {
            rig.op.expectMessage("Communication Error");
            // -2 sets a lost connection apart from an ordinary failure. The call also drops the
            // session, so rig.link is not touched after it.
            EXPECT_EQ(CheckStatus(rig.app, rig.op), -2);
            EXPECT_EQ(rig.op.messages().at(1).text, linktext::LostText);
            EXPECT_TRUE(rig.app.instrumentSession == nullptr);
        }
    }
}

TEST(CheckStatus, OnlyZeroToThreeIsAStatus)
{
    struct Case {
        std::string reply;
        int expected;
        bool popup;
    };
    // Well-formed replies outside 0 to 3 give -1 silently; only a wrong checksum or a wrong name
    // raises the popup. "S#0#" sums to 201, so 200 is off by one, while the "T" line has a correct
    // checksum but the wrong name.
    const Case cases[] = {
        {replyLine("S", {"2"}), 2, false},
        {replyLine("S", {"0"}), 0, false},
        {replyLine("S", {"7"}), -1, false},
        {replyLine("S", {"-1"}), -1, false},
        {"S#118\r\n", -1, false},  // no data field: the checksum text is no status
        {"S#0#200\r\n", -1, true},
        {replyLine("T", {}), -1, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.link->answer = [&](const std::string&) { return c.reply; };
        if (c.popup)
            rig.op.expectMessage("COMM ERROR");
        EXPECT_EQ(CheckStatus(rig.app, rig.op), c.expected) << c.reply;
        EXPECT_EQ(rig.link->written, std::vector<std::string>{"S#118\r\n"});
        if (c.popup) {
            EXPECT_EQ(rig.op.messages().at(0).text, "in check status");
        }
    }
}

TEST(Download, ThirtyWordsTimes4100RecordsFillExactly123000Words)
{
    Rig rig;
    rig.link->answer = [](const std::string& cmd) {
        EXPECT_EQ(cmd, "DUMPBINA#-10#400#219\r\n");
        return replyLine("DUMPBINA", {"30", "4100"}) + stream(30, 4100);
    };
    ASSERT_EQ(Download(rig.app, rig.op, rig.record, window(ConvertedDownload)), 0);
    EXPECT_EQ(rig.record.sampleCount, 4100);
    EXPECT_EQ(rig.record.columnCount, 30);
    ASSERT_GE(rig.record.rawWords.size(), 123000u);
    EXPECT_EQ(rig.record.rawWords[0], 0);
    EXPECT_EQ(rig.record.rawWords[29], 29);
    EXPECT_EQ(rig.record.rawWords[30], 7);
    // Index 122999 is 4099 * 30 + 29, the last word of the last record.
    EXPECT_EQ(rig.record.rawWords[122999], 4099 * 7 + 29);
    EXPECT_TRUE(rig.link->incoming.empty());
    EXPECT_EQ(rig.op.progressValues().front(), 0);
    EXPECT_EQ(rig.op.progressValues().back(), 99);
    // Integer division: 40 rounds of event processing over 4100 records.
    EXPECT_EQ(rig.op.eventsProcessed(), 4100 / 102);
    EXPECT_FALSE(rig.op.progressIsOpen());
    EXPECT_EQ(rig.op.lastStatus(), "Connected - Idle");
}

TEST(Download, OneBadChecksumFailsTheWholeDownloadAfterAllRecordsAreRead)
{
    Rig rig;
    // A recognisable earlier record of 2 samples by 5 columns. The bad checksum comes only at
    // record 2000, after many good ones, and still none of the new data may show up here.
    rig.record.rawWords.assign(10, 0xBEEF);
    rig.record.sampleCount = 2;
    rig.record.columnCount = 5;
    rig.link->answer = [](const std::string&) { return replyLine("DUMPBINA", {"30", "4100"}) + stream(30, 4100, 2000); };
    rig.op.expectMessage("COMM ERROR");
    EXPECT_EQ(Download(rig.app, rig.op, rig.record, window(ConvertedDownload)), -1);
    EXPECT_EQ(rig.op.messages().at(0).text, "in data download - download aborted");
    EXPECT_TRUE(rig.link->incoming.empty()) << "the stream is read to its end";
    EXPECT_EQ(rig.record.rawWords, std::vector<std::uint16_t>(10, 0xBEEF));
    EXPECT_EQ(rig.record.sampleCount, 2);
    EXPECT_EQ(rig.record.columnCount, 5);
}

TEST(Download, RawDownloadForThePcSetsSixtyColumnsWhateverTheWordCount)
{
    Rig rig;
    rig.link->answer = [](const std::string& cmd) {
        EXPECT_EQ(cmd, "RAWDUMP#-10#400#171\r\n");
        return replyLine("RAWDUMP", {"30", "50"}) + stream(30, 50);
    };
    ASSERT_EQ(Download(rig.app, rig.op, rig.record, window(RawDownload)), 0);
    // The column count follows the download mode and not the announced 30. The stream holds 50 *
    // 30 = 1500 words, so sampleCount times columnCount is not the number of words received here.
    EXPECT_EQ(rig.record.columnCount, 60);
    EXPECT_EQ(rig.record.sampleCount, 50);
    EXPECT_GE(rig.record.rawWords.size(), 1500u);
}

// Announcements that cannot be held are refused before any record is read, and
// on a serial line what follows is read off and dropped, so the link stays usable.
TEST(Download, OverCapacityAnnouncementsAreRefusedAndTheSerialLineIsDrained)
{
    struct Case {
        std::string words, records;
        std::string textPart;
    };
    // The record width and the total are limited separately: 1024 words are refused although 10
    // such records are only 10240 words, while 120 words are accepted as a width but 250002
    // records of them make 30000240.
    const Case cases[] = {
        {"1024", "10", "words per record"},
        {"120", "250002", "words in the window"},
        {"x", "10", "no usable record size"},
        {"30", "-1", "no usable record size"},
    };
    for (const Case& c : cases) {
        Rig rig(0);
        rig.record.rawWords.assign(3, 7);
        rig.record.sampleCount = 1;
        rig.link->answer = [&](const std::string&) {
            return replyLine("RAWDUMP", {c.words, c.records}) + std::string(5000, '\x55');
        };
        rig.op.expectMessage("COMM ERROR");
        EXPECT_EQ(Download(rig.app, rig.op, rig.record, window(RawDownload)), -1);
        EXPECT_NE(rig.op.messages().at(0).text.find(c.textPart), std::string::npos) << rig.op.messages().at(0).text;
        EXPECT_TRUE(rig.op.progressTitles().empty());
        EXPECT_TRUE(rig.link->incoming.empty());
        EXPECT_TRUE(rig.app.instrumentSession != nullptr);
        EXPECT_EQ(rig.record.rawWords, std::vector<std::uint16_t>(3, 7));
        EXPECT_EQ(rig.record.sampleCount, 1);
    }
}

TEST(Download, WindowChecksComeFirstAndSendNothing)
{
    struct Case {
        int start, stop;
        std::string text;
    };
    // Equal times count as an empty window and are refused. The last case breaks two rules,
    // starting before -50 and stopping before it starts, and shows that the order of the times is
    // checked first.
    const Case cases[] = {
        {400, 400, "Start Time >= Stop Time"},
        {-100, 400, "Download Start Time < Data in Torvan Start Time"},
        {-10, 2500, "Download Stop Time > Data in Torvan Stop Time"},
        {-100, -200, "Start Time >= Stop Time"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.op.expectMessage("Download Error");
        EXPECT_EQ(Download(rig.app, rig.op, rig.record, {ConvertedDownload, c.start, c.stop, "-50", "2000"}), -1);
        EXPECT_EQ(rig.op.messages().at(0).text, c.text);
        EXPECT_TRUE(rig.link->written.empty());
    }
}

}  // namespace
}  // namespace torvan
