// SPDX-License-Identifier: GPL-3.0-or-later
// Bad files and bad configuration: real exports of every format, then emptied,
// cut short, replaced by binary garbage, given a wrong type line, an over-long
// line or more columns and samples than the data set holds. Each is refused with
// a message (the data set in memory untouched) or, where a cut file still reads,
// brings back exactly the leading samples that were written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "BadInputSupport.h"
#include "FuzzSupport.h"
#include "config/ReadINIfile.h"
#include "files/FileSave.h"
#include "files/GetFileData.h"
#include "files/RawFile.h"
#include "processing/Calibration.h"
#include "processing/ConvertWorldsidData.h"
#include "sim/cal/CalibrationGenerator.h"
#include "support/FakeOperator.h"

namespace torvan {
namespace {

namespace fs = std::filesystem;
using testing::FakeOperator;
using testing::polarRecord;
using testing::readBytes;
using testing::Scratch;

// Damages files that read correctly and checks what the readers make of them. In the export test a
// good file goes from FileSaveTo through mutate and back to disk, then ReadDataFile either refuses
// it, leaving the data set's fingerprint unchanged, or returns rows equal to those of the
// undamaged file. Raw, calibration and configuration files get the same treatment in tests of
// their own. Each damaged text is built from the good bytes kept in memory, so damage never adds
// up, and garbage comes from fixed seeds, so a failure can be repeated.
enum class Mutation {
    Empty, Half, MostButLast, Garbage, WrongType, LongLine, ManyColumns, ManySamples,
    HeaderOnly,     // every header line, no sample
    NegativeCount,  // DIAdem, ISO: a sample count below zero
    TextCount,      // DIAdem, ISO: a sample count that is no number
};

const char* mutationName(Mutation m)
{
    switch (m) {
    case Mutation::Empty: return "empty";
    case Mutation::Half: return "cut at half";
    case Mutation::MostButLast: return "last 7 bytes cut";
    case Mutation::Garbage: return "binary garbage";
    case Mutation::WrongType: return "wrong type line";
    case Mutation::LongLine: return "line longer than the buffers";
    case Mutation::ManyColumns: return "more columns than the capacity";
    case Mutation::ManySamples: return "more samples than the capacity";
    case Mutation::HeaderOnly: return "header without samples";
    case Mutation::NegativeCount: return "negative sample count";
    case Mutation::TextCount: return "sample count that is no number";
    }
    return "?";
}

// Case-sensitive, and a text without `from` comes back unchanged. That lets calls be nested for
// alternative spellings, but a mutation that finds nothing to replace leaves a valid file.
std::string replaceFirst(std::string s, const std::string& from, const std::string& to)
{
    const std::size_t at = s.find(from);
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// The mutated main file of a format (CSV, DIAdem header, ISO channel 001).
std::string mutate(const std::string& good, Mutation m, int format)
{
    // An empty result has two meanings: the Empty mutation itself, or a fault the format cannot
    // carry, which the caller skips.
    switch (m) {
    case Mutation::Empty: return {};
    case Mutation::Half: return good.substr(0, good.size() / 2);
    // Needs at least 7 bytes: on a shorter text the unsigned subtraction wraps and substr returns
    // the whole of it.
    case Mutation::MostButLast: return good.substr(0, good.size() - 7);
    case Mutation::Garbage: {
        // The fixed seed gives the same bytes on every run, and the garbage is as long as the good
        // file, so its size alone does not give it away.
        std::mt19937 rng(7);
        std::string g(good.size(), '\0');
        for (char& c : g)
            c = static_cast<char>(rng());
        return g;
    }
    // Both spellings are tried because the search is case-sensitive; the one that is absent
    // changes nothing.
    case Mutation::WrongType: return replaceFirst(replaceFirst(good, "Polar", "Toaster"), "POLAR", "TOASTER");
    case Mutation::LongLine: {
        // The filler goes in before the first line end, so the line grows by 20000 characters and
        // all later lines stay intact. The text must contain a line end, or the second substr
        // throws.
        const std::size_t firstEnd = good.find_first_of("\r\n");
        return good.substr(0, firstEnd) + std::string(20000, 'A') + good.substr(firstEnd);
    }
    case Mutation::ManyColumns: {
        if (format != 0)
            return {};
        // Every line of the CSV widened past the 101 columns a data set holds.
        std::string out;
        std::size_t from = 0;
        while (from < good.size()) {
            std::size_t end = good.find('\r', from);
            if (end == std::string::npos)
                end = good.size();
            std::string line = good.substr(from, end - from);
            // The 120 added fields exceed the 101 columns by themselves, whatever the line held
            // before.
            for (int k = 0; k < 120; ++k)
                line += ",1.0";
            out += line + "\r";
            // Steps over the '\r'. After a last line without one, end is the size, so from passes
            // it and the loop stops.
            from = end + 1;
        }
        return out;
    }
    case Mutation::ManySamples:
    case Mutation::NegativeCount:
    case Mutation::TextCount: {
        // Only the announced count changes, not the samples. In DIAdem "220,40" becomes
        // "220,999999999", in ISO ":40" becomes ":-40" or ":forty"; the CSV branch has no count to
        // change and returns empty.
        const char* count = m == Mutation::ManySamples ? "999999999" : m == Mutation::NegativeCount ? "-40" : "forty";
        if (format == 1)
            return replaceFirst(good, "220,40", std::string("220,") + count);
        if (format == 2)
            return replaceFirst(good, ":40\r\n", std::string(":") + count + "\r\n");
        return {};
    }
    case Mutation::HeaderOnly: {
        if (format == 0) {
            // Type, side, comment and code lines.
            std::size_t end = 0;
            // Each pass moves end to the start of the next line, so after four passes it is the
            // length of the header. All four '\r' must exist: a failed find plus 1 wraps to 0 and
            // the search starts over.
            for (int line = 0; line < 4; ++line)
                end = good.find('\r', end) + 1;
            return good.substr(0, end);
        }
        // Here nothing is cut off: the count drops from 40 to 0 and the rest of the text stays as
        // it was.
        if (format == 1)
            return replaceFirst(good, "220,40", "220,0");
        return replaceFirst(good, ":40\r\n", ":0\r\n");
    }
    }
    return good;
}

// Saving, damaging and reading may each use a different path. ISO is saved as T.MME, damaged in
// T/CHANNEL/T.001 and read through T/T.MME.
struct Format {
    const char* name;
    int exportFormat;  // 0 CSV, 1 DIAdem, 2 ISO MME
    const char* file;  // the export's name
    const char* mutated;  // which file of it the mutation hits
};

TEST(BadFiles, EveryReaderRefusesOrReadsOnlyWhatWasWritten)
{
    const Format formats[] = {
        {"CSV", 0, "T.CSV", "T.CSV"},
        {"DIAdem", 1, "T.DAT", "T.DAT"},
        {"ISO MME", 2, "T.MME", "T/CHANNEL/T.001"},
    };
    // 11 mutations on 3 formats make 33 pairs. CSV skips the three count mutations, DIAdem and ISO
    // skip ManyColumns, so 28 cases run.
    const Mutation mutations[] = {Mutation::Empty,       Mutation::Half,          Mutation::MostButLast,
                                  Mutation::Garbage,     Mutation::WrongType,     Mutation::LongLine,
                                  Mutation::ManyColumns, Mutation::ManySamples,   Mutation::HeaderOnly,
                                  Mutation::NegativeCount, Mutation::TextCount};
    const Config config;
    int refused = 0, partial = 0;
    for (const Format& f : formats) {
        for (Mutation m : mutations) {
            SCOPED_TRACE(std::string(f.name) + ", " + mutationName(m));
            Scratch dir;
            DataSet written = polarRecord();
            FakeOperator op;
            ASSERT_EQ(FileSaveTo(op, config, written, {f.exportFormat, 0, 0}, (dir.path() / f.file).string(),
                                 LocalTime{2026, 12, 31, 7, 8, 9}),
                      0);
            const fs::path target = dir.path() / f.mutated;
            const std::string good = readBytes(target);
            const std::string bad = mutate(good, m, f.exportFormat);
            if (bad.empty() && m != Mutation::Empty)
                continue;  // not a fault this format can carry
            // The ISO test is read from its folder; DIAdem and CSV from the file itself.
            const std::string path =
                (f.exportFormat == 2 ? dir.path() / "T" / "T.MME" : dir.path() / f.file).string();
            // What the whole file reads back as (the formats round their numbers).
            DataSet whole;
            FakeOperator wholeReader;
            // Must run before the damaged bytes are written over the target, as this read is the
            // reference for the row comparison below.
            ASSERT_EQ(ReadDataFile(whole, path, config, wholeReader, {}), 0);
            ASSERT_EQ(whole.sampleCount, 40);
            ASSERT_EQ(whole.columnCount, 15);
            // Row 39 is the last one, so a match shows that the export reached its end. In column
            // 0 it is -10.0 + 0.1 * 39 = -6.1.
            for (int c = 0; c < 15; ++c)
                ASSERT_NEAR(whole.at(39, c), written.at(39, c), 0.01) << "column " << c;
            fuzz::writeFile(target, bad);

            DataSet record;
            fuzz::fillBeforeRecord(record);
            // Taken after the fill and before the read, so that a change made by a refused read
            // shows up.
            const std::uint64_t before = fuzz::fingerprint(record);
            FakeOperator reader;
            reader.allowMessages = true;
            const int rc = ReadDataFile(record, path, config, reader, {});
            if (rc != 0) {
                ++refused;
                EXPECT_EQ(fuzz::fingerprint(record), before) << "a refused file changed the data set";
                ASSERT_FALSE(reader.messages().empty()) << "refused without a word";
                const std::string title = reader.messages().back().title;
                EXPECT_TRUE(title == "Error" || title == "Error in Plot") << title;
                EXPECT_FALSE(reader.messages().back().text.empty());
                // The checks below are for accepted files only.
                continue;
            }
            // Read anyway: a cut file, with only the samples written; or a file whose
            // over-long line was cut at the buffer, with every sample.
            ++partial;
            // This makes accepting any other mutation a failure, for example a wrong type line or
            // a negative count.
            EXPECT_TRUE(m == Mutation::Half || m == Mutation::MostButLast || m == Mutation::LongLine)
                << "accepted a " << mutationName(m) << " file";
            EXPECT_EQ(record.columnCount, 15);
            EXPECT_EQ(record.serialNumber, "123");
            if (m == Mutation::LongLine) {
                EXPECT_EQ(record.sampleCount, 40);
            }
            // Fatal, because the loop below uses sampleCount to index whole, which has just 40
            // rows.
            ASSERT_LE(record.sampleCount, 40);
            EXPECT_GT(record.sampleCount, 0) << "a data set without samples was taken";
            // Exact equality is right here, since both sides were parsed from the same exported
            // text. A last number shortened by the cut and still taken as a sample would fail.
            for (int i = 0; i < record.sampleCount; ++i)
                for (int c = 0; c < 15; ++c)
                    ASSERT_EQ(record.at(i, c), whole.at(i, c)) << "row " << i << " column " << c;
        }
    }
    std::printf("bad files: %d refused, %d read in part or with a line cut\n", refused, partial);
    // Empty, garbage, a wrong type and no samples in each format, too many columns
    // (CSV) and samples, negative and textual counts (DIAdem, ISO): always refused;
    // cut files at least sometimes.
    EXPECT_GE(refused, 21);
}

TEST(BadFiles, RawDataFileCutOrGarbledIsRefused)
{
    Scratch dir;
    // A raw data file of 3 frames, then the same cut, garbled and with a wrong type.
    DataSet r;
    r.applyTypeGeometry(WorldSid);
    r.resetTypeName();
    // 3 frames of 120 words each, filled with the values 500 to 859.
    r.reserveRawWords(360);
    for (std::size_t i = 0; i < 360; ++i)
        r.rawWords[i] = static_cast<std::uint16_t>(500 + i);
    r.sampleCount = 3;
    r.columnCount = 60;
    r.startTimeMs = -10.0f;
    r.serialNumber = "123";
    r.calDate = "01-02-2025";
    r.directionLabel = "Left Side";
    r.testComment = "ATD";
    r.testDate = "12-31-2026";
    r.hasRawWords = 1;
    r.filePath = (dir.path() / "R.CSV").string();
    ASSERT_EQ(FileSave_Raw(r, r.filePath, r.calDate, "07:08:09"), 0);
    const std::string good = readBytes(dir.path() / "R.RDF");
    // Same stepping as in mutate, but the header of this file has 7 lines.
    std::size_t headerEnd = 0;
    for (int line = 0; line < 7; ++line)
        headerEnd = good.find('\r', headerEnd) + 1;
    for (Mutation m : {Mutation::Empty, Mutation::Half, Mutation::Garbage, Mutation::WrongType, Mutation::LongLine,
                       Mutation::HeaderOnly}) {
        SCOPED_TRACE(mutationName(m));
        // The type and the header length differ from the exports, so these two are built here. The
        // mutations left for mutate ignore its format argument, so the 0 has no effect.
        std::string bad = m == Mutation::WrongType    ? replaceFirst(good, "WorldSID", "Toaster")
                          : m == Mutation::HeaderOnly ? good.substr(0, headerEnd)
                                                      : mutate(good, m, 0);
        fuzz::writeFile(dir.path() / "R.RDF", bad);
        DataSet record;
        fuzz::fillBeforeRecord(record);
        const std::uint64_t before = fuzz::fingerprint(record);
        FakeOperator op;
        op.allowMessages = true;
        // The hooks supply what is not taken from the file; the side matches the direction label
        // of the saved record.
        FileReadHooks hooks;
        hooks.raw.ledCodeCell = [](int) { return std::string("D 0 TRRI 01 LE WS DS XYZ "); };
        hooks.raw.directionLabel = [] { return std::string("Left Side"); };
        hooks.raw.calibrationFolder = dir.path().string();
        EXPECT_EQ(ReadDataFile(record, (dir.path() / "R.RDF").string(), Config{}, op, hooks), -1);
        EXPECT_EQ(fuzz::fingerprint(record), before);
        EXPECT_FALSE(op.messages().empty());
    }
}

TEST(BadFiles, CalibrationFileCutShortOrEmptyIsRefused)
{
    Scratch dir;
    const std::string name =
        sim::writeCalibrationFile(dir.path().string(), WorldSid, "123", "01-02-2025", "Left Side");
    ASSERT_FALSE(name.empty());
    // Accepts either form of returned name, a full path or one relative to the scratch folder.
    const fs::path file = fs::path(name).is_absolute() ? fs::path(name) : dir.path() / name;
    const std::string good = readBytes(file);
    // Carries the same type, serial number, date and side as the generated file, so that the
    // length is what differs from a good load.
    DataSet record;
    record.applyTypeGeometry(WorldSid);
    record.serialNumber = "123";
    record.calDate = "01-02-2025";
    record.directionLabel = "Left Side";
    // From nothing at all to just 4 bytes missing. The braces give every element the type size_t,
    // which the list needs for its type to be deduced.
    for (std::size_t keep : {std::size_t{0}, std::size_t{3}, good.size() / 2, good.size() - 4}) {
        SCOPED_TRACE(keep);
        fuzz::writeFile(file, good.substr(0, keep));
        FakeOperator op;
        op.expectMessage(CalFileErrorTitle);
        Calibration cal;
        EXPECT_FALSE(loadCalibrationForRecord(record, op, dir.path().string(), cal));
        // A failed load must not leave the calibration marked as loaded.
        EXPECT_FALSE(cal.loaded());
    }
}

TEST(BadConfiguration, EmptyGarbledOrOverlongFilesAreReportedAndBounded)
{
    const std::string shipped = readBytes(fs::path(TORVAN_SOURCE_DIR) / "templates" / "Torvan_6_0.ini");
    ASSERT_FALSE(shipped.empty());
    std::mt19937 rng(3);
    std::string garbage(4000, '\0');
    for (char& c : garbage)
        c = static_cast<char>(rng());
    struct Case {
        const char* name;
        std::string text;
        bool read;  // the main file reads completely
    };
    // The last two cases are still complete: over-long values keep their keys, and the
    // 70000-character line stands before the whole shipped text. Both must therefore return 0, the
    // first three -1.
    const Case cases[] = {
        {"empty", "", false},
        {"garbage", garbage, false},
        {"cut at half", shipped.substr(0, shipped.size() / 2), false},
        {"over-long values", replaceFirst(replaceFirst(shipped, "= SHRI 00 LE", "= " + std::string(5000, 'S')),
                                          "Default Storage location =", "Default Storage location =" + std::string(9000, 'd')),
         true},
        {"over-long line", std::string(70000, 'x') + "\n" + shipped, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        fuzz::writeFile(dir.path() / "Torvan_6_0.ini", c.text);
        // Written in every case, so the bound on nicToUse is tested with 300 digits whether or not
        // the main file reads.
        fuzz::writeFile(dir.path() / "MultipleNICs.ini", "[MultipleNICs]\nNIC To Use = " + std::string(300, '9') + "\n");
        Config config;
        FakeOperator op;
        op.allowMessages = true;
        const int rc = ReadINIfile(config, op, dir.path());
        EXPECT_EQ(rc, c.read ? 0 : -1);
        if (!c.read) {
            // Fatal, because front() on an empty list is undefined.
            ASSERT_FALSE(op.messages().empty());
            EXPECT_EQ(op.messages().front().title, "Error Reading Initialization File");
        }
        // The bounds are checked after failed reads as well. The comparison is strict: a text
        // exactly as long as its buffer constant fails.
        for (const std::string& s : config.wsidLeftCodes)
            EXPECT_LT(s.size(), Config::NameBuffer);
        EXPECT_LT(config.defaultStorageLocation.size(), Config::FolderBuffer);
        EXPECT_LT(config.nicToUse.size(), Config::NicBuffer);
    }
}

}  // namespace
}  // namespace torvan
