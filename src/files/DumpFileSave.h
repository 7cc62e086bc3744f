// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "common/Operator.h"
#include "processing/DataSet.h"

namespace torvan {

// Folder the raw-dump dialog opens in: "C:\" where there are drive letters, the
// user's home folder elsewhere.
std::string rawDumpStartFolder();

// The diagnostic raw dump of a raw download (Download mode 0): asks for a file name
// ("Save Data File"; the path chosen goes into *chosenPath) and writes the type line
// "Torvan Type:<tnTypeText>" and one line per record: the time, starting at
// dlStartTimeMs and growing by 0.1 in single precision, then each word as a signed
// 16-bit number times 2, every item followed by a comma; CR line ends. The file
// reaches its name only when complete. 0, or -1 when cancelled or the file cannot
// be written (`failure`, when given, then holds the system's reason; it is left
// empty for a cancel).
int DumpFileSave(const DataSet& record, Operator& op, int records, int wordsPerRecord, std::string_view tnTypeText,
                 int dlStartTimeMs, std::string* chosenPath = nullptr, std::string* failure = nullptr);

}  // namespace torvan
