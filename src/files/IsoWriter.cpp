// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/IsoWriter.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/NumberFormat.h"
#include "files/OutputFile.h"
#include "files/PathText.h"
#include "processing/DerivedColumns.h"
#include "processing/ThreadPool.h"

namespace torvan {

namespace {

// Channel files written at once.
constexpr unsigned ChannelWriters = 4;

// Pads on the left: 7 becomes "007", while 1000 keeps its four digits. The channel list and the
// channel files' extensions both use it, so their numbers agree.
std::string threeDigits(int j)
{
    std::string s = std::to_string(j);
    while (s.size() < 3)
        s.insert(s.begin(), '0');
    return s;
}

bool writeDescriptionFile(const std::string& path, const DataSet& record, const ExportRows& rows,
                          std::string_view name, const LocalTime& now, FileBatch& batch)
{
    OutputFile f(path, &batch);
    if (!f.isOpen())
        return false;
    const std::string_view nv = "NOVALUE";
    // Kept in a named string because the table below holds only views; a view of a temporary would
    // dangle by the time the loop writes it.
    const std::string testObject(1, rows.code(record, 0).testObject());
    const std::pair<std::string_view, std::string_view> lines[] = {
        {"Data format edition number", "1.4"},
        {"Laboratory name", nv},
        {"Laboratory contact name", nv},
        {"Laboratory contact phone", nv},
        {"Laboratory contact fax", nv},
        {"Laboratory contact email", nv},
        {"Laboratory test ref. number", name},
        {"Test Series", name},
        {"Customer name", nv},
        {"Customer test ref. number", nv},
        {"Customer project ref. number", nv},
        {"Customer order number", nv},
        {"Customer cost unit", nv},
        {"Customer test engineer name", nv},
        {"Customer test engineer phone", nv},
        {"Customer test engineer fax", nv},
        {"Customer test engineer email", nv},
        {"Title", nv},
        {"Medium No./number of media", "1/1"},
    };
    for (const auto& [label, value] : lines)
        f.put(isoLine(label, value));
    // Written between the two tables to keep the line order. Its text is a temporary, which lives
    // long enough for this call but would not survive in a table of views.
    f.put(isoLine("Timestamp", timestampText(now)));
    const std::pair<std::string_view, std::string_view> rest[] = {
        {"Type of the test", nv},
        {"Subtype of the test", nv},
        {"Regulation", nv},
        {"Reference temperature", nv},
        {"Relative air humidity", nv},
        {"Date of the test", record.testDate},
        {"Number of test objects", "2"},
        {"Name of test object 1", nv},
        {"Velocity test object 1", nv},
        {"Mass test object 1", nv},
        {"Driver position object 1", "0"},
        {"Impact side test object 1", "00"},
        {"Type of test object 1", testObject},
        {"Class of test object 1", nv},
        {"Code of test object 1", nv},
        {"Ref. number of test object 1", nv},
        {"Name of test object 2", nv},
        {"Velocity test object 2", nv},
        {"Mass test object 2", nv},
        {"Driver position object 2", "0"},
        {"Impact side test object 2", "00"},
        {"Type of test object 2", "0"},
        {"Class of test object 2", nv},
        {"Code of test object 2", nv},
        {"Ref. number of test object 2", nv},
    };
    for (const auto& [label, value] : rest)
        f.put(isoLine(label, value));
    // The results of the single puts are not looked at, so the answer of close() decides whether
    // the file counts as written.
    return f.close();
}

bool writeChannelList(const std::string& path, const DataSet& record, const ExportRows& rows, FileBatch& batch)
{
    OutputFile f(path, &batch);
    if (!f.isOpen())
        return false;
    f.put(isoLine("Instrumentation standard", "ISO 6487 (1987) / SAE J211 (MAR95)"));
    // Column 0 is not a channel, and column j takes its code from slot j - 1: a record of 5
    // columns lists channels 001 to 004 from slots 0 to 3.
    f.put(isoLine("Number of channels", std::to_string(record.columnCount - 1)));
    for (int j = 1; j < record.columnCount; ++j)
        f.put(isoLine("Name of channel " + threeDigits(j), rows.code(record, j - 1).text()));
    return f.close();
}

// Columns whose LED shows a sensor-failure code (1 .. 7, all coordinates
// equal) in any sample of the unzeroed data.
std::vector<char> errorColumns(const DataSet& record)
{
    // One flag per column, indexed like the record's columns; column 0 is never set. The minimum
    // of 1 keeps a zero or negative columnCount from becoming a wrong vector size.
    std::vector<char> flagged(static_cast<std::size_t>(std::max(record.columnCount, 1)), 0);
    const int cpl = record.coordsPerLed;
    if (cpl < 1)
        return flagged;
    const std::size_t columns = static_cast<std::size_t>(record.columnCount);
    for (int i = 0; i < record.sampleCount; ++i) {
        const float* row = record.samples.data() + static_cast<std::size_t>(i) * columns;
        for (int k = 0; k < record.ledCount; ++k) {
            // With 3 coordinates, LED 2 starts at 1 + 2 * 3 = 7 and owns columns 7 to 9.
            const int first = 1 + k * cpl;
            // An LED whose coordinates do not all fit in the record is left out, which keeps the
            // reads below inside the row. One already flagged needs no second look, since a single
            // bad sample is enough.
            if (first + cpl > record.columnCount || flagged[static_cast<std::size_t>(first)])
                continue;
            const float x = row[first];
            // Written as a negated range so that NaN, which fails both comparisons, is skipped as
            // well. The margin of 0.001 allows for codes that are not exact integers.
            if (!(x >= 0.999f && x <= 7.001f))
                continue;
            bool same = true;
            for (int c = 1; c < cpl; ++c)
                same = same && row[first + c] == x;
            // A real position may have one coordinate between 1 and 7, so only equality of all of
            // them marks a failure: (3, 3, 3) flags the LED, (3, 250, 900) does not.
            if (same)
                for (int c = 0; c < cpl; ++c)
                    flagged[static_cast<std::size_t>(first + c)] = 1;
        }
    }
    return flagged;
}

// Runs on several pool threads at once, so it must only read the record, the rows and the values;
// the batch is the one object it shares for writing. `values` points at the sampleCount exported
// values of column j alone, stored one after another.
bool writeChannelFile(const std::string& path, const DataSet& record, const ExportRows& rows, int j,
                      const float* values, bool errors, float startTimeMs, FileBatch& batch)
{
    // Written ChannelWriters at a time, each with half the usual buffer, so that
    // they hold less beside the data set (a quarter made the writer a third slower).
    OutputFile f(path, &batch, OutputFile::BufferSize / 2);
    if (!f.isOpen())
        return false;
    const ChannelCode& code = rows.code(record, j - 1);
    const int relative = rows.relative;
    f.put(isoLine("Test object number", code.prefix().substr(0, 1)));
    f.put(isoLine("Errors occurred", errors ? "YES" : "NO"));
    f.put(isoLine("Name of the channel", ChannelDescription(code, relative)));
    f.put(isoLine("Laboratory channel code", "NOVALUE"));
    f.put(isoLine("Customer channel code", "NOVALUE"));
    f.put(isoLine("Channel code", code.text()));
    f.put(isoLine("Unit", code.isAmbient() ? "1" : "mm"));
    f.put(isoLine("Reference system", "Local"));
    f.put(isoLine("Transducer type", "Torvan Type " + record.typeName() + " s/n:" + record.serialNumber +
                                         "  Direction: " + record.directionLabel +
                                         "  Trigger:" + std::to_string(record.triggerMode)));
    f.put(isoLine("Pre-filter type", "none"));
    f.put(isoLine("Cut off frequency", "None"));
    f.put(isoLine("Channel amplitude class", std::to_string(GetCAC(code))));
    f.put(isoLine("Bit resolution", "16"));
    f.put(isoLine("Reference channel", "Implicit"));
    f.put(isoLine("Reference channel name", "NOVALUE"));
    f.put(isoLine("Data source", record.testComment));
    f.put(isoLine("Data status", "ok"));
    // The record keeps times in milliseconds and the file takes seconds: a period of 0.1 ms is
    // written as 0.0001. The start time below is divided in the same way.
    f.put(isoLine("Sampling interval", numfmt::fixed(record.samplePeriodMs / 1000)));
    f.put(isoLine("Time of first sample", numfmt::fixed(startTimeMs / 1000, 4)));
    f.put(isoLine("Number of samples", std::to_string(record.sampleCount)));
    for (const char* label : {"First global maximum value", "Time of maximum value", "First global minimum value",
                              "Time of minimum value", "Start offset interval", "End offset interval"})
        f.put(isoLine(label, "NOVALUE"));

    constexpr int RowsPerChunk = 4096;
    for (int i = 0; i < record.sampleCount; i += RowsPerChunk) {
        // The last chunk may be shorter: 10000 samples go out as 4096, 4096 and 1808.
        const int end = std::min(record.sampleCount, i + RowsPerChunk);
        // Room for the longest possible number plus CR and LF on each line, so the inner loop can
        // write without checking. The advance after it reports how much was really used.
        char* out = f.room(static_cast<std::size_t>(end - i) * (numfmt::MaxChars + 2));
        for (int r = i; r < end; ++r) {
            out = numfmt::appendSci6(out, values[r]);
            *out++ = '\r';
            *out++ = '\n';
        }
        f.advance(out);
    }
    return f.close();
}

}  // namespace

// The label is padded to 28 characters so that the colons line up: "Title" gets 23 spaces. A
// longer label is not cut; its colon just moves right.
std::string isoLine(std::string_view label, std::string_view value)
{
    std::string line(label);
    if (line.size() < 28)
        line.append(28 - line.size(), ' ');
    line += ':';
    line += value;
    line += "\r\n";
    return line;
}

// Builds a readable name from the parts of the code and falls back to the code's own text for
// other locations or an unlisted rib. For a rib with second fine location "LE", first "UP",
// direction X and relative 1 it gives "Torvan Left Rib UP Relative Displacement X".
std::string ChannelDescription(const ChannelCode& code, int relative)
{
    const std::string_view main = code.mainLocation();
    if (main == "RIBS") {
        const std::string_view where = code.fineLocation2();
        static constexpr std::pair<std::string_view, std::string_view> Ribs[] = {
            {"LE", "Left Rib "},  {"RI", "Right Rib "}, {"TO", "Top Rib "},   {"MI", "Middle Rib "},
            {"BO", "Bottom Rib "}, {"IN", "Inner Rib "}, {"OU", "Outer Rib "},
        };
        for (const auto& [key, text] : Ribs) {
            if (where == key) {
                std::string name = "Torvan ";
                name += text;
                name += code.fineLocation1();
                if (relative > 0)
                    name += " Relative";
                name += " Displacement ";
                // A code too short to have a direction character gets a name without one.
                if (code.size() > ChannelCode::DirectionAt)
                    name += code.direction();
                return name.substr(0, 63);
            }
        }
        return code.text();
    }
    if (main == "SENS") {
        std::string name = "Torvan Ambient ";
        const std::string_view sensor = code.fineLocation1();
        static constexpr std::pair<std::string_view, std::string_view> Sensors[] = {
            {"LE", "Left"},   {"RI", "Right"}, {"TO", "Top"},   {"MI", "Middle"},
            {"BO", "Bottom"}, {"IN", "Inner"}, {"OU", "Outer"},
        };
        std::string_view sensorName = "??";
        for (const auto& [key, text] : Sensors)
            if (sensor == key) {
                sensorName = text;
                break;
            }
        name += sensorName;
        const std::string_view colour = code.fineLocation2();
        if (colour == "RE")
            name += " Red";
        else if (colour == "BL")
            name += " Blue";
        return name;
    }
    return code.text();
}

// The first profile and axis whose key occurs in the code decides; a code that matches none gets
// the general class at the end.
int GetCAC(const ChannelCode& code)
{
    // The dummy letters, "DS" and the axis of an LED channel of a type with classes of its own.
    for (const InstrumentProfile& p : instrumentProfiles()) {
        const std::pair<char, int> axes[] = {
            {'X', p.amplitudeClasses.x}, {'Y', p.amplitudeClasses.y}, {'Z', p.amplitudeClasses.z}};
        for (const auto& [axis, cac] : axes) {
            // Zero means the type has no class of its own for this axis, so it must not match and
            // return 0.
            if (cac == 0)
                continue;
            const std::string key = std::string(p.dummyLetters) + "DS" + axis;
            if (code.text().find(key) != std::string::npos)
                return cac;
        }
    }
    return 327;
}

// Turns the chosen name into the file inside the test folder: "/data/T1.mme" with extension 8
// becomes "/data/T1/T1.MME". FileSave_ISO writes to this path and FileSaveTo reports it, so both
// rely on the same rule.
std::string isoDescriptionPath(std::string_view given, std::size_t extension)
{
    std::string path(given);
    if (extension >= path.size() || path[extension] != '.')
        return {};
    upperCaseExtension(path, extension);
    const std::size_t separator = lastSeparator(path);
    // A name without a folder or with nothing before the dot is refused. The npos test must come
    // first, since npos + 1 wraps to 0.
    if (separator == std::string::npos || separator + 1 >= extension)
        return {};
    const std::string name = path.substr(separator + 1, extension - separator - 1);
    return path.substr(0, extension) + PathSeparator + name + path.substr(extension);
}

// `path` is both input and output: it comes in as the chosen name and then follows the files,
// ending at the last channel file or at the one that failed. FileSaveTo names the raw data file
// after it.
int FileSave_ISO(Operator& op, const DataSet& record, const ExportRows& rows, std::string& path, float startTimeMs,
                 const LocalTime& now, FileBatch* batch)
{
    const std::size_t extension = path.rfind('.');
    if (extension >= path.size() || path[extension] != '.')
        return -1;
    upperCaseExtension(path, extension);
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos || separator + 1 >= extension)
        return -1;
    const std::string name = path.substr(separator + 1, extension - separator - 1);
    const std::string testFolder = path.substr(0, extension);

