// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test summary of the data set just downloaded or read, on standard output.

#include "common/Operator.h"
#include "session/DataSetSummary.h"

namespace torvan::cli {

// Prints the summary as text, or as one JSON object. 0; 1 when the data set has
// no summary (the reason goes to the operator as "Error").
int printSummary(Operator& op, const session::DataSetSummary& summary, bool json);

}  // namespace torvan::cli
