// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "processing/DataSet.h"
#include "processing/Workspace.h"

namespace torvan {

class ThreadPool;

// IRTraccCalcs, CalcChannelOffsets and LengthCalcs of a converted WorldSID record
// in one go, as the download runs them: the same columns, codes, type name and
// offsets to the bit. A record of 61 columns is widened to 91 first; one the
// conversion laid out at 91 columns (its derived columns still zero) has them
// written in place, with no row moved. The length change's traces are filtered
// a stretch at a time, so that the derived channels take no memory beside the
// record's own. False, changing nothing, for any other shape or when the wider
// rows would not fit.
bool WorldSidDerivedChannels(DataSet& record, bool useMmeIrtChannelNames, Workspace& workspace,
                             ThreadPool* pool = nullptr);

}  // namespace torvan
