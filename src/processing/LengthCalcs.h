// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

#include "processing/TestRecord.h"

namespace torvan {

class ThreadPool;

// Adds the length change of the 18 LEDs (columns 73..90): the change of each
// LED's distance in the X-Y plane from a reference point shifted along X per rib,
// filtered with class 600 per good segment. Bad runs carry their code, an LED
// bad throughout leaves zeros. Sets the codes, appends " w/Length Change" and
// computes the offsets again. Expects the 73 columns IRTraccCalcs leaves; false,
// changing nothing, for any other shape or when the wider rows would not fit.
// `filterWork` is the filter's scratch, kept by the caller between calls.
// With a pool the rows and the filters are worked on its threads (the same numbers).
bool LengthCalcs(TestRecord& record, std::vector<double>& filterWork, ThreadPool* pool = nullptr);
bool LengthCalcs(TestRecord& record);

// The side sign: +1 when the label contains "Left", else -1.
int lengthChangeSide(std::string_view directionLabel);

// The codes of columns 73..90 from the LEDs' X codes.
void setLengthChangeCodes(TestRecord& record);

}  // namespace torvan
