// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/Config.h"
#include "processing/TestRecord.h"

namespace torvan {

// Writes exportSamples as the CSV file named by record.filePath: three header
// lines, the column line and one line per sample, each line ended by a single
// CR. The serial number is cut at its first CR or comma in the record itself.
// 0, or -1 when the file cannot be created or written.
int FileSave_NATIVE(TestRecord& record, const Config& config, int relative);

// Column names of the alternate layout (columns 1 .. columnCount - 1), or
// nothing when the record has none: types other than Hybrid III and WorldSID,
// or a position character in code slot 1 that is not a digit. The file is then
// written in the standard layout and says so in line 1.
std::optional<std::vector<std::string>> alternateCsvNames(const TestRecord& record, const Config& config);

// The class text that follows the filter letter in line 1.
std::string csvClassText(char letter);

}  // namespace torvan
