// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The export driver: asks for the file, stamps the filter letter into a copy of
// the codes and hands them, with the zeroed and filtered values as the writer
// takes them (ExportValues, no copy of the data set), to the CSV, DIAdem or ISO
// MME writer; afterwards writes the raw data file owed after a raw download.
// The data set itself is only read.

#include <string>
#include <string_view>

#include "common/Operator.h"
#include "config/Config.h"
#include "files/ExportRows.h"
#include "files/ExportTime.h"
#include "processing/DataSet.h"
#include "processing/Workspace.h"

namespace torvan {

class ThreadPool;

// The Export page's three rings, as the GUI reads them.
struct ExportChoice {
    int format = 0;  // ExportFormat: 0 CSV, 1 DIAdem, anything else ISO MME
    int filter = 0;  // ExportFilter value: 0 (unfiltered), 1000, 600, 180, 60
    int absRel = 0;  // ExportAbsRel: 0 absolute, 1 relative to the pre-trigger average
};

// The save dialog of an export format: title, default name, type, start folder.
FileDialogRequest exportFileDialog(int format, const Config& config);

// Shows the save dialog and exports to the chosen path. 0 when the writer
// succeeded, -1 (or the writer's failure) otherwise; the caller shows
// "Export Successful" / "Export Failed".
int FileSave(Operator& op, const Config& config, const DataSet& record, const ExportChoice& choice);

// What an export wrote: the last file (the raw data file when there was one),
// whether the raw data file a raw download owes was written, and after a failed
// write the system's reason (such as "No space left on device").
struct ExportWritten {
    std::string lastFile;
    bool rawFile = false;
    std::string failure;
    // The file to open again: the .CSV, the DIAdem .DAT header (its .R32 beside
    // it), the .MME inside the test folder; empty after a failure.
    std::string file;
};

// FileSave after its dialog: `path` as the dialog returned it ("" = cancelled).
// The format written follows the path's extension, not choice.format. The raw
// data file a raw download owes (rawFileOwed) is written beside the export;
// the caller marks it saved. Every file is written under a temporary name and put
// in place only when all are complete: on -1 no earlier file has changed (and no
// raw data file was written).
int FileSaveTo(Operator& op, const Config& config, const DataSet& record, const ExportChoice& choice,
               std::string_view path, const LocalTime& now, Workspace& workspace, ExportWritten* written = nullptr);
// The same with a workspace of its own.
int FileSaveTo(Operator& op, const Config& config, const DataSet& record, const ExportChoice& choice,
               std::string_view path, const LocalTime& now, ExportWritten* written = nullptr);

// What the export's caller shows after a failure: "Export Failed", followed by
// the reason when there is one.
std::string exportFailedText(std::string_view failure);

// Sets the 16th character of the codes of slots 0 .. columnCount - 2 to
// `letter`; ambient ("SENS") codes get '0'; length-change codes (containing
// "DSL" but not "SENS") keep theirs.
void EncodeFilter(ChannelCodes& codes, int columnCount, char letter);

// Every value an export writes, row after row, as one copy in the workspace's
// exportValues (for a caller that wants them all at once; the export itself
// takes them from ExportValues as it writes): column 0 copied; each group
// zeroed on a relative export (markers kept for CSV / ISO MME, markers plus
// offset for DIAdem, whose header subtracts the offset) and filtered with
// `filterClass` (> 0) unless ambient or length change. Every filtered column is
// bit-identical to Butfilt on that column alone. Returns the rows.
const float* prepareExportSamples(const DataSet& record, Workspace& workspace, int filterClass, int relative,
                                  bool diadem, ThreadPool* pool = nullptr);

}  // namespace torvan
