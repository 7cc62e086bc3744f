// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

#include "files/ExportRows.h"
#include "files/ExportTime.h"
#include "files/OutputFile.h"
#include "processing/DataSet.h"

namespace torvan {

// Writes the export's rows as a DIAdem pair for `path` (folder/name.DAT): the
// text header name.DAT (CR LF lines) and the channel data name.R32 (every column
// as little-endian float32, one column after another). A zeroed column (see
// processing/Zeroing.h) carries "240,-offset". On return `path` names the ".R32"
// file. Both files are of `batch`, or, without one, put in place together when
// both are complete. 0, or -1 for a path without '.', folder or name, or a file
// that cannot be written.
int FileSave_DIADEM(const DataSet& record, const ExportRows& rows, std::string& path, const LocalTime& now,
                    FileBatch* batch = nullptr);

}  // namespace torvan