    std::error_code error;
    // This overload does not throw; a lookup that fails counts as "not there", and staging the
    // folder below then decides.
    if (std::filesystem::exists(fsPath(testFolder), error)) {
        op.message("ISO Export Problem",
                   "Unable to create the output directory.\n"
                   "Most likely cause - it already exists.\n"
                   "If this is the case you must delete\n"
                   "or rename it before proceeding.");
        return -1;
    }

    // The test folder is built under a temporary name and takes its own once every
    // file in it is complete, so that a reader never finds a test cut short.
    FileBatch own;
    // With the caller's batch the files join its commit; without one this function commits its own
    // at the end.
    FileBatch& files = batch ? *batch : own;
    if (files.stageFolder(testFolder).empty())
        return -1;
    // Name and folder were taken from the old path above, because `extension` no longer points at
    // the dot once the folder is inserted.
    path = isoDescriptionPath(path, extension);
    if (!writeDescriptionFile(path, record, rows, name, now, files))
        return -1;

    const std::string channelFolder = testFolder + PathSeparator + "CHANNEL";
    if (files.stageFolder(channelFolder).empty())
        return -1;
    // For "/data/T1.MME" this is "/data/T1/CHANNEL/T1", to which ".CHN", ".001" and so on are
    // added.
    const std::string prefix = channelFolder + PathSeparator + name;
    path = prefix + ".CHN";
    if (!writeChannelList(path, record, rows, files))
        return -1;

