// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test summary of the data set just downloaded or read, on standard output.

#include "common/Operator.h"
#include "config/Config.h"
#include "processing/TestRecord.h"
#include "report/DataSetSummary.h"

namespace torvan::cli {

// Prints the summary as text, or as one JSON object. 0; 1 when the data set has
// no summary (the reason goes to the operator as "Error").
int printSummary(Operator& op, const DataSetSummary& summary, bool json);
// The same for the data set in memory.
int printSummary(Operator& op, const Config& config, const TestRecord& record, bool json);

}  // namespace torvan::cli
