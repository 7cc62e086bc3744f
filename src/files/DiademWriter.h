// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "files/ExportTime.h"
#include "processing/TestRecord.h"

namespace torvan {

// Writes exportSamples as a DIAdem pair for the path folder/name.DAT in
// record.filePath: the text header name.DAT (CR LF lines) and the channel data
// name.R32 (every column as little-endian float32, one column after another).
// The '.' is looked up in filePath itself (the first argument is kept for the
// callers' symmetry with FileSave_ISO). A zeroed column (see processing/Zeroing.h)
// carries "240,-offset". On return filePath names the ".R32" file. 0, or -1
// for a path without '.', folder or name, or a file that cannot be written.
int FileSave_DIADEM(TestRecord& record, std::size_t extension, int relative, const LocalTime& now);

}  // namespace torvan
