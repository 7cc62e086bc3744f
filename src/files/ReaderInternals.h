// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The readers' bodies. Each fills `fresh`, a new data set the caller built beside
// the one in memory, from fresh.filePath; the caller moves it in on success.

#include "common/Operator.h"
#include "config/Config.h"
#include "files/ReadRawFile.h"
#include "processing/DataSet.h"

namespace torvan::files {

int readCsvInto(DataSet& fresh, const Config& config, Operator& op);
int readDiademInto(DataSet& fresh, Operator& op);
int readIsoInto(DataSet& fresh, Operator& op);
// The header lines and raw words of a raw data file (no dialogue, no conversion).
int parseRawFile(DataSet& fresh, Operator& op);
// Steps up to and including the conversion; returns as ReadRawFile does.
int readRawInto(DataSet& fresh, Operator& op, const RawFileHooks& hooks);

// Popup of a file that does not fit the record, naming the limit.
void refuseOverCapacity(Operator& op, std::string_view what, std::size_t wanted, std::size_t limit);
// Popup of a file of the data set that cannot be opened (an ISO test folder
// without its channel files, a DIAdem header without its data file): what it
// is and its path.
void refuseUnopened(Operator& op, std::string_view what, std::string_view path);

// Refuses, with a popup naming the file, a read that found no complete sample.
bool refuseWithoutSamples(Operator& op, const DataSet& r);

// Rows of `columns` values a record can hold: the sample capacity, and no more than
// one channel work buffer / the filter take (so that what is read can be plotted,
// filtered and exported again).
std::size_t maxRowsFor(int columns);

}  // namespace torvan::files
