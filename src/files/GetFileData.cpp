// SPDX-License-Identifier: GPL-3.0-or-later
// Picking a data file, recognising its type, and preparing the record and the
// pages after a read.
#include "files/GetFileData.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/FileKind.h"
#include "files/PathText.h"
#include "files/ReadSupport.h"
#include "files/ReaderInternals.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/IRTraccCalcs.h"
#include "processing/LengthCalcs.h"

namespace torvan {

namespace {
constexpr std::string_view NotReadTitle = "Error in Plot";
}  // namespace

std::string unreadableNameText(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (readerKindOf(ext) != 0) {
        const std::string renamed = std::string(name.substr(0, dot)) + ext;
        return "The file " + std::string(name) + " was not read: only names ending in upper case (" + ext +
               ") are read.\rRename it to " + renamed + " and select it again.";
    }
    return "The file " + std::string(name) + " was not read: the program reads .CSV, .DAT, .MME and .RDF files.";
}

int ReadDataFile(DataSet& record, const std::string& path, const Config& config, Operator& op,
                 const FileReadHooks& hooks)
{
    if (const std::string why = notAFileReason(fsPath(path), path); !why.empty()) {
        op.message(NotReadTitle, why);
        return -1;
    }
    const char kind = path.size() < 4 ? 0 : readerKindOf(path);
    if (kind == 0) {
        // Names in lower case and other kinds are not read; the operator is told why.
        op.message(NotReadTitle, unreadableNameText(path));
        return -1;
    }

    // The new data set, built beside the one in memory and moved in whole.
    DataSet next;
    next.filePath = path;
    int rc = -1;
    switch (kind) {
    case 'C': rc = files::readCsvInto(next, config, op); break;
    case 'D': rc = files::readDiademInto(next, op); break;
    case 'M': rc = files::readIsoInto(next, op); break;
    case 'R':
        rc = files::readRawInto(next, op, hooks.raw);
        if (rc == 0) {
            Workspace own;
            Workspace& workspace = hooks.raw.workspace ? *hooks.raw.workspace : own;
            if (next.profile().derivedChannels && IRTraccCalcs(next, config.useMmeIrtChannelNames != 0))
                LengthCalcs(next, workspace);
        }
        break;
    }
    if (rc != 0 || files::refuseWithoutSamples(op, next))
        return -1;

    // What the data set now is: a file already on disk, so no raw data file is owed;
    // only a re-processed raw data file was computed from raw words.
    next.hasRawWords = kind == 'R' ? 1 : 0;
    next.rawFileSaved = 1;
    next.filterCode = next.isoCodes[0].complete() ? next.isoCodes[0].filterLetter() : 'x';
    if (offsetsAreDue(next))
        CalcChannelOffsets(next);
    record = std::move(next);

    if (hooks.loaded)
        hooks.loaded(record);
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

int GetFileData(DataSet& record, const Config& config, Operator& op, const FileReadHooks& hooks)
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
    // What cannot be read (a missing file, a folder, a device) is refused by the
    // read, which says why.
    return ReadDataFile(record, *chosen, config, op, hooks);
}

}  // namespace torvan
