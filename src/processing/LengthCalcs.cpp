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

    LedGeometry leds[Leds];
    ledGeometries(record, leds);
    // Every LED's length change goes into the widened rows; the LEDs with a bad
    // sample are then done again through their bad-run tables.
    if (!widenRows(record, newColumns - oldColumns, pool))
        return false;
    const std::uint32_t marked = writeDerivedColumns(record, leds, nullptr, nullptr, pool);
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
