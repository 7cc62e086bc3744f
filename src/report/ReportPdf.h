// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one-page PDF test report: identity, the summary table coloured by the
// limits, and the rib deflection and VC traces, drawn with QPainter on a
// QPdfWriter (QtGui only, so that the command-line tool can write it too; a
// QGuiApplication must exist, for the fonts).

#include <string>

#include "session/DataSetSummary.h"

namespace torvan {

// Writes the report of `summary` to `path` (aside first, renamed once whole).
// False with the reason in `error` when there is no summary to report or the
// file could not be written; nothing is left at `path` then.
bool writeReportPdf(const session::DataSetSummary& summary, const std::string& path, std::string& error);

}  // namespace torvan
