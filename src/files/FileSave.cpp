// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileSave.h"

#include <cstring>
#include <vector>

#include "common/Text.h"
#include "files/CsvWriter.h"
#include "files/DiademWriter.h"
#include "files/ExportFilter.h"
#include "files/IsoWriter.h"
#include "files/PathText.h"
#include "files/RawFile.h"
#include "processing/Butfilt.h"
#include "processing/Zeroing.h"

namespace torvan {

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
                                  bool diadem)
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

    // Filtered columns: up to eight at a time into channel buffers, zeroed on
    // the way in, filtered side by side, and put back.
    if (filtered.empty())
        return out;
    std::vector<std::vector<float>> traces(MaxInterleavedChannels, std::vector<float>(static_cast<std::size_t>(rows)));
    FilterScratch work;
    const float period = static_cast<float>(record.samplePeriodMs);
    for (std::size_t first = 0; first < filtered.size(); first += MaxInterleavedChannels) {
        const std::size_t count = std::min<std::size_t>(MaxInterleavedChannels, filtered.size() - first);
        float* channel[MaxInterleavedChannels];
        for (std::size_t k = 0; k < count; ++k)
            channel[k] = traces[k].data();
        for (int i = 0; i < rows; ++i) {
            const float* row = in + static_cast<std::size_t>(i) * columns;
            for (std::size_t k = 0; k < count; ++k) {
                const int c = filtered[first + k];
                channel[k][i] = zeroed[static_cast<std::size_t>(c)] ? zeroValue(row, c, row[c]) : row[c];
            }
        }
        ButfiltChannels(channel, static_cast<int>(count), filterClass, rows, period, work);
        for (int i = 0; i < rows; ++i) {
            float* row = out + static_cast<std::size_t>(i) * columns;
            for (std::size_t k = 0; k < count; ++k)
                row[filtered[first + k]] = channel[k][i];
        }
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
