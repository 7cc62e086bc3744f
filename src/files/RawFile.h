// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "files/OutputFile.h"
#include "processing/DataSet.h"

namespace torvan {

// A raw download owes its raw data file until the first export has written it.
inline bool rawFileOwed(const DataSet& record) { return record.hasRawWords == 1 && record.rawFileSaved == 0; }

// Writes the raw data file of a raw WorldSID download beside the file `path`:
// the three characters after its last '.' become "RDF" (so `path` names the raw
// data file on return); the serial number is written up to its first CR or
// comma. `calDateText` is what the Connect page's CALDATE control shows (line 7,
// cut at its first CR); `timeOfDay` is "HH:MM:SS" (line 5). Returns 0, or -1 when
// `path` has no '.' or the file cannot be written. The export driver calls it
// after the first export, with the export's `batch` (without one the file is put
// in place when complete).
int FileSave_Raw(const DataSet& record, std::string& path, std::string_view calDateText, std::string_view timeOfDay,
                 FileBatch* batch = nullptr);

}  // namespace torvan
