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
    if (!record.profile().derivedChannels || record.columnCount != record.profile().convertedColumns)
        return false;
    const int n = record.sampleCount;
    const int oldColumns = record.columnCount;
    const int newColumns = columns::WithLengthChange;
    if (n < 0 || static_cast<std::size_t>(n) > limits::FilterValues ||
        static_cast<std::size_t>(n) * newColumns > limits::SampleValues ||
        static_cast<std::size_t>(newColumns) > limits::IsoCodeSlots)
        return false;
    if (!workspace.sizeTraces(static_cast<std::size_t>(n)))
        return false;

    // The LED columns' pre-trigger means, which both families start from; the
    // derived columns get theirs at the end.
    CalcChannelOffsets(record);
    RibGeometry ribs[Ribs];
    ribGeometries(record, ribs);
    LedGeometry leds[Leds];
    ledGeometries(record, leds);

    // The length change's traces of every LED, gathered from the converted rows
    // (noting the LEDs with an error marker) and filtered before the widening.
    TraceLanes lanes;
    const std::uint32_t marked = lanes.gatherAndFilter(record, workspace, n, oldColumns, leds, pool);

    // One widening writes both families as if every sample were good; the ribs
    // and LEDs with bad samples are done again through their bad-run tables.
    const bool widened = widenRows(record, newColumns - oldColumns, pool, [&](float* row, std::size_t i) {
        std::fill(row + columns::FirstIrTraccUncorrected, row + columns::FirstLengthChange, 0.0f);
        for (int p = 0; p < Ribs; ++p)
            deflectionRow(row, ribs[p]);
        lanes.writeLengthChanges(row, i, leds, marked);
    });
    if (!widened)
        return false;
    for (int p = 0; p < Ribs; ++p)
        if (marked & (1u << (3 * p + 1)))  // the rib's middle LED
            redoRib(record, ribs[p]);
    redoLeds(record, leds, marked, workspace);

    setIrTraccCodes(record, useMmeIrtChannelNames);
    record.resetTypeName();
    record.appendTypeNameSuffix(" w/IRT");
    setLengthChangeCodes(record);
    record.appendTypeNameSuffix(" w/Length Change");
    CalcChannelOffsets(record);
    return true;
}

}  // namespace torvan
