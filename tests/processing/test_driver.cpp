// SPDX-License-Identifier: GPL-3.0-or-later
// The download-and-process driver against the simulated instrument over real TCP
// on loopback (one address per test), and on a scripted link where exact words matter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/ScriptedLink.h"
#include "device/SimRig.h"
#include "processing/ConvertWorldsidData.h"
#include "processing/DataSetCodes.h"
#include "session/Download.h"
#include "sim/cal/CalibrationGenerator.h"
#include "support/TestFolder.h"

namespace torvan {
namespace {

using testing::SimRig;

// Compacted, this gives fourteen characters, D0RIBS04LEOUDS; an axis letter and a 0 then complete
// a sixteen-character channel code.
const std::string FirstCell = "D 0 RIBS 04 LE OU DS X/Y ";

// The first cell ignores dims and keeps its X/Y text even for a 3D type. The third channel code of
// a WorldSID record still ends in Z0, so the axis in a code does not come from the cell text.
std::vector<std::string> codeCells(int leds, const char* dims = "X/Y")
{
    std::vector<std::string> cells;
    for (int n = 0; n < leds; ++n) {
        // The rib number wraps so that it stays one digit behind the literal 0: n = 8 gives 09 and
        // n = 9 gives 01 again.
        const std::string rib = std::to_string(n % 9 + 1);
        cells.push_back(n == 0 ? FirstCell : "D 0 RIBS 0" + rib + " LE MI DS " + dims + " ");
    }
    return cells;
}

// Owns a folder for the length of a test: the destructor deletes it with its contents. Declare it
// ahead of the rig that reads from it, so that it is destroyed after the rig.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name)
        : path(torvan::testing::freshTestFolder("torvan-driver-" + name + "_"))
    {
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// A connected rig holding a recording of -50 .. 2000 ms, laid out for its type.
struct DriverRig : SimRig {
    // The state, the workspace and the inherited record live as long as the rig, so a second run()
    // starts from what the first one left. The tests on kept offsets and failed downloads depend
    // on this.
    ConversionState state;
    Workspace workspace;
    session::DownloadInputs in;

    // The lambda is handed to the base before state, workspace and in are constructed, so it must
    // read constructor parameters and not those members.
    DriverRig(int n, const std::string& type, const std::string& serial, bool left = true)
        : SimRig(n, [&](sim::SimulatorOptions& o) {
              o.typeText = type;
              o.serialNumber = serial;
              o.status = 3;
              o.leftSide = left;
          })
    {
    }

    ::testing::AssertionResult connect()
    {
        // The link has to be up before GetTNinfo can question the instrument. A failure is
        // returned with its text, so ASSERT_TRUE in the test prints the reason.
        auto ok = connectTcp();
        if (!ok)
            return ok;
        if (GetTNinfo(app, op, info) != 0)
            return ::testing::AssertionFailure() << "GetTNinfo failed";
        // The inputs below are derived from what the instrument reported, not from the constructor
        // arguments. Tests that need other values must set them after connect(), which would
        // overwrite earlier ones.
        in.deviceType = info.deviceType;
        in.calDate = info.calDate;
        in.triggerMode = info.triggerMode;
        const bool threeD = info.profile().coordsPerLed == 3;
        in.directionValue = info.deviceType == WorldSid || info.deviceType == WorldSid5th ? "LE" : "CX";
        in.directionLabel = in.directionValue == "LE" ? "Left Side" : "CENTER in X Dir";
        in.serialNumber = info.serialNumber;
        in.testComment = "sled 17";
        // A window of 50 ms across the trigger; at 0.1 ms per sample it yields 500 rows. It starts
        // 10 ms before the trigger, which is just enough for new channel offsets to be computed.
        in.startTimeMs = -10;
        in.stopTimeMs = 40;
        in.dataStartText = info.dataStartMs;
        in.dataStopText = info.dataStopMs;
        // One cell per LED of the reported type, so the code table matches the geometry of the
        // record.
        in.ledCodeCells = codeCells(info.profile().ledCount, threeD ? "XYZ" : "X/Y");
        in.connectSerialValue = info.serialValue;
        in.testDate = "12-31-2026";
        return ::testing::AssertionSuccess();
    }

    // Returns 0 on success and -1 when the download or the conversion is refused.
    int run() { return session::GetTorvanData(app, op, record, state, in, workspace); }
    // The count runs over the whole life of the simulator, not per run: after two raw downloads it
    // is 2.
    int commands(const std::string& name) const { return sim.commandCount(name); }
};

// Mode 1 fetches converted data with DUMPBINA, mode 2 fetches raw words with RAWDUMP and converts
// them here. The switch lies between serial numbers 100 and 101 and applies to the WorldSID types;
// a SID-IIs with 101 stays in mode 1.
TEST(DownloadDriver, ModeFollowsTypeAndSerialNumber)
{
    EXPECT_EQ(session::downloadModeFor(WorldSid, 100), 1);
    EXPECT_EQ(session::downloadModeFor(WorldSid, 101), 2);
    EXPECT_EQ(session::downloadModeFor(WorldSid5th, 101), 2);
    EXPECT_EQ(session::downloadModeFor(Hybrid50th, 500), 1);
    EXPECT_EQ(session::downloadModeFor(SidIIs, 101), 1);
}

TEST(DownloadDriver, CodeCellsAreCompacted)
{
    EXPECT_EQ(LedCodeCell::channelCode(FirstCell, 'X'), "D0RIBS04LEOUDSX0");
    // Text behind the axis label has no effect on the code.
    EXPECT_EQ(LedCodeCell::channelCode("D 0 RIBS 04 LE OU DS X/Y  and more", 'X'), "D0RIBS04LEOUDSX0");
    // A short cell is completed with blanks.
    EXPECT_EQ(LedCodeCell::channelCode("D 0 RIBS", 'X'), "D0RIBS        X0");
    // With nothing to compact, the fourteen leading places are blank and the axis and the 0 keep
    // their fixed positions.
    EXPECT_EQ(LedCodeCell::channelCode("", 'X'), std::string(14, ' ') + "X0");
}

TEST(DownloadDriver, TodaysDateIsMonthDayYear)
{
    // Taken twice around the call, so that a run across midnight still compares.
    auto today = [] {
        const std::time_t now = std::time(nullptr);
        char text[16] = {};
        // Ten characters and the terminator fit the buffer. Local time is used, so the comparison
        // holds in the time zone of the machine.
        std::strftime(text, sizeof text, "%m-%d-%Y", std::localtime(&now));
        return std::string(text);
    };
    const std::string before = today();
    const std::string date = session::currentTestDate();
    const std::string after = today();
    ASSERT_EQ(date.size(), 10u);
    EXPECT_TRUE(date == before || date == after) << date;
}

TEST(DownloadDriver, AmbientCodesOfEveryLayout)
{
    // Slots count from 0 and leave out the time column, so slot s describes sample column s + 1.
    struct Case {
        DeviceType type;
        std::vector<std::pair<int, const char*>> slots;
    };
    // Where a RIBS entry is listed, it is the last LED code and pins the border to the ambient
    // codes. For WorldSid5th the last of 18 LEDs starts at 3 * 17 = 51, its Z is slot 53, and the
    // ambient codes begin at 54.
    const Case cases[] = {
        {Polar, {{11, "D0RIBS04LEOUDSY0"}, {12, "D0SENSLE9999PO00"}, {13, "D0SENSRI9999PO00"}}},
        {Hybrid5th, {{24, "D0SENSLE9999PO00"}, {25, "D0SENSRI9999PO00"}}},
        {SidIIs, {{17, "D0RIBS04LEOUDSZ0"}, {18, "D0SENSTO9999PO00"}, {19, "D0SENSBO9999PO00"}, {20, "D0SENSMI9999PO00"}}},
        {Ballistic, {{9, "D0SENSTO9999PO00"}, {10, "D0SENSBO9999PO00"}, {11, "D0SENSMI9999PO00"}}},
        {Hybrid50th3D, {{18, "D0SENSLE9999PO00"}, {19, "D0SENSRI9999PO00"}, {20, "D0SENSMI9999PO00"}}},
        {WorldSid5th, {{53, "D0RIBS04LEOUDSZ0"}, {54, "D0SENSTORE99PO00"}, {58, "D0SENSBOBL99PO00"}}},
    };
    for (const Case& c : cases) {
        DataSet r;
        r.applyTypeGeometry(c.type);
        const InstrumentProfile& g = profileOf(c.type);
        const std::vector<std::string> cells(static_cast<std::size_t>(g.ledCount), FirstCell);
        // The count excludes the time column, which has no code. Types with derived channels pass
        // 60 instead, 54 coordinates and 6 ambient levels, because the derived codes are not part
        // of the LED table.
        setLedTableCodes(r, profileOf(c.type).derivedChannels ? 60 : g.convertedColumns - 1, cells);
        for (const auto& [slot, code] : c.slots)
            EXPECT_EQ(r.isoCodes[slot], code) << "type " << c.type << " slot " << slot;
    }
}

TEST(DownloadDriver, AWorldSidRecordOfAnotherWidthIsRefused)
{
    // An instrument of the WorldSID type that sends 30 words per sample.
    AppState app;
    testing::FakeOperator op;
    auto link = std::make_unique<testing::ScriptedLink>();
    std::string stream;
    // Two records, as the reply header announces. Thirty words are 60 bytes of value 1, so the
    // checksum byte that closes a record is 60. The data is thus well formed and the width alone
    // causes the refusal.
    for (int r = 0; r < 2; ++r) {
        stream.append(60, '\x01');
        stream += static_cast<char>(60);
    }
    // The rfind at position 0 is a prefix test. Other commands get an empty answer. The function
    // must be set before the link is moved into the session.
    link->answer = [&](const std::string& command) {
        return command.rfind("DUMPBINA#", 0) == 0 ? testing::replyLine("DUMPBINA", {"30", "2"}) + stream
                                                 : std::string();
    };
    app.instrumentSession = std::move(link);
    app.connectionType = 1;
    DataSet record;
    record.applyTypeGeometry(WorldSid);
    // A marker value: the refused download must not replace it with the serial number from the
    // inputs.
    record.serialNumber = "previous";
    ConversionState state;
    Workspace workspace;
    session::DownloadInputs in;
    in.deviceType = WorldSid;
    in.directionValue = "LE";
    in.startTimeMs = -10;
    in.stopTimeMs = 0;
    in.dataStartText = "-50";
    in.dataStopText = "2000";
    // A serial value below 101 selects the converted download, the one command this link answers.
    in.connectSerialValue = 57;
    // The expected message has to be registered before the call that raises it.
    op.expectMessage("Download Error");
    EXPECT_EQ(session::GetTorvanData(app, op, record, state, in, workspace), -1);
    EXPECT_EQ(record.serialNumber, "previous");
    EXPECT_EQ(record.columnCount, 0);
    EXPECT_TRUE(record.rawWords.empty());
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(op.messages()[0].text, "The instrument sent 30 words per sample; a WorldSID record has 60");
}

TEST(DownloadDriver, WorldSidSerial100DownloadsConvertedData)
{
    DriverRig rig(160, "WorldSID", "100");
    ASSERT_TRUE(rig.connect());
    int downloadedCalls = 0;
    rig.in.downloaded = [&] { ++downloadedCalls; };
    ASSERT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.commands("DUMPBINA"), 1);
    EXPECT_EQ(rig.commands("RAWDUMP"), 0);
    EXPECT_EQ(downloadedCalls, 1);
    const DataSet& r = rig.record;
    // The two flags are the reverse of those after a raw download, although rawWords is filled
    // here too and serves as the reference below.
    EXPECT_EQ(r.hasRawWords, 0);
    EXPECT_EQ(r.rawFileSaved, 1);
    // One time column, 54 coordinates, 6 ambient levels and 30 derived channels.
    EXPECT_EQ(r.columnCount, 91);
    EXPECT_EQ(r.typeName(), "WorldSID w/IRT w/Length Change");
    // Left side: the instrument's Y is negated, its X kept.
    for (int i = 0; i < r.sampleCount; i += 41) {
        // Raw records are 60 words wide and carry no time, while sample rows are 91 wide and start
        // with it. Word 6, the X of LED 2, therefore lands in column 7.
        const std::uint16_t* w = r.rawWords.data() + static_cast<std::size_t>(i) * 60;
        for (int led = 0; led < 18; ++led) {
            const float* xyz = &r.samples[static_cast<std::size_t>(i) * 91 + 1 + 3 * led];
            // An LED marked as an error holds marker values in place of scaled coordinates, so
            // there is nothing to compare with its words.
            if (isErrorMarker(xyz, 3))
                continue;
            // The cast to a signed type comes first, since coordinates can be negative; dividing
            // by 100 then turns hundredths into millimetres.
            EXPECT_FLOAT_EQ(xyz[0], static_cast<float>(static_cast<std::int16_t>(w[3 * led]) / 100.0));
            EXPECT_FLOAT_EQ(xyz[1], static_cast<float>(-(static_cast<std::int16_t>(w[3 * led + 1]) / 100.0)));
        }
        EXPECT_EQ(r.samples[static_cast<std::size_t>(i) * 91 + 55], static_cast<float>(w[54] * 2));
    }
    EXPECT_TRUE(rig.op.popups().empty());
}

TEST(DownloadDriver, WorldSidSerial101DownloadsRawAndConverts)
{
    TempDir dir("raw101");
    std::string error;
    // The conversion needs this file, so it is written before the run, with the serial number and
    // side of the rig. An empty return value means failure, and error then holds the reason.
    ASSERT_FALSE(sim::writeCalibrationFile(dir.path.string(), WorldSid, "101", "01-15-2026", "Left Side", &error)
                     .empty())
        << error;
    DriverRig rig(161, "WorldSID", "101");
    ASSERT_TRUE(rig.connect());
    rig.in.calibrationFolder = dir.path.string();
    ASSERT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.commands("RAWDUMP"), 1);
    EXPECT_EQ(rig.commands("DUMPBINA"), 0);
    const DataSet& r = rig.record;
    EXPECT_EQ(r.hasRawWords, 1);
    EXPECT_EQ(r.rawFileSaved, 0);
    EXPECT_EQ(r.columnCount, 91);
    EXPECT_EQ(r.sampleCount, 500);
    EXPECT_EQ(r.typeName(), "WorldSID w/IRT w/Length Change");
    EXPECT_FLOAT_EQ(r.at(0, 0), -10.0f);
    // The stop time is exclusive: the last of 500 rows is at 39.9 ms, not at 40.
    EXPECT_FLOAT_EQ(r.at(499, 0), static_cast<float>(-10.0 + 499 * 0.1));
    EXPECT_EQ(r.serialNumber, "101");
    EXPECT_EQ(r.directionLabel, "Left Side");
    EXPECT_EQ(r.testComment, "sled 17");
    EXPECT_EQ(r.testDate, "12-31-2026");
    EXPECT_EQ(r.filePath, " ");
    EXPECT_EQ(r.filterCode, '0');
    EXPECT_EQ(r.isRelative, 0);
    // Codes: LED table, red ambient, blue ambient, the derived families.
    EXPECT_EQ(r.isoCodes[0], "D0RIBS04LEOUDSX0");
    EXPECT_EQ(r.isoCodes[1], "D0RIBS04LEOUDSY0");
    EXPECT_EQ(r.isoCodes[2], "D0RIBS04LEOUDSZ0");
    EXPECT_EQ(r.isoCodes[54], "D0SENSTORE99PO00");
    EXPECT_EQ(r.isoCodes[55], "D0SENSBORE99PO00");
    EXPECT_EQ(r.isoCodes[56], "D0SENSMIRE99PO00");
    EXPECT_EQ(r.isoCodes[57], "D0SENSTOBL99PO00");
    EXPECT_EQ(r.isoCodes[59], "D0SENSMIBL99PO00");
    // Only the last two characters are compared. The derived families start at codes 60, 66 and
    // 72, which are columns 61, 67 and 73.
    EXPECT_EQ(r.isoCodes[60].text().substr(14), "U0");
    EXPECT_EQ(r.isoCodes[66].text().substr(14), "C0");
    EXPECT_EQ(r.isoCodes[72].text().substr(14), "LB");
    // The pulse pushes the ribs in after the trigger: at rest before, deflected at its peak.
    const int before = 50;              // -5 ms
    // Row to time is -10 + row * 0.1, so row 450 is 35 ms.
    const int peak = 100 + 50 + 300;    // 35 ms, 30 ms into the 60 ms pulse
    for (int p = 0; p < 6; ++p) {
        EXPECT_NEAR(r.at(before, 61 + p), 0.0f, 0.2f) << p;
        EXPECT_GT(r.at(peak, 61 + p), 5.0f) << p;
    }
    for (int led = 0; led < 18; ++led)
        EXPECT_GT(r.at(peak, 73 + led), 5.0f) << led;
    EXPECT_TRUE(rig.op.popups().empty());
}

TEST(DownloadDriver, Hybrid50thGetsTwentySevenColumnsAndItsAmbientCodes)
{
    DriverRig rig(162, "50th", "57");
    ASSERT_TRUE(rig.connect());
    // A different cell for the last of the 12 LEDs shows that cells are matched by index: LED 11
    // owns codes 22 and 23.
    rig.in.ledCodeCells[11] = "D 0 RIBS 06 RI OU DS X/Y ";
    rig.in.startTimeMs = -10;
    // The window of 410 ms gives 4100 rows.
    rig.in.stopTimeMs = 400;
    ASSERT_EQ(rig.run(), 0);
    const DataSet& r = rig.record;
    EXPECT_EQ(rig.commands("DUMPBINA"), 1);
    EXPECT_EQ(r.columnCount, 27);
    EXPECT_EQ(r.sampleCount, 4100);
    EXPECT_EQ(r.isoCodes[0], "D0RIBS04LEOUDSX0");
    EXPECT_EQ(r.isoCodes[1], "D0RIBS04LEOUDSY0");
    EXPECT_EQ(r.isoCodes[22], "D0RIBS06RIOUDSX0");
    EXPECT_EQ(r.isoCodes[23], "D0RIBS06RIOUDSY0");
    EXPECT_EQ(r.isoCodes[24], "D0SENSLE9999PO00");
    EXPECT_EQ(r.isoCodes[25], "D0SENSRI9999PO00");
    EXPECT_EQ(r.typeName(), "50th Male");
    // Hundredths of a millimetre, never side-converted; ambient counts doubled.
    for (int i = 0; i < r.sampleCount; i += 97) {
        const std::uint16_t* w = r.rawWords.data() + static_cast<std::size_t>(i) * 26;
        EXPECT_FLOAT_EQ(r.at(i, 0), static_cast<float>(-10.0f + i * 0.1));
        for (int j = 0; j < 24; ++j)
            ASSERT_FLOAT_EQ(r.at(i, 1 + j), static_cast<float>(static_cast<std::int16_t>(w[j]) / 100.0)) << i;
        EXPECT_EQ(r.at(i, 25), static_cast<float>(w[24] * 2));
        EXPECT_EQ(r.at(i, 26), static_cast<float>(w[25] * 2));
    }
    // Offsets: the mean of the first 100 rows.
    double sum = 0;
    // These rows run from -10 to -0.1 ms and so lie before the trigger. Offsets are indexed by
    // sample column, hence 3 on both sides of the comparison.
    for (int i = 0; i < 100; ++i)
        sum += r.at(i, 3);
    EXPECT_FLOAT_EQ(r.channelOffsets[3], static_cast<float>(sum / 100));
}

TEST(DownloadDriver, ExactWordsOnAScriptedLink)
{
    // One record of 26 words: LED X of -1234 hundredths, an ambient level of 1500.
    AppState app;
    testing::FakeOperator op;
    auto link = std::make_unique<testing::ScriptedLink>();
    std::string stream;
    unsigned sum = 0;
    for (int j = 0; j < 26; ++j) {
        // As an unsigned word -1234 is 0xFB2E, sent low byte first as 2E FB. The other words are
        // 100 * j, so that a shifted column would show.
        const std::uint16_t w = j == 0 ? static_cast<std::uint16_t>(-1234) : j == 24 ? 1500 : 100 * j;
        stream += static_cast<char>(w & 0xFF);
        stream += static_cast<char>(w >> 8);
        sum += (w & 0xFF) + (w >> 8);
    }
    // The checksum is the byte sum of the record modulo 256.
    stream += static_cast<char>(sum & 0xFF);
    link->answer = [&](const std::string& command) {
        // The prefix includes the window, so a request for other times would get no data.
        if (command.rfind("DUMPBINA#-10#0#", 0) == 0)
            return testing::replyLine("DUMPBINA", {"26", "1"}) + stream;
        return std::string();
    };
    app.instrumentSession = std::move(link);
    app.connectionType = 1;
    app.linkStatus = 3;
    DataSet record;
    ConversionState state;
    Workspace workspace;
    session::DownloadInputs in;
    in.deviceType = Hybrid50th;
    in.directionValue = "RI";  // a 50th is never side-converted
    in.directionLabel = "Right Side";
    in.startTimeMs = -10;
    in.stopTimeMs = 0;
    in.dataStartText = "-50";
    in.dataStopText = "2000";
    in.ledCodeCells = codeCells(12);
    ASSERT_EQ(session::GetTorvanData(app, op, record, state, in, workspace), 0);
    EXPECT_EQ(record.columnCount, 27);
    // The row count follows the reply header, not the 10 ms window, which would hold 100 rows.
    EXPECT_EQ(record.sampleCount, 1);
    EXPECT_FLOAT_EQ(record.at(0, 0), -10.0f);
    EXPECT_FLOAT_EQ(record.at(0, 1), -12.34f);
    EXPECT_FLOAT_EQ(record.at(0, 2), 1.0f);
    // Word 24 sits in column 25, and 1500 counts are doubled.
    EXPECT_EQ(record.at(0, 25), 3000.0f);
}

TEST(DownloadDriver, AShortRecordAfterTheTriggerKeepsThePreviousOffsets)
{
    DriverRig rig(163, "50th", "57");
    ASSERT_TRUE(rig.connect());
    // Distinct markers per column, so that a recomputed or misplaced offset cannot pass for the
    // old one.
    for (std::size_t c = 0; c < rig.record.channelOffsets.size(); ++c)
        rig.record.channelOffsets[c] = 1000.0f + c;
    rig.in.startTimeMs = -5;
    rig.in.stopTimeMs = 0;
    ASSERT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.record.sampleCount, 50);
    for (int c = 1; c < 27; ++c)
        EXPECT_EQ(rig.record.channelOffsets[c], 1000.0f + c) << c;
    // 10 ms before the trigger is enough, whatever the length.
    rig.in.startTimeMs = -10;
    rig.in.stopTimeMs = -5;
    ASSERT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.record.sampleCount, 50);
    // Both runs give 50 rows, yet this one replaces the marker of column 1: the start time
    // decides, not the row count.
    EXPECT_NE(rig.record.channelOffsets[1], 1001.0f);
}

