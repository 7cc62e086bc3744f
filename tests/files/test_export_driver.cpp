// SPDX-License-Identifier: GPL-3.0-or-later
// The export driver: dialog, extension rules, filter letters, the prepared copy,
// the raw data file owed after a raw download; the ISO code changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ExportFixtures.h"
#include "processing/ButfiltLanes.h"
#include "processing/ThreadPool.h"
#include "files/ExportValues.h"
#include "files/FileSave.h"
#include "files/IsoCodes.h"
#include "processing/Butfilt.h"
#include "support/FakeOperator.h"

using namespace torvan;
using torvan::testing::FakeOperator;
using torvan::testing::makeRecord;
using torvan::testing::readBytes;
using torvan::testing::TempDir;
namespace fs = std::filesystem;

// The operator's answer is no file, so FileSave returns -1 without a message and only the dialog
// request is left to check. Formats 2 and 7 open the same dialog.
TEST(ExportDriver, DialogPerFormatOpensInTheStorageFolder)
{
    struct Case {
        int format;
        const char* title;
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {0, "Select CSV Data File", ".CSV", "*.CSV"},
        {1, "Select Diadem Data File", ".DAT", "*.DAT"},
        {2, "Select ISO Data File", ".MME", "*.MME"},
        {7, "Select ISO Data File", ".MME", "*.MME"},
    };
    Config config;
    config.defaultStorageLocation = "C:\\Torvan Data";
    for (const Case& c : cases) {
        FakeOperator op;
        op.expectFile(std::nullopt, c.title);
        DataSet r = makeRecord(Polar, 2);
        EXPECT_EQ(FileSave(op, config, r, ExportChoice{c.format, 0, 0}), -1);
        ASSERT_EQ(op.fileRequests().size(), 1u);
        const FileDialogRequest& q = op.fileRequests()[0];
        EXPECT_TRUE(q.save);
        EXPECT_EQ(q.defaultDirectory, "C:\\Torvan Data");
        EXPECT_EQ(q.defaultFileSpec, c.name);
        EXPECT_EQ(q.fileTypeList, c.type);
        EXPECT_EQ(op.messages().size(), 0u);
    }
}

// The format passed is 0 in each case, so what is written depends on the typed extension alone.
// Extensions come out in upper case, and an MME export is a folder named after the file.
TEST(ExportDriver, ExtensionDecidesTheFormat)
{
    struct Case {
        const char* chosen;
        int result;
        std::vector<const char*> written;
    };
    const Case cases[] = {
        {"a.csv", 0, {"a.CSV"}},
        {"b.dat", 0, {"b.DAT", "b.R32"}},  // typed into the CSV dialog: a DIAdem export
        {"c.Mme", 0, {"c/"}},
        {"d.txt", -1, {}},
        {"noextension", -1, {}},
        {"", -1, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        FakeOperator op;
        // The empty name is passed on as it is, not joined to the test's folder.
        op.expectFile(std::string(c.chosen).empty() ? std::string() : dir.file(c.chosen));
        DataSet r = makeRecord(Polar, 3);
        EXPECT_EQ(FileSave(op, Config{}, r, ExportChoice{0, 0, 0}), c.result) << c.chosen;
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir.path()))
            found.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
        // A directory is listed in no fixed order, so the names are sorted; the lists in cases
        // must be in sorted order too.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, std::vector<std::string>(c.written.begin(), c.written.end())) << c.chosen;
        EXPECT_TRUE(op.messages().empty());
    }
}

TEST(ExportDriver, EncodeFilterStampsLedAndDerivedCodesOnly)
{
    DataSet r = makeRecord(WorldSid, 1, 91);
    // Code n belongs to column n + 1, as time has no code. The letter replaces the sixteenth
    // character: index 0 is an LED column, 54 an ambient one, 60 a derived one and 72 a length
    // change.
    EncodeFilter(r.isoCodes, r.columnCount, 'C');
    EXPECT_EQ(r.isoCodes[0], "D0RIBS01LEWSDSXC");
    EXPECT_EQ(r.isoCodes[54], "D0SENSTORE99PO00");
    EXPECT_EQ(r.isoCodes[60], "D0RIBS02LEWSDSUC");
    EXPECT_EQ(r.isoCodes[72], "D0RIBS01LEWSDSLB");  // length change keeps its class
    EXPECT_EQ(r.isoCodes[90], "");                  // beyond columnCount - 2: untouched
    r.isoCodes[54].setFilterLetter('X');
    // '0' goes into the ambient code as well: the X at index 54 is overwritten, though 'C' left
    // that code alone.
    EncodeFilter(r.isoCodes, r.columnCount, '0');
    EXPECT_EQ(r.isoCodes[0].text()[15], '0');
    EXPECT_EQ(r.isoCodes[54].text()[15], '0');
}

