// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test summary as the operator reads it: the cells of its table (the window,
// the command line and the PDF report print the same texts), its notes, the
// identity lines, the whole summary as text and as one JSON object.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "common/Operator.h"
#include "session/DataSetSummary.h"

namespace torvan::session {

inline constexpr std::array<const char*, 7> SummaryColumns = {
    "rib", "peak mm", "at ms", "VC max m/s", "at ms", "rate m/s", "bad samples %"};
inline constexpr int PeakColumn = 1;
inline constexpr int VcColumn = 3;

struct SummaryRow {
    std::array<std::string, SummaryColumns.size()> cells;
    Rating peak;  // the colours of the peak and VC cells
    Rating vc;
};

// One row per rib (or LED channel). A value that cannot be given reads "-".
std::vector<SummaryRow> summaryRows(const DataSetSummary& s);

// What the operator must know beside the table: "no pre-trigger average",
// peaks in bad runs, LEDs with bad samples in the watched window, a data set
// filtered before, the reason when there is no table at all.
std::vector<std::string> summaryNotes(const DataSetSummary& s);

// Label and value of each identity field (type, serial, calibration date, test
// comment, date, side, source, samples).
std::vector<std::pair<std::string, std::string>> identityLines(const DataSetSummary& s);

// The LEDs that have bad samples, with their share and longest run, in a line
// ("no LED has a bad sample" when none has).
std::string qualityText(const DataSetSummary& s);
// The same after "Data quality: ", as the window, the command line and the report write it.
std::string qualityLine(const DataSetSummary& s);

// What stands for the limits of a type that has none.
inline constexpr const char* NoLimitsText = "No limits configured for this type: values only.";

// The limits the table is coloured by, one line per criterion that has any.
std::vector<std::string> limitLines(const DataSetSummary& s);

// The limits in one short line: "thorax deflection 28.0 / 50.0 / 55.0 mm; ...; VC - / 1.00 / - m/s"
// (higher performance / lower performance / capping); empty when there are none.
std::string limitsShortText(const DataSetSummary& s);

// What the colours of the rated cells mean.
inline constexpr const char* RatingColorsText =
    "green good (at or below the higher performance limit), yellow adequate, orange marginal, brown weak, red poor "
    "(at or above the lower performance limit), dark red capping";

// Identity, notes, table (columns aligned, ratings named) and limits.
std::string summaryText(const DataSetSummary& s);
// The same as one JSON object (numbers unrounded).
std::string summaryJson(const DataSetSummary& s);

// Colour of trace k in the summary's plots.
Rgb summaryTraceColor(int k);

// The rows whose VC(t) the window plots: the thorax ribs.
bool plotsVc(const ChannelSummary& c);

// Fixed-point text of a value ("%.<decimals>f", no "-0.0").
std::string fixedText(double value, int decimals);

}  // namespace torvan::session
