// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test summary of the data set in memory: the one place that picks, per
// instrument type, the channels the summary works on (which deflection, which
// sign compression has, which dummy constants) and hands them to the plain
// computation, with the data set's identity and the limits of its type; and
// the rule that every data set loaded is summarised. The window and the
// command-line tool both take their summaries from here.

#include <functional>
#include <string>
#include <vector>

#include "common/Operator.h"
#include "config/Config.h"
#include "device/AppState.h"
#include "files/GetFileData.h"
#include "processing/DataSet.h"
#include "processing/TestSummary.h"
#include "processing/Triangulation.h"
#include "processing/Workspace.h"
#include "session/Download.h"
#include "session/SummaryLimits.h"

namespace torvan {
class ThreadPool;
}

namespace torvan::session {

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

// The summary's inputs from the data set: the channels its type is summarised on
// and the error markers of every LED. Sets `unavailable` (and returns no
// channels) when the data set cannot be summarised, saying why.
// With a pool the rows are read on its threads.
SummaryInput summaryInput(const DataSet& record, std::string& unavailable, std::string* measure = nullptr,
                          ThreadPool* pool = nullptr);

// Summary of the data set in memory, rated against the configured limits of its type.
DataSetSummary summarizeDataSet(const DataSet& record, const Config& config);

// ---- every data set loaded is summarised ------------------------------------
// A download, a raw data file's re-processing and a file read each hand the
// summary of the new data set to the face that loaded it, once the data set is
// in memory and before the pages are set up for it. A face that wants no
// summary passes no receiver, and none is computed.
using SummaryReceiver = std::function<void(DataSetSummary)>;

// The download driver (GetTorvanData), then the summary of what it brought.
int downloadDataSet(AppState& app, Operator& op, DataSet& record, ConversionState& state, const DownloadInputs& inputs,
                    Workspace& workspace, const Config& config, const SummaryReceiver& summarized);

// The hooks of a file read (ReadDataFile, GetFileData; a raw data file is
// re-processed there) with the summary of the data set read handed to
// `summarized`. `config` must outlive the hooks.
FileReadHooks summarizingReadHooks(FileReadHooks hooks, const Config& config, SummaryReceiver summarized);

}  // namespace torvan::session
