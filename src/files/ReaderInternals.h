// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The readers' bodies. Each fills `fresh`, a record set aside by the caller (see
// files::PendingRecord), from fresh.filePath; the caller swaps it in on success.

#include "common/Operator.h"
#include "config/Config.h"
#include "files/ReadRawFile.h"
#include "processing/TestRecord.h"

namespace torvan::files {

int readCsvInto(TestRecord& fresh, const Config& config, Operator& op);
int readDiademInto(TestRecord& fresh, Operator& op);
int readIsoInto(TestRecord& fresh, Operator& op);
// The header lines and raw words of a raw data file (no dialogue, no conversion).
int parseRawFile(TestRecord& fresh, Operator& op);
// Steps up to and including the conversion; returns as ReadRawFile does.
int readRawInto(TestRecord& fresh, Operator& op, const RawFileHooks& hooks);

// Popup of a file that does not fit the record, naming the limit.
void refuseOverCapacity(Operator& op, std::string_view what, std::size_t wanted, std::size_t limit);

// Refuses, with a popup naming the file, a read that found no complete sample.
bool refuseWithoutSamples(Operator& op, const TestRecord& r);

// Rows of `columns` values a record can hold: the sample capacity, and no more than
// one channel work buffer / the filter take (so that what is read can be plotted,
// filtered and exported again).
std::size_t maxRowsFor(int columns);

}  // namespace torvan::files
