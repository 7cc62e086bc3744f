// SPDX-License-Identifier: GPL-3.0-or-later
// Picking a data file, recognising its type, and preparing the record and the
// pages after a read.
#include "files/GetFileData.h"

#include <filesystem>
#include <system_error>

#include "files/PathText.h"
#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/IRTraccCalcs.h"
#include "processing/LengthCalcs.h"

namespace torvan {

int ReadDataFile(TestRecord& record, const std::string& path, const Config& config, Operator& op,
                 const FileReadHooks& hooks)
{
    if (path.size() < 4)
        return -1;
    const char kind = readerKindOf(path);
    if (kind == 0)
        return -1;  // names in lower case and other kinds are not read

    files::PendingRecord pending(record);
    TestRecord& next = pending.next();
    next.filePath = path;
    int rc = -1;
    switch (kind) {
    case 'C': rc = files::readCsvInto(next, config, op); break;
    case 'D': rc = files::readDiademInto(next, op); break;
    case 'M': rc = files::readIsoInto(next, op); break;
    case 'R':
        rc = files::readRawInto(next, op, hooks.raw);
        if (rc == 0) {
            if (next.profile().derivedChannels && IRTraccCalcs(next, config.useMmeIrtChannelNames != 0))
                LengthCalcs(next);
        }
        break;
    }
    if (rc != 0)
        return -1;

    // What the data set now is: a file already on disk, so no raw data file is owed;
    // only a re-processed raw data file was computed from raw words.
    next.hasRawWords = kind == 'R' ? 1 : 0;
    next.rawFileSaved = 1;
    next.filterCode = next.isoCodes[0].complete() ? next.isoCodes[0].filterLetter() : 'x';
    if (next.startTimeMs <= -10.0f || next.sampleCount >= 100)
        CalcChannelOffsets(next);
    pending.commit(kind == 'R');

    if (hooks.disconnect)
        hooks.disconnect();
    if (hooks.ctrlScreens)
        hooks.ctrlScreens();
    if (hooks.showFilePath)
        hooks.showFilePath(record.filePath);
    if (hooks.setupPlotScreen)
        hooks.setupPlotScreen();
    if (hooks.setupExportScreen)
        hooks.setupExportScreen();
    return 0;
}

int GetFileData(TestRecord& record, const Config& config, Operator& op, const FileReadHooks& hooks)
{
    FileDialogRequest request;
    request.save = false;
    request.title = "Select File to Plot:   Diadem = *.DAT,   ISO = *.MME,   CSV = *.CSV,   RDF = *.RDF";
    request.defaultDirectory = config.defaultReadLocation;
    request.defaultFileSpec = "*.DAT";
    request.fileTypeList = "*.CSV;*.MME;*.RDF;*.DAT";
    const std::optional<std::string> chosen = op.selectFile(request);
    if (!chosen || chosen->empty())
        return -1;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fsPath(*chosen), ec))
        return -1;
    return ReadDataFile(record, *chosen, config, op, hooks);
}

}  // namespace torvan
