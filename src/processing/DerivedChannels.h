// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "processing/DataSet.h"
#include "processing/Workspace.h"

namespace torvan {

class ThreadPool;

// IRTraccCalcs, CalcChannelOffsets and LengthCalcs of a converted WorldSID record
// in one go, as the download runs them: the same columns, codes, type name and
// offsets to the bit, but the rows are widened once (61 to 91 columns) instead of
// twice, the traces of the length change being gathered and filtered before.
// False, changing nothing, for any other shape or when the wider rows would not fit.
bool WorldSidDerivedChannels(DataSet& record, bool useMmeIrtChannelNames, Workspace& workspace,
                             ThreadPool* pool = nullptr);

}  // namespace torvan
