// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileSave.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/Text.h"
#include "files/CsvWriter.h"
#include "files/DiademWriter.h"
#include "files/IsoWriter.h"
#include "files/PathText.h"
#include "files/RawFile.h"
#include "processing/Butfilt.h"
#include "processing/ButfiltLanes.h"
#include "processing/DerivedColumns.h"
#include "processing/ThreadPool.h"
#include "processing/Zeroing.h"

namespace torvan {

namespace {

// Below this many values to filter, worker threads would cost more than they save.
constexpr std::size_t ThreadedFilterValues = 1 << 20;
// Lanes in use at once: every worker's block is a copy of its columns, and all
// of them together take no more memory than the 36-lane block of one worker.
constexpr int LaneBudget = 36;

struct FilterPlan {
    int width;
    int tasks;
};

// The lane width and the number of workers that filter `channels` columns
// soonest within the lane budget. A block takes about the time of 8 lanes when
// narrower (the recursion's latency) and of its width when wider; ties go to
// the wider blocks, which read the rows fewer times.
FilterPlan exportFilterPlan(int channels, int workers)
{
    FilterPlan best{FilterLaneWidths[0], 1};
    long bestCost = -1;
    for (int width : FilterLaneWidths) {
        const int tasks = std::max(1, std::min(workers, LaneBudget / width));
        const int blocks = (channels + width - 1) / width;
        const long cost = static_cast<long>((blocks + tasks - 1) / tasks) * std::max(width, 8);
        if (bestCost < 0 || cost <= bestCost) {
            best = {width, std::min(tasks, blocks)};
            bestCost = cost;
        }
    }
    return best;
}

}  // namespace

FileDialogRequest exportFileDialog(int format, const Config& config)
{
    FileDialogRequest r;
    r.save = true;
    r.defaultDirectory = config.defaultStorageLocation;
    if (format == 0) {
        r.title = "Select CSV Data File";
        r.defaultFileSpec = ".CSV";
        r.fileTypeList = "*.CSV";
    } else if (format == 1) {
        r.title = "Select Diadem Data File";
        r.defaultFileSpec = ".DAT";
        r.fileTypeList = "*.DAT";
    } else {
        r.title = "Select ISO Data File";
        r.defaultFileSpec = ".MME";
        r.fileTypeList = "*.MME";
    }
    return r;
}

void EncodeFilter(ChannelCodes& codes, int columnCount, char letter)
{
    const int slots = std::min<int>(columnCount - 1, static_cast<int>(codes.size()));
    for (int k = 0; k < slots; ++k) {
        ChannelCode& code = codes[static_cast<std::size_t>(k)];
        if (!code.complete())
            continue;  // not a channel code; nothing to stamp
        if (code.isAmbient())
            code.setFilterLetter(UnfilteredLetter);
        else if (!code.isLengthChange())
            code.setFilterLetter(letter);
    }
}

const float* prepareExportSamples(const DataSet& record, Workspace& workspace, int filterClass, int relative,
                                  bool diadem, ThreadPool* pool)
{
    const int columns = record.columnCount;
    const int rows = record.sampleCount;
    const int cpl = record.coordsPerLed > 0 ? record.coordsPerLed : 1;
    const std::size_t values = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    float* out = workspace.exportRows(record);
    if (values == 0)
        return out;
    const float* in = record.samples.data();
    // Columns that are neither zeroed nor filtered are the input as it is.
    std::memcpy(out, in, values * sizeof(float));

    const bool zeroing = exportIsZeroing(record, relative);
    std::vector<int> filtered;  // columns to filter, in order
    std::vector<char> zeroed(static_cast<std::size_t>(columns), 0);
    for (int c = 1; c < columns; ++c) {
        const int g = zeroingGroupOf(c, cpl);
        const ChannelCode& code = record.codeAt(g);
        zeroed[static_cast<std::size_t>(c)] = zeroing && exportZeroesGroup(record, g) && g + cpl <= columns;
        if (filterClass > 0 && !code.isAmbient() && !code.isLengthChange())
            filtered.push_back(c);
    }
    auto zeroValue = [&](const float* row, int c, float v) { return exportZeroedValue(record, row, c, v, diadem); };

    // Zeroed columns that are not filtered are zeroed where they stand.
    for (int c = 1; c < columns; ++c) {
        if (!zeroed[static_cast<std::size_t>(c)])
            continue;
        bool isFiltered = false;
        for (int f : filtered)
            isFiltered = isFiltered || f == c;
        if (isFiltered)
            continue;
        for (int i = 0; i < rows; ++i) {
            const float* row = in + static_cast<std::size_t>(i) * columns;
            out[static_cast<std::size_t>(i) * columns + c] = zeroValue(row, c, row[c]);
        }
    }

    // Filtered columns: blocks of lanes (several columns side by side, see
    // ButfiltLanes), zeroed on the way in, filtered and put back; the blocks are
    // shared out to worker threads.
    if (filtered.empty())
        return out;
    std::unique_ptr<ThreadPool> ownPool;
    if (pool == nullptr && static_cast<std::size_t>(rows) * filtered.size() >= ThreadedFilterValues) {
        ownPool = std::make_unique<ThreadPool>();
        pool = ownPool.get();
    }
    const int channels = static_cast<int>(filtered.size());
    const FilterPlan plan = exportFilterPlan(channels, pool ? static_cast<int>(pool->size()) : 1);
    const int width = plan.width;
    const int blocks = (channels + width - 1) / width;
    const float period = static_cast<float>(record.samplePeriodMs);
    // The blocks go in rounds of `tasks`, each block in a lane buffer of its own
    // in the workspace's lanes (memory already in use: fresh pages would cost
    // more to map than the filter takes). Each round reads the rows once for all
    // its blocks and writes them back once, both split by rows over the workers.
    // Unused lanes filter whatever the scratch held; no result comes from them.
    const int tasks = plan.tasks;
    const std::size_t blockValues = laneRows(rows) * static_cast<std::size_t>(width);
    float* const scratch = workspace.laneValues(blockValues * static_cast<std::size_t>(tasks));
    for (int firstBlock = 0; firstBlock < blocks; firstBlock += tasks) {
        const int roundBlocks = std::min(tasks, blocks - firstBlock);
        auto lanesOf = [&](int b) { return scratch + blockValues * static_cast<std::size_t>(b); };
        auto columnsOf = [&](int b, int& count) {
            const int first = (firstBlock + b) * width;
            count = std::min(width, channels - first);
            return filtered.data() + first;
        };
        forRanges(pool, rows, [&](int from, int to) {
            for (int b = 0; b < roundBlocks; ++b) {
                int count = 0;
                const int* const cols = columnsOf(b, count);
                bool anyZeroed = false;
                for (int k = 0; k < count; ++k)
                    anyZeroed = anyZeroed || zeroed[static_cast<std::size_t>(cols[k])];
                float* const lanes = lanesOf(b);
                for (int i = from; i < to; ++i) {
                    const float* row = in + static_cast<std::size_t>(i) * columns;
                    float* at = lanes + (static_cast<std::size_t>(FilterPadding) + i) * width;
                    if (anyZeroed) {
                        for (int k = 0; k < count; ++k)
                            at[k] = zeroed[static_cast<std::size_t>(cols[k])] ? zeroValue(row, cols[k], row[cols[k]])
                                                                              : row[cols[k]];
                    } else {
                        for (int k = 0; k < count; ++k)
                            at[k] = row[cols[k]];
                    }
                }
            }
        });
        forTasks(pool, roundBlocks, [&](int b) { ButfiltLanes(lanesOf(b), width, filterClass, rows, period); });
        forRanges(pool, rows, [&](int from, int to) {
            for (int b = 0; b < roundBlocks; ++b) {
                int count = 0;
                const int* const cols = columnsOf(b, count);
                const float* const lanes = lanesOf(b);
                for (int i = from; i < to; ++i) {
                    float* row = out + static_cast<std::size_t>(i) * columns;
                    const float* at = lanes + (static_cast<std::size_t>(FilterPadding) + i) * width;
                    for (int k = 0; k < count; ++k)
                        row[cols[k]] = at[k];
                }
            }
        });
    }
    return out;
}

int FileSave(Operator& op, const Config& config, const DataSet& record, const ExportChoice& choice)
{
    const std::optional<std::string> path = op.selectFile(exportFileDialog(choice.format, config));
    return FileSaveTo(op, config, record, choice, path ? *path : std::string(), localTimeNow());
}

int FileSaveTo(Operator& op, const Config& config, const DataSet& record, const ExportChoice& choice,
               std::string_view path, const LocalTime& now, ExportWritten* written)
{
    Workspace workspace;
    return FileSaveTo(op, config, record, choice, path, now, workspace, written);
}

int FileSaveTo(Operator& op, const Config& config, const DataSet& record, const ExportChoice& choice,
               std::string_view chosen, const LocalTime& now, Workspace& workspace, ExportWritten* written)
{
    // The path follows the files as they are written: the raw data file is named
    // after the last one.
    std::string path(chosen.substr(0, std::min(chosen.size(), limits::FilePathLength)));
    if (path.empty())
        return -1;
    const std::size_t dot = extensionDot(path);
    if (dot == std::string::npos)
        return -1;
    upperCaseExtension(path, dot);
    const std::string_view fromDot = std::string_view(path).substr(dot);
    const bool csv = contains(fromDot, "CSV");
    const bool dat = contains(fromDot, "DAT");
    const bool mme = contains(fromDot, "MME");
    if (!csv && !dat && !mme)
        return -1;
    // A file of headings alone would read back as nothing.
    if (record.sampleCount <= 0) {
        op.message("Export Problem", "The data set holds no samples: nothing is exported");
        return -1;
    }

    ExportRows rows;
    int cfc = 0;
    ChannelCodes codes;
    if (record.filterCode == UnfilteredLetter) {
        const char letter = filterLetter(choice.filter);
        codes = record.isoCodes;
        EncodeFilter(codes, record.columnCount, letter);
        rows.codes = &codes;
        cfc = filterClass(letter);
    }
    rows.relative = choice.absRel;
    // The markers are prepared for the writer that will run, so that a name such
    // as ".XDAT" (written as DIAdem) is not zeroed twice.
    const bool diadem = !csv && dat;

    // The single-channel buffers and the filter bound what one export can take.
    const std::size_t limit = cfc > 0 ? limits::FilterValues : limits::TraceValues;
    if (record.sampleCount < 0 || static_cast<std::size_t>(record.sampleCount) > limit) {
        op.message("Export Problem", capacityMessage("Samples to export", static_cast<std::size_t>(record.sampleCount), limit));
        return -1;
    }
    rows.values = prepareExportSamples(record, workspace, cfc, rows.relative, diadem);

    const std::string requested = path;
    // The export and the raw data file owed beside it reach their names together:
    // a failure anywhere leaves every earlier file as it was, and the raw words owed.
    FileBatch files;
    int result;
    if (csv)
        result = FileSave_NATIVE(record, rows, config, path, &files);
    else if (dat)
        result = FileSave_DIADEM(record, rows, path, now, &files);
    else
        result = FileSave_ISO(op, record, rows, path, record.startTimeMs, now, &files);

    const bool raw = rawFileOwed(record);
    if (result == 0 && raw && FileSave_Raw(record, path, record.calDate, timeOfDayText(now), &files) != 0)
        result = -1;
    if (result == 0 && !files.commit())
        result = -1;
    if (written)
        *written = {path, raw && result == 0, result == 0 ? std::string() : files.error(),
                    result != 0 ? std::string() : csv || dat ? requested : isoDescriptionPath(requested, dot)};
    return result;
}

std::string exportFailedText(std::string_view failure)
{
    std::string text = "Export Failed";
    if (!failure.empty()) {
        text += ": ";
        text += failure;
    }
    return text;
}

}  // namespace torvan
