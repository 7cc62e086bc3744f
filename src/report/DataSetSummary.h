// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test summary of the data set in memory: the one place that picks, per
// instrument type, the channels the summary works on (which deflection, which
// sign compression has, which dummy constants) and hands them to the plain
// computation, with the data set's identity and the limits of its type. The
// window and the command-line tool both call summarizeDataSet.

#include <string>
#include <vector>

#include "config/Config.h"
#include "config/SummaryLimits.h"
#include "processing/TestRecord.h"
#include "processing/TestSummary.h"

namespace torvan {

class ThreadPool;

struct SummaryIdentity {
    std::string typeName;  // as the data files name the type
    std::string serialNumber;
    std::string calDate;
    std::string testComment;
    std::string testDate;
    std::string directionLabel;
    std::string source;  // the file the data set came from, or that it was downloaded
    char filterCode = '0';  // the data set's filter state ('0' unfiltered, 'A' .. 'D')
};

struct RowRatings {
    Rating peak;
    Rating vc;
};

struct DataSetSummary {
    SummaryIdentity identity;
    std::string measure;  // what the peaks are of, in a phrase
    TestSummary summary;
    SummaryLimits limits;
    std::vector<RowRatings> ratings;  // one per summary.channels
    bool available() const { return summary.unavailable.empty(); }
    // "No summary: " and why, when there is none.
    std::string whyNone() const { return "No summary: " + summary.unavailable; }
};

// The summary's inputs from the record: the channels its type is summarised on
// and the error markers of every LED. Sets `unavailable` (and returns no
// channels) when the data set cannot be summarised, saying why.
// With a pool the rows are read on its threads.
SummaryInput summaryInput(const TestRecord& record, std::string& unavailable, std::string* measure = nullptr,
                          ThreadPool* pool = nullptr);

// Summary of the data set in memory, rated against the configured limits of its type.
DataSetSummary summarizeDataSet(const TestRecord& record, const Config& config);

}  // namespace torvan
