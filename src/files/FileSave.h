// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The export driver: asks for the file, stamps the filter letter into the
// codes, prepares the zeroed and filtered copy in exportSamples and hands it to
// the CSV, DIAdem or ISO MME writer; afterwards writes the raw data file owed
// after a raw download.

#include <string>
#include <string_view>

#include "common/Operator.h"
#include "config/Config.h"
#include "files/ExportTime.h"
#include "processing/TestRecord.h"

namespace torvan {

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
int FileSave(Operator& op, const Config& config, TestRecord& record, const ExportChoice& choice);

// What an export wrote: the file to open again (the .CSV; the DIAdem .DAT header,
// its .R32 beside it; the .MME inside the test folder), and the raw data file
// when the export owed one (else empty).
struct ExportWritten {
    std::string file;
    std::string rawFile;
};

// FileSave after its dialog: `path` as the dialog returned it ("" = cancelled).
// The format written follows the path's extension, not choice.format. On
// success `written` (when given) names what was written.
int FileSaveTo(Operator& op, const Config& config, TestRecord& record, const ExportChoice& choice,
               std::string_view path, const LocalTime& now, ExportWritten* written = nullptr);

// Sets the 16th character of the codes of slots 0 .. columnCount - 2 to
// `letter`; ambient ("SENS") codes get '0'; length-change codes (containing
// "DSL" but not "SENS") keep theirs. Permanent in the record.
void EncodeFilter(TestRecord& record, char letter);

// Fills exportSamples from samples: column 0 copied; each group zeroed on a
// relative export (markers kept for CSV / ISO MME, markers plus offset for
// DIAdem, whose header subtracts the offset) and filtered with `filterClass`
// (> 0) unless ambient or length change. Every filtered column is
// bit-identical to Butfilt on that column alone.
void prepareExportSamples(TestRecord& record, int filterClass, int relative, bool diadem);

}  // namespace torvan
