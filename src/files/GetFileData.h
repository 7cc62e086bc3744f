// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading data files back: the CSV (both layouts), DIAdem and ISO MME readers, the
// type-line recogniser they share, and GetFileData, which picks a file, reads it and
// prepares the pages. Every reader builds the new data set beside the one in memory
// and swaps it in only when the whole file was read; a refused or broken file leaves
// the data set (and its filePath) exactly as it was.

#include <functional>
#include <string>
#include <string_view>

#include "common/Operator.h"
#include "config/Config.h"
#include "files/ReadRawFile.h"
#include "processing/DataSet.h"

namespace torvan {

// Recognises the instrument type from a file's type text and sets deviceType, the
// type geometry and columnCount (and the WorldSID type name with its suffixes).
// 0, or -1 after the popup "Not a Valid Torvan File" / "Not a Valid Torvan Type".
int GetTNtype(DataSet& record, std::string_view text, Operator& op);

// Each reads the file named by record.filePath into record; 0 on success, -1 when the
// file was refused (record untouched). The CSV reader needs the configuration for
// the codes of the alternate layout.
int ReadCSVFile(DataSet& record, const Config& config, Operator& op);
int ReadDiademFile(DataSet& record, Operator& op);
int ReadISOFile(DataSet& record, Operator& op);

// What the window and the session do around a file read. Every hook may be left empty (headless).
struct FileReadHooks {
    std::function<void(const DataSet&)> loaded;           // the data set read is in memory (first)
    std::function<void()> disconnect;                     // end the instrument connection (Disconnect)
    std::function<void()> ctrlScreens;                    // redraw the Connect page for the new state
    std::function<void(const std::string&)> showFilePath; // FILEBOX, StrStatus; enable BtnExport
    std::function<void()> setupPlotScreen;
    std::function<void()> setupExportScreen;
    RawFileHooks raw;                                     // the re-processing dialogue of a raw data file
};

// The file readers' choice of reader by the path: ".CSV", ".DAT", ".MME", ".RDF" as
// written (upper case), first match wins. Returns 0 when none matches.
char readerKindOf(std::string_view path);

// Why a file of this name is not read: a data file's extension in lower case
// ("T1.csv": rename it T1.CSV) or a kind the program does not read.
std::string unreadableNameText(std::string_view path);

// Reads the file at `path` (as GetFileData does after its dialog) and prepares the
// record as after a read: derived channels of a raw data file, filterCode, offsets.
// 0 on success; -1 leaves record untouched. Hooks are called only on success.
int ReadDataFile(DataSet& record, const std::string& path, const Config& config, Operator& op,
                 const FileReadHooks& hooks);

// The Plot page's file selection: dialog in defaultReadLocation, then ReadDataFile.
int GetFileData(DataSet& record, const Config& config, Operator& op, const FileReadHooks& hooks);

}  // namespace torvan
