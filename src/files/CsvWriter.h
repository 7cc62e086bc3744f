// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/Config.h"
#include "files/ExportRows.h"
#include "files/OutputFile.h"
#include "processing/DataSet.h"

namespace torvan {

// Writes the export's rows as the CSV file `path`: three header lines, the
// column line and one line per sample, each line ended by a single CR. The
// serial number is written up to its first CR or comma. The file is one of
// `batch` (put in place by its commit), or, without one, put in place when
// complete. 0, or -1 when the file cannot be created or written.
int FileSave_NATIVE(const DataSet& record, const ExportRows& rows, const Config& config, const std::string& path,
                    FileBatch* batch = nullptr);

// Column names of the alternate layout (columns 1 .. columnCount - 1), or
// nothing when the record has none: types other than Hybrid III and WorldSID,
// or a position character in code slot 1 that is not a digit. The file is then
// written in the standard layout and says so in line 1.
std::optional<std::vector<std::string>> alternateCsvNames(const DataSet& record, const Config& config);

// The class text that follows the filter letter in line 1.
std::string csvClassText(char letter);

}  // namespace torvan
