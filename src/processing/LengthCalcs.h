// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

#include "processing/DataSet.h"
#include "processing/Workspace.h"

namespace torvan {

class ThreadPool;

// Adds the length change of the 18 LEDs (columns 73..90): the change of each
// LED's distance in the X-Y plane from a reference point shifted along X per rib,
// filtered with class 600 per good segment. Bad runs carry their code, an LED
// bad throughout leaves zeros. Sets the codes, appends " w/Length Change" and
// computes the offsets again. Expects the 73 columns IRTraccCalcs leaves; false,
// changing nothing, for any other shape or when the wider rows would not fit.
// The traces and the filter work in the caller's workspace.
// With a pool the rows and the filters are worked on its threads (the same numbers).
bool LengthCalcs(DataSet& record, Workspace& workspace, ThreadPool* pool = nullptr);
// The same with a workspace of its own.
bool LengthCalcs(DataSet& record);

// The side sign: +1 when the label contains "Left", else -1.
int lengthChangeSide(std::string_view directionLabel);

// The codes of columns 73..90 from the LEDs' X codes.
void setLengthChangeCodes(DataSet& record);

}  // namespace torvan