namespace {

// The export taken a block of columns at a time, as the DIAdem (from column 0)
// and ISO MME (from column 1) writers take it, is bit for bit the rows prepared
// all at once.
void expectBlocksAreTheRows(const DataSet& r, Workspace& workspace, int cfc, int relative, bool diadem,
                            ThreadPool* pool, const float* rows)
{
    const std::size_t n = static_cast<std::size_t>(r.sampleCount);
    const std::size_t columns = static_cast<std::size_t>(r.columnCount);
    for (int start : {0, 1}) {
        // The values are built anew for each starting column. rows is still read after the
        // columnBlock calls, so preparing a block in the same workspace must leave it intact.
        ExportValues values(r, workspace, cfc, relative, diadem, pool);
        for (int first = start; first < r.columnCount; first += ExportValues::BlockColumns) {
            const int count = std::min(ExportValues::BlockColumns, r.columnCount - first);
            const float* block = values.columnBlock(first, count);
            // A block holds column after column, rows holds row after row: with n = 3 and 4
            // columns, row 1 of column 2 is block[(2 - first) * 3 + 1] and rows[6]. memcmp
            // compares the bits, so 0.0 and -0.0 count as different.
            for (int k = 0; k < count; ++k)
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(std::memcmp(&block[static_cast<std::size_t>(k) * n + i], &rows[i * columns + first + k], 4), 0)
                        << "class " << cfc << ", n " << n << ", column " << first + k << ", row " << i << ", from "
                        << start;
        }
    }
}

}  // namespace

TEST(ExportDriver, FilteringSideBySideIsBitIdenticalToButfiltAlone)
{
    // Columns filtered in lanes, in blocks shared out to 1 to 4 workers: each
    // column exactly as Butfilt gives it alone, whatever the count and length.
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 5.0f);
    ThreadPool one(1), two(2), three(3), four(4);
    // One workspace serves the whole run, so what a 5000-sample export leaves in it must not show
    // in the 1-sample export that follows.
    Workspace workspace;
    for (int count : {1, 2, 3, 5, 8, 11, 25}) {
        for (int n : {1, 2, 3, 777, 5000}) {
            for (int cfc : {60, 180, 600, 1000}) {
                DataSet r = makeRecord(Hybrid50th, n, count + 1);
                r.coordsPerLed = 1;
                // Runs one past the last column's code: columns 1 to count use codes 0 to count -
                // 1, and code count is the one after the last group.
                for (int c = 0; c <= count; ++c)  // a group's kind is read from the code after it
                    r.isoCodes[static_cast<std::size_t>(c)] = "D0RIBS01LEH3DSX0";
                // The step of 30 past the middle gives the filter an edge to work on besides the
                // noise.
                for (int i = 0; i < n; ++i)
                    for (int c = 1; c <= count; ++c)
                        r.at(i, c) = noise(rng) + (i > n / 2 ? 30.0f : 0.0f);
                // Lengths 3 and 777 go to one worker, 1 to two, 2 to three and 5000 to four. A
                // single channel is exported with no pool at all.
                ThreadPool* pool = n % 3 == 0 ? &one : n % 2 ? &two : n > 1000 ? &four : &three;
                const float* exported = prepareExportSamples(r, workspace, cfc, 0, false, count == 1 ? nullptr : pool);
                expectBlocksAreTheRows(r, workspace, cfc, 0, false, count == 1 ? nullptr : pool, exported);
                for (int c = 1; c <= count; ++c) {
                    std::vector<float> alone(static_cast<std::size_t>(n));
                    for (int i = 0; i < n; ++i)
                        alone[static_cast<std::size_t>(i)] = r.at(i, c);
                    // Filters in place and returns false when it refuses, so alone must be a copy
                    // of the raw column.
                    ASSERT_TRUE(Butfilt(alone.data(), cfc, n, 0.1f));
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(std::memcmp(&alone[static_cast<std::size_t>(i)],
                                              &exported[static_cast<std::size_t>(i) * (count + 1) + c], 4),
                                  0)
                            << count << " channels, n " << n << ", class " << cfc << ", channel " << c;
                }
            }
        }
    }
    // What Butfilt refuses, the lanes refuse, touching nothing.
    std::vector<float> lanes(laneRows(10) * 4, 1.0f);
    // The buffer has room for 10 samples in 4 lanes, so the count must be refused before the first
    // access. 600001 is one more than the filter takes.
    EXPECT_FALSE(ButfiltLanes(lanes.data(), 4, 60, 600001, 0.1f));
    EXPECT_FALSE(ButfiltLanes(lanes.data(), 4, 60, 0, 0.1f));
    EXPECT_EQ(std::count(lanes.begin(), lanes.end(), 1.0f), static_cast<long>(lanes.size()));
}

