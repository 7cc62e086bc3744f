// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/LengthCalcs.h"

#include <cstdint>

#include "processing/BuildErrorCodeTable.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/DerivedColumns.h"
#include "processing/DerivedKernels.h"
#include "processing/FilterClass.h"

namespace torvan {

int lengthChangeSide(std::string_view directionLabel)
{
    return directionLabel.find("Left") != std::string_view::npos ? 1 : -1;
}

void setLengthChangeCodes(DataSet& record)
{
    for (int r = 0; r < derived::Leds; ++r) {
        // Length changes are always filtered with class 600 ('B').
        ChannelCode code = record.isoCodes[3 * r].withDirection('L');
        code.setFilterLetter(filterLetter(derived::LengthCfc));
        record.isoCodes[columns::FirstLengthChange + r - 1] = std::move(code);
    }
}

bool LengthCalcs(DataSet& record, Workspace& workspace, ThreadPool* pool)
{
    using namespace derived;
    if (!record.profile().derivedChannels || record.columnCount != columns::WithIrTracc)
        return false;
    const int n = record.sampleCount;
    const int oldColumns = record.columnCount;
    const int newColumns = columns::WithLengthChange;
    if (n < 0 || static_cast<std::size_t>(n) > limits::FilterValues ||
        static_cast<std::size_t>(n) * newColumns > limits::SampleValues)
        return false;
    if (!workspace.sizeTraces(static_cast<std::size_t>(n)))
        return false;

    LedGeometry leds[Leds];
    ledGeometries(record, leds);

    // Both traces of every LED in the workspace's lanes, gathered in one pass
    // over the rows, which also notes the LEDs that show an error marker anywhere;
    // then filtered, all channels at once.
    TraceLanes lanes;
    const std::uint32_t marked = lanes.gatherAndFilter(record, workspace, n, oldColumns, leds, pool);

    // The widening writes the length change of the LEDs without a bad sample;
    // the others start at 0.
    const bool widened = widenRows(record, newColumns - oldColumns, pool, [&](float* row, std::size_t i) {
        lanes.writeLengthChanges(row, i, leds, marked);
    });
    if (!widened)
        return false;
    redoLeds(record, leds, marked, workspace);

    setLengthChangeCodes(record);
    record.appendTypeNameSuffix(" w/Length Change");
    CalcChannelOffsets(record);
    return true;
}

bool LengthCalcs(DataSet& record)
{
    Workspace workspace;
    return LengthCalcs(record, workspace);
}

}  // namespace torvan
