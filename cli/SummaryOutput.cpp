// SPDX-License-Identifier: GPL-3.0-or-later
#include "SummaryOutput.h"

#include <cstdio>

#include "session/SummaryText.h"

namespace torvan::cli {

// Writes an available summary to standard output as JSON or text and flushes it; without one, the
// operator gets the reason and nothing is printed.
int printSummary(Operator& op, const session::DataSetSummary& summary, bool json)
{
    if (!summary.available()) {
        op.message("Error", summary.whyNone());
        return 1;
    }
    const std::string text = json ? session::summaryJson(summary) : session::summaryText(summary);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace torvan::cli
