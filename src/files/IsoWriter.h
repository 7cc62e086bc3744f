// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/Operator.h"
#include "files/ExportTime.h"
#include "processing/TestRecord.h"

namespace torvan {

// Writes exportSamples as an ISO 13499 MME test (data format edition 1.4) for
// the path folder/name.MME in record.filePath: the test folder folder/name
// (which must not exist yet) with name.MME, and CHANNEL/name.CHN plus one file
// per data column, CHANNEL/name.001 onward. `extension` is the position of the
// '.' in filePath. On return filePath names the last channel file written.
// 0; -1 for a path without folder or name, an existing test folder (popup
// "ISO Export Problem", nothing written) or a file that cannot be written.
int FileSave_ISO(Operator& op, TestRecord& record, std::size_t extension, float startTimeMs, int relative,
                 const LocalTime& now);

// The description file FileSave_ISO writes for `path` (the '.' at `extension`):
// folder/name/name.EXT; empty for a path without folder or name.
std::string isoDescriptionPath(std::string_view path, std::size_t extension);

// Readable name of data column `column` from its code (slot column - 1), e.g.
// "Torvan Left Rib 04 Relative Displacement X", "Torvan Ambient Top Red", or
// the code itself.
std::string ChannelDescription(const TestRecord& record, int column, int relative);
std::string ChannelDescription(const ChannelCode& code, int relative);

// Channel amplitude class of code slot `slot` (327 unless the code names a
// known dummy dimension).
int GetCAC(const TestRecord& record, int slot);
int GetCAC(const ChannelCode& code);

// One header line of the MME files: label padded to 28, ':', value, CR LF.
std::string isoLine(std::string_view label, std::string_view value);

}  // namespace torvan
