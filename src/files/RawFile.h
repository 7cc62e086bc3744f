// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "files/OutputFile.h"
#include "processing/TestRecord.h"

namespace torvan {

// Writes the raw data file owed after a raw WorldSID download: the three
// characters after the last '.' of record.filePath become "RDF" (so filePath
// names the raw data file from then on) and the serial number is cut at its
// first CR or comma in the record itself. `calDateText` is what the Connect
// page's CALDATE control shows (line 7, cut at its first CR); `timeOfDay` is
// "HH:MM:SS" (line 5). Returns 0, or -1 when filePath has no '.' or the file
// cannot be written. The export driver calls it once, after the first export,
// with the export's `batch` (without one the file is put in place when complete).
int FileSave_Raw(TestRecord& record, std::string_view calDateText, std::string_view timeOfDay,
                 FileBatch* batch = nullptr);

}  // namespace torvan
