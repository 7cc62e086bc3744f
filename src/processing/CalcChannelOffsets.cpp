// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/CalcChannelOffsets.h"

#include <algorithm>
#include <array>

#include "processing/Zeroing.h"

namespace torvan {

// Averages the leading rows of each data column into that column's offset, in one walk over the
// row-by-row sample array.
void CalcChannelOffsets(DataSet& record)
{
    // The cap keeps c inside the sums array; columns past it get no offset.
    const int columns = std::min<int>(record.columnCount, static_cast<int>(limits::ChannelOffsets));
    const int rows = std::min(record.sampleCount, PreTriggerRows);
    std::array<double, limits::ChannelOffsets> sums{};
    for (int i = 0; i < rows; ++i) {
        const float* row = record.samples.data() + static_cast<std::size_t>(i) * record.columnCount;
        for (int c = 1; c < columns; ++c)
            sums[c] += row[c];
    }
    // A full record divides by 100 exactly as the reference always has.
    const double divisor = rows > 0 ? rows : 1;
    // With no rows the sums are still 0, giving 0 / 1 = 0.
    for (int c = 1; c < columns; ++c)
        record.channelOffsets[c] = static_cast<float>(sums[c] / divisor);
}

}  // namespace torvan
