// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileSave.h"

#include <algorithm>
#include <cstring>

#include "common/Text.h"
#include "files/CsvWriter.h"
#include "files/DiademWriter.h"
#include "files/IsoWriter.h"
#include "files/PathText.h"
#include "files/RawFile.h"
#include "processing/FilterClass.h"
#include "processing/MemoryPlatform.h"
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
                                  bool diadem, ThreadPool* pool)
{
    ExportValues values(record, workspace, filterClass, relative, diadem, pool);
    values.prepareRows();
    const std::size_t columns = static_cast<std::size_t>(values.columns());
    float* out = workspace.exportRows(record);
    for (std::size_t i = 0; i < static_cast<std::size_t>(values.rows()); ++i) {
        float* row = out + i * columns;
        const float* exported = values.row(i, row);
        if (exported != row)
            std::memcpy(row, exported, sizeof(float) * columns);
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
    ExportValues values(record, workspace, cfc, rows.relative, diadem);
    rows.values = &values;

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
    // The writers' buffers are freed by now; held by the allocator they would
    // stay beside the data set until the next export.
    returnFreedMemory();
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
