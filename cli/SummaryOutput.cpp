// SPDX-License-Identifier: GPL-3.0-or-later
#include "SummaryOutput.h"

#include <cstdio>

#include "report/SummaryText.h"

namespace torvan::cli {

int printSummary(Operator& op, const Config& config, const TestRecord& record, bool json)
{
    return printSummary(op, summarizeDataSet(record, config), json);
}

int printSummary(Operator& op, const DataSetSummary& summary, bool json)
{
    if (!summary.available()) {
        op.message("Error", summary.whyNone());
        return 1;
    }
    const std::string text = json ? summaryJson(summary) : summaryText(summary);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace torvan::cli
