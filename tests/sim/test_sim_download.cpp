// SPDX-License-Identifier: GPL-3.0-or-later
// Download replies and binary streams: size, little-endian words, checksum byte
// per record, refused windows and the synthetic crash pulse.
#include "SimTestSupport.h"

#include <algorithm>
#include <cstdint>

using namespace simtest;

namespace {

struct Stream {
    std::vector<std::vector<std::uint16_t>> records;
    std::vector<long long> badRecords;
};

// Reads records x (2 x words + 1) bytes and checks each record's checksum byte.
Stream readStream(Client& c, int words, long long records)
{
    const std::size_t recordBytes = 2 * static_cast<std::size_t>(words) + 1;
    const std::string bytes = c.readBytes(recordBytes * static_cast<std::size_t>(records), 10000);
    EXPECT_EQ(bytes.size(), recordBytes * static_cast<std::size_t>(records));
    Stream s;
    for (std::size_t r = 0; r * recordBytes + recordBytes <= bytes.size(); ++r) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + r * recordBytes;
        std::vector<std::uint16_t> w(static_cast<std::size_t>(words));
        unsigned sum = 0;
        for (int i = 0; i < words; ++i) {
            w[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            sum += p[2 * i] + p[2 * i + 1];
        }
        if ((sum & 0xFF) != p[recordBytes - 1]) s.badRecords.push_back(static_cast<long long>(r));
        s.records.push_back(std::move(w));
    }
    return s;
}

double mm(std::uint16_t w) { return static_cast<std::int16_t>(w) / 100.0; }

}  // namespace

TEST(SimDownload, ConvertedStreamOfAHybridIII50th)
{
    auto o = options(30);
    o.typeText = "Hybrid III 50th";
    o.status = 3;
    o.recordStartMs = -50;
    o.recordStopMs = 2000;
    auto sim = startSim(o);
    Client c(o.address);
    EXPECT_EQ(frame("DUMPBINA", {-10, 400}), "DUMPBINA#-10#400#219\r\n");
    const Reply r = ask(c, "DUMPBINA#-10#400#219\r\n");
    EXPECT_EQ(r.name, "DUMPBINA");
    ASSERT_EQ(r.fields, (std::vector<std::string>{"26", "4100"}));
    const Stream s = readStream(c, 26, 4100);
    EXPECT_TRUE(s.badRecords.empty());
    EXPECT_EQ(c.readBytes(1, 200), "") << "no trailer after the records";

    // Before the trigger every LED rests; the pulse pushes each in by tens of mm and lets it go again.
    const auto& first = s.records.front();
    for (int k = 0; k < 12; ++k) {
        const double rest = mm(first[static_cast<std::size_t>(2 * k)]);
        double least = rest;
        for (const auto& rec : s.records) least = std::min(least, mm(rec[static_cast<std::size_t>(2 * k)]));
        EXPECT_GT(rest - least, 10.0) << "LED " << k;
        EXPECT_LT(rest - least, 45.0) << "LED " << k;
        EXPECT_NEAR(mm(s.records.back()[static_cast<std::size_t>(2 * k)]), rest, 0.01) << "LED " << k;
    }
    // Ambient words are counts / 2: a few hundred.
    for (const auto& rec : s.records) {
        EXPECT_GT(rec[24], 300);
        EXPECT_LT(rec[25], 1000);
    }
    // The recording stays in memory: the same window again gives the same words.
    ask(c, "DUMPBINA#-10#400#219\r\n");
    const Stream again = readStream(c, 26, 4100);
    EXPECT_EQ(again.records, s.records);
}

TEST(SimDownload, WorldSidRawFramesAndDroppedLed)
{
    auto o = options(31);
    o.serialNumber = "123";
    o.status = 3;
    o.dropoutLed = 4;
    o.dropoutFromMs = 0.0;
    o.dropoutToMs = 5.0;
    auto sim = startSim(o);
    Client c(o.address);
    EXPECT_EQ(frame("RAWDUMP", {-10, 400}), "RAWDUMP#-10#400#171\r\n");
    const Reply r = ask(c, frame("RAWDUMP", {-2, 10}));
    ASSERT_EQ(r.fields, (std::vector<std::string>{"120", "120"}));
    const Stream s = readStream(c, 120, 120);
    EXPECT_TRUE(s.badRecords.empty());
    // LED 4 is red pair 4: top sensor words 16/17. Record 20 is t = 0 ms, record 80 t = 6 ms.
    const auto& hidden = s.records[20];
    const auto& seen = s.records[80];
    const int redTopAmbient = 42;
    EXPECT_LT(hidden[16] - hidden[redTopAmbient], 30000);
    EXPECT_LT(hidden[17] - hidden[redTopAmbient + 1], 30000);
    EXPECT_GE(std::max(seen[16] - seen[redTopAmbient], seen[17] - seen[redTopAmbient + 1]), 30000);

    // The converted download of the same instrument: 18 LEDs x 3 + 6 ambient, error code 7 while unseen.
    const Reply conv = ask(c, frame("DUMPBINA", {-2, 10}));
    ASSERT_EQ(conv.fields, (std::vector<std::string>{"60", "120"}));
    const Stream cs = readStream(c, 60, 120);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(cs.records[20][static_cast<std::size_t>(12 + a)], 700);
        EXPECT_NE(cs.records[80][static_cast<std::size_t>(12 + a)], 700);
    }
}

TEST(SimDownload, BallisticSamplesTwiceAsFast)
{
    auto o = options(32);
    o.typeText = "Ballistic";
    o.status = 3;
    auto sim = startSim(o);
    Client c(o.address);
    const Reply r = ask(c, frame("DUMPBINA", {0, 10}));
    EXPECT_EQ(r.fields, (std::vector<std::string>{"12", "200"}));
    EXPECT_TRUE(readStream(c, 12, 200).badRecords.empty());
}

struct WindowCase {
    int status;
    long long start, stop;
    const char* first;
    const char* second;
};

TEST(SimDownload, WindowsOutsideTheRecordingAreRefused)
{
    const WindowCase cases[] = {
        {3, -100, 400, "BAD", "41000"}, {3, -10, 2500, "60", "BAD"}, {3, 100, 100, "60", "BAD"},
        {3, 2000, 2100, "BAD", "BAD"},  {0, -10, 400, "BAD", "BAD"},
    };
    for (const auto& k : cases) {
        auto o = options(33);
        o.status = k.status;
        auto sim = startSim(o);
        Client c(o.address);
        for (const char* cmd : {"DUMPBINA", "RAWDUMP"}) {
            const Reply r = ask(c, frame(cmd, {k.start, k.stop}));
            ASSERT_EQ(r.fields.size(), 2u);
            EXPECT_EQ(r.fields[0] == "BAD", std::string(k.first) == "BAD") << cmd << ' ' << k.start << ' ' << k.stop;
            EXPECT_EQ(r.fields[1] == "BAD", std::string(k.second) == "BAD") << cmd << ' ' << k.start << ' ' << k.stop;
            // A refused window sends no stream: the next command is answered at once.
            EXPECT_EQ(c.exchange("S#118\r\n"), "S#" + std::to_string(k.status) + '#' +
                                                   std::to_string(sum256("S#" + std::to_string(k.status) + '#')) + "\r\n");
        }
    }
}