// A data set in memory, to be compared after a failed download.
void expectUnchanged(const DataSet& r, const DataSet& before)
{
    // EXPECT rather than ASSERT, so one failure lists the other differing fields as well.
    EXPECT_EQ(r.columnCount, before.columnCount);
    EXPECT_EQ(r.sampleCount, before.sampleCount);
    EXPECT_EQ(r.samples, before.samples);
    EXPECT_EQ(r.rawWords, before.rawWords);
    EXPECT_EQ(r.isoCodes, before.isoCodes);
    EXPECT_EQ(r.serialNumber, before.serialNumber);
    EXPECT_EQ(r.directionLabel, before.directionLabel);
    EXPECT_EQ(r.testComment, before.testComment);
    EXPECT_EQ(r.typeName(), before.typeName());
    EXPECT_EQ(r.hasRawWords, before.hasRawWords);
    EXPECT_EQ(r.startTimeMs, before.startTimeMs);
}

TEST(DownloadDriver, AFailedDownloadOrConversionLeavesTheDataSetAsItWas)
{
    TempDir dir("missing-cal");
    DriverRig rig(164, "WorldSID", "101");
    ASSERT_TRUE(rig.connect());
    rig.in.calibrationFolder = dir.path.string();
    TempDir good("good-cal");
    ASSERT_FALSE(sim::writeCalibrationFile(good.path.string(), WorldSid, "101", "01-15-2026", "Left Side").empty());
    rig.in.calibrationFolder = good.path.string();
    ASSERT_EQ(rig.run(), 0);
    // A real copy, taken after a good run, because rig.record is the object the failing runs work
    // on.
    const DataSet before = rig.record;

    // The calibration file is not where the conversion looks.
    rig.in.calibrationFolder = dir.path.string();
    // The comment and the window differ from the first run, so inputs written into the record too
    // early would be noticed.
    rig.in.testComment = "second run";
    rig.in.stopTimeMs = 20;
    rig.op.expectMessage(CalFileErrorTitle);
    EXPECT_EQ(rig.run(), -1);
    // The second RAWDUMP was sent, so this failure comes after the download, in the conversion.
    EXPECT_EQ(rig.commands("RAWDUMP"), 2);
    expectUnchanged(rig.record, before);

    // The window lies outside the recorded span: refused before anything is sent.
    rig.in.calibrationFolder = good.path.string();
    // The recording starts at -50 ms.
    rig.in.startTimeMs = -100;
    rig.op.expectMessage("Download Error");
    EXPECT_EQ(rig.run(), -1);
    EXPECT_EQ(rig.commands("RAWDUMP"), 2);
    expectUnchanged(rig.record, before);
    // Both announced messages were really shown.
    EXPECT_EQ(rig.op.pendingExpectations(), 0u);
}

}  // namespace
}  // namespace torvan
