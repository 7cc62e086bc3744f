// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which export and display choices the data set in memory leaves open, and why
// not: zeroing needs enough pre-trigger data and is fixed for data already
// zeroed; data already filtered keep their class. The Export page and the Plot
// page render these locks; the command line checks its flags against them and
// names the same reasons.

#include <optional>
#include <string>

#include "common/Operator.h"
#include "config/Config.h"
#include "files/FileSave.h"
#include "processing/DataSet.h"
#include "processing/Workspace.h"

namespace torvan::session {

// The indicator texts of the Export page.
namespace exporttext {
inline constexpr const char* NotEnoughPreT0 = "Not Enough pre-T0 Data for Zeroing";
inline constexpr const char* DataAlreadyRel = "Data is Already Zeroed";
inline constexpr const char* AlreadyFiltered = "Data is already filtered";
inline constexpr const char* ProblemTitle = "Export Problem";
}  // namespace exporttext

// Zeroing (relative to the pre-trigger average): open, or fixed at `forced`.
struct ZeroingLock {
    bool open = true;
    int forced = 0;               // when closed: 1 relative, 0 absolute
    bool alreadyZeroed = false;   // closed because the data are relative already
    bool notEnoughPreT0 = false;  // closed for want of 100 samples from -10 ms on
};
// The lock for the data set. `relativeFixes`: data already relative fix the
// choice (the plot page lets the ambient light be zeroed whatever the data).
ZeroingLock zeroingLock(const DataSet& record, bool relativeFixes = true);

// Filtering: open for unfiltered data; otherwise fixed at the data's own class
// (nothing when the filter letter names no class).
struct FilterLock {
    bool open = true;
    std::optional<int> ownClass;
};
FilterLock filterLock(const DataSet& record);

// What an export is asked for; nothing where the operator left the page's default.
struct ExportRequest {
    std::optional<bool> relative;
    std::optional<int> filter;
};

// The choices the Export page would export the data set with: the request
// where the locks leave it open, the configuration's default otherwise. A
// request for what a lock keeps closed is refused with its reason under
// "Export Problem" (and nothing), rather than a file that is not what was asked.
std::optional<ExportChoice> exportChoice(Operator& op, const Config& config, const DataSet& record,
                                         const ExportRequest& request);

// The export of the data set in memory to `path` with `choice`
// (files/FileSave.h); the raw data file a raw download owes is written beside
// the first export, and the data set then owes it no more. 0 or -1 as the
// driver returns.
int exportDataSet(Operator& op, const Config& config, DataSet& record, const ExportChoice& choice,
                  std::string_view path, const LocalTime& now, Workspace& workspace,
                  ExportWritten* written = nullptr);

}  // namespace torvan::session
