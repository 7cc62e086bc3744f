// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/Operator.h"
#include "files/ExportRows.h"
#include "files/ExportTime.h"
#include "files/OutputFile.h"
#include "processing/DataSet.h"

namespace torvan {

// Writes the export's rows as an ISO 13499 MME test (data format edition 1.4)
// for `path` (folder/name.MME): the test folder folder/name (which must not
// exist yet) with name.MME, and CHANNEL/name.CHN plus one file per data column,
// CHANNEL/name.001 onward. On return `path` names the last file written (or
// tried). The folder is built under a temporary name and renamed by `batch`'s
// commit, or, without a batch, once it is complete. 0; -1 for a path without
// folder or name, an existing test folder (popup "ISO Export Problem", nothing
// written) or a file that cannot be written (nothing left behind).
int FileSave_ISO(Operator& op, const DataSet& record, const ExportRows& rows, std::string& path, float startTimeMs,
                 const LocalTime& now, FileBatch* batch = nullptr);

// The description file FileSave_ISO writes for `path` (the '.' at `extension`):
// folder/name/name.EXT; empty for a path without folder or name.
std::string isoDescriptionPath(std::string_view path, std::size_t extension);

// Readable name of a channel from its code, e.g. "Torvan Left Rib 04 Relative
// Displacement X", "Torvan Ambient Top Red", or the code itself.
std::string ChannelDescription(const ChannelCode& code, int relative);

// Channel amplitude class of a code (327 unless the code names a known dummy
// dimension).
int GetCAC(const ChannelCode& code);

// One header line of the MME files: label padded to 28, ':', value, CR LF.
std::string isoLine(std::string_view label, std::string_view value);

}  // namespace torvan