TEST(ExportDriver, PreparedCopyIsZeroedThenButfiltPerColumn)
{
    // Relative class-180 export of a WorldSID record: every column is exactly
    // "zero what is not a marker, then Butfilt the column", columns not filtered
    // (ambient, length change) are only zeroed or copied.
    DataSet r = makeRecord(WorldSid, 1500, 91);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> mm(-80.0f, 80.0f);
    for (int i = 0; i < 1500; ++i)
        for (int c = 1; c < 91; ++c)
            r.at(i, c) = mm(rng);
    // Equal values in columns 4 to 6, one LED's three coordinates, make a bad run of 20 rows.
    for (int i = 300; i < 320; ++i)
        r.at(i, 4) = r.at(i, 5) = r.at(i, 6) = 3.0f;
    for (int c = 1; c < 91; ++c)
        r.channelOffsets[c] = mm(rng);
    const DataSet input = r;
    Workspace workspace;
    const float* exported = prepareExportSamples(r, workspace, 180, 1, false);
    for (int c = 0; c < 91; ++c) {
        std::vector<float> column(1500);
        // First column of the group of three that c belongs to: c = 5 gives 4. For c = 0 it gives
        // 1, which the c > 0 test keeps from being used.
        const int g = 1 + ((c - 1) / 3) * 3;
        const bool ambient = c >= 55 && c <= 60;
        for (int i = 0; i < 1500; ++i) {
            const float v = input.at(i, c);
            const bool marker = c > 0 && isErrorMarker(&input.samples[static_cast<std::size_t>(i) * 91 + g], 3);
            // Markers are judged on the input and keep their value, while their neighbours lose
            // the offset. This has to come before Butfilt, which then runs over the markers as
            // well.
            column[i] = (c == 0 || ambient || marker) ? v : v - input.channelOffsets[c];
        }
        // Columns 1 to 54 and 61 to 72 are filtered; the length changes from 73 on are only
        // zeroed.
        if (c > 0 && !ambient && c < 73) {
            ASSERT_TRUE(Butfilt(column.data(), 180, 1500, 0.1f));
        }
        for (int i = 0; i < 1500; ++i)
            ASSERT_EQ(std::memcmp(&column[i], &exported[static_cast<std::size_t>(i) * 91 + c], 4), 0)
                << "row " << i << " column " << c;
    }
    // Block after block, on one thread and on several, unfiltered columns beside
    // filtered ones and markers in the rows.
    ThreadPool three(3), four(4);
    // The reference rows are prepared without a pool and again for each diadem setting, as that
    // setting changes how zeroing is stored.
    for (ThreadPool* pool : {static_cast<ThreadPool*>(nullptr), &three, &four})
        for (bool diadem : {false, true})
            expectBlocksAreTheRows(r, workspace, 180, 1, diadem, pool, prepareExportSamples(r, workspace, 180, 1, diadem));
    // The data set itself is not changed by an export.
    EXPECT_EQ(std::memcmp(r.samples.data(), input.samples.data(), sizeof(float) * 1500 * 91), 0);
}

TEST(ExportDriver, MoreSamplesThanTheChannelBuffersAreRefused)
{
    TempDir dir;
    DataSet r = makeRecord(Polar, 1);
    // One sample more than the filter buffers hold. The limit applies to filtering only: class 60
    // is refused with a message and no file, and filter 0 then writes the same record.
    ASSERT_TRUE(r.setShape(static_cast<int>(limits::FilterValues) + 1, 2));
    FakeOperator op;
    op.expectMessage("Export Problem");
    EXPECT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{0, 60, 0}, dir.file("big.CSV"), LocalTime{}), -1);
    EXPECT_NE(op.messages().at(0).text.find("600000"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "big.CSV"));
    // Unfiltered, the same record fits the single-channel buffer and is written.
    EXPECT_EQ(FileSaveTo(op, Config{}, r, ExportChoice{0, 0, 0}, dir.file("big.CSV"), LocalTime{}), 0);
}

TEST(IsoCodes, TestObjectAndPositionRewriteTheirCharacterOnly)
{
    std::vector<std::string> cells(18, "D 1 RIBS 04 LE OU WS DS XYZ ");
    // Index 10 is the second digit of the rib number. A different letter in each cell shows up any
    // cell that is mixed up with another.
    for (int n = 0; n < 18; ++n)
        cells[n][10] = static_cast<char>('A' + n);
    std::vector<std::string> before = cells;
    IsoPosnChange(std::span<std::string>(cells), '5');
    // Only the first 12 cells are passed, so cells 12 to 17 must keep their D and get just the new
    // position.
    TestObjectChange(std::span<std::string>(cells).first(12), '2');
    for (int n = 0; n < 18; ++n) {
        std::string want = before[n];
        want[2] = '5';
        if (n < 12)
            want[0] = '2';
        EXPECT_EQ(cells[n], want) << n;
    }
    // A cell too short to have index 2 is filled with a blank up to it, so D becomes "D 3".
    std::vector<std::string> shortCell{"D"};
    IsoPosnChange(std::span<std::string>(shortCell), '3');
    EXPECT_EQ(shortCell[0], "D 3");
}
