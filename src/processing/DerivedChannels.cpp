// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/DerivedChannels.h"

#include <algorithm>
#include <cstdint>

#include "processing/CalcChannelOffsets.h"
#include "processing/DerivedColumns.h"
#include "processing/DerivedKernels.h"
#include "processing/IRTraccCalcs.h"
#include "processing/LengthCalcs.h"

namespace torvan {

bool WorldSidDerivedChannels(DataSet& record, bool useMmeIrtChannelNames, Workspace& workspace, ThreadPool* pool)
{
    using namespace derived;
    const int newColumns = columns::WithLengthChange;
    const bool roomLeft = record.columnCount == newColumns;
    if (!record.profile().derivedChannels || (record.columnCount != record.profile().convertedColumns && !roomLeft))
        return false;
    const int n = record.sampleCount;
    if (n < 0 || static_cast<std::size_t>(n) > limits::FilterValues ||
        static_cast<std::size_t>(n) * newColumns > limits::SampleValues ||
        static_cast<std::size_t>(newColumns) > limits::IsoCodeSlots)
        return false;
    if (!roomLeft && !widenRows(record, newColumns - record.columnCount, pool))
        return false;

    // The LED columns' pre-trigger means, which both families start from; the
    // derived columns get theirs at the end.
    CalcChannelOffsets(record);
    RibGeometry ribs[Ribs];
    ribGeometries(record, ribs);
    LedGeometry leds[Leds];
    ledGeometries(record, leds);

    // Both families are written as if every sample were good; the ribs and LEDs
    // with bad samples are done again through their bad-run tables.
    unsigned markedRibs = 0;
    const std::uint32_t markedLeds = writeDerivedColumns(record, leds, ribs, &markedRibs, pool);
    for (int p = 0; p < Ribs; ++p)
        if (markedRibs & (1u << p))
            redoRib(record, ribs[p]);
    redoLeds(record, leds, markedLeds, workspace);

    setIrTraccCodes(record, useMmeIrtChannelNames);
    record.resetTypeName();
    record.appendTypeNameSuffix(" w/IRT");
    setLengthChangeCodes(record);
    record.appendTypeNameSuffix(" w/Length Change");
    CalcChannelOffsets(record);
    return true;
}

}  // namespace torvan
