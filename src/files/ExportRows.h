// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the export driver hands a writer besides the data set: the rows of
// values to write (zeroed and filtered as the export's choices say) and the
// channel codes with the export's filter letter. A writer reads these and the
// data set's header and changes neither.

#include <array>

#include "processing/DataSet.h"

namespace torvan {

using ChannelCodes = std::array<ChannelCode, limits::IsoCodeSlots>;

struct ExportRows {
    const float* values = nullptr;  // sampleCount rows of columnCount values
    const ChannelCodes* codes = nullptr;  // null: the data set's own
    int relative = 0;               // the Export page's zeroing choice

    // Code slot `slot` as the export writes it; an empty code outside the table.
    const ChannelCode& code(const DataSet& data, int slot) const
    {
        if (!codes)
            return data.codeAt(slot);
        static const ChannelCode none;
        return slot >= 0 && static_cast<std::size_t>(slot) < codes->size() ? (*codes)[static_cast<std::size_t>(slot)]
                                                                            : none;
    }
};

}  // namespace torvan