    // Taken from the record's own samples, not from the exported values, where zeroing and
    // filtering could hide the codes. It is done once, before the threads start, and only read by
    // them.
    const std::vector<char> errors = errorColumns(record);
    // The channels come a block at a time, and the block's files are written side
    // by side: each is flushed to the disk before it counts as complete, and the
    // flushes overlap.
    ThreadPool pool(std::min(ChannelWriters, hardwareThreads()));
    const std::size_t rowCount = static_cast<std::size_t>(std::max(record.sampleCount, 0));
    for (int first = 1; first < record.columnCount; first += ExportValues::BlockColumns) {
        const int count = std::min(ExportValues::BlockColumns, record.columnCount - first);
        // The block holds its columns one after another, rowCount values each, so column first + k
        // starts at k * rowCount.
        const float* block = rows.values->columnBlock(first, count);
        std::atomic<int> failed{record.columnCount};  // the first channel that could not be written
        forTasks(&pool, count, [&](int k) {
            const int j = first + k;
            if (!writeChannelFile(prefix + "." + threeDigits(j), record, rows, j,
                                  block + static_cast<std::size_t>(k) * rowCount, errors[static_cast<std::size_t>(j)] != 0,
                                  startTimeMs, files)) {
                // Lowers `failed` to the smallest failing channel whatever order the threads
                // finish in: if 7 and 5 both fail, 5 remains. A lost exchange reloads `seen`, and
                // the loop ends once a lower number is there.
                int seen = failed.load();
                while (j < seen && !failed.compare_exchange_weak(seen, j)) {
                }
            }
        });
        // Without a failure `failed` is still columnCount, above every channel, so the minimum
        // picks the block's last file; otherwise it picks the first that failed.
        path = prefix + "." + threeDigits(std::min(failed.load(), first + count - 1));
        if (failed.load() < record.columnCount)
            return -1;
    }
    // With a caller's batch, 0 means only that all files are written; they take their names when
    // the caller commits.
    return batch || own.commit() ? 0 : -1;
}

}  // namespace torvan
