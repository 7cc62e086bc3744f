// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/IRTraccCalcs.h"

#include <algorithm>
#include <atomic>

#include "processing/BuildErrorCodeTable.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/DerivedColumns.h"
#include "processing/DerivedKernels.h"

namespace torvan {

namespace {

constexpr RibConstants WorldSid50Constants{
    {-2.4, 9.1, 9.1, 9.1, 9.1, 9.1},
    {10.0, 5.3, 10.0, 10.0, 5.3, 10.0},
    {-19.86, 0.0, 4.72, -20.0, 0.0, 20.0},
};
constexpr RibConstants WorldSid5Constants{
    {-59.2, 9.1, 9.1, 9.1, 9.1, 9.1},
    {0.0, 1.0, 1.0, 1.0, 1.0, 1.0},
    {-7.0883, 0.0, 14.2073, -20.0082, 0.0, 20.1067},
};

using derived::Ribs;
constexpr int DerivedPerRib = 2;
// The rib's number within its body region: shoulder, thorax 1-3, abdomen 1-2.
constexpr char RibInRegion[Ribs] = {'0', '1', '2', '3', '1', '2'};

}  // namespace

const RibConstants& ribConstants(DeviceType type)
{
    return type == WorldSid ? WorldSid50Constants : WorldSid5Constants;
}

void setIrTraccCodes(DataSet& record, bool mme)
{
    for (int p = 0; p < Ribs; ++p) {
        // The rib's middle LED is LED 3p + 1; its Y column is 9p + 5, slot 9p + 4.
        const ChannelCode& source = record.isoCodes[9 * p + 4];
        for (int family = 0; family < DerivedPerRib; ++family) {
            ChannelCode code = source;
            const bool corrected = family == 1;
            if (mme) {
                // The ISO name of an IR-TRACC: side and rib of the LED's location, its own direction.
                code.setDirection(corrected ? 'Y' : '0');
                const char side = code.fineLocation1()[0];
                code.setFineLocation1(std::string{side, side == 'L' ? 'E' : 'I'});
                code.setFineLocation2(std::string{'0', RibInRegion[p]});
            } else {
                code.setDirection(corrected ? 'C' : 'U');
            }
            const int column = (corrected ? columns::FirstIrTraccCorrected : columns::FirstIrTraccUncorrected) + p;
            record.isoCodes[column - 1] = std::move(code);
        }
    }
}

bool IRTraccCalcs(DataSet& record, bool useMmeIrtChannelNames, ThreadPool* pool)
{
    using namespace derived;
    if (!record.profile().derivedChannels || record.columnCount != record.profile().convertedColumns)
        return false;
    const int oldColumns = record.columnCount;
    const int newColumns = columns::WithIrTracc;
    const std::size_t rows = static_cast<std::size_t>(record.sampleCount);
    if (rows * newColumns > limits::SampleValues)
        return false;
    // The length change follows on every path that computes these columns, so
    // the rows are given room for both at once rather than grown twice.
    const std::size_t finalValues = rows * columns::WithLengthChange;
    if (finalValues <= limits::SampleValues && record.samples.capacity() < finalValues)
        record.samples.reserve(finalValues);

    // The offsets of the widened record: the LED columns' means, 0 for the new
    // (still empty) columns.
    CalcChannelOffsets(record);
    for (int c = oldColumns; c < newColumns; ++c)
        record.channelOffsets[c] = 0.0f;
    RibGeometry ribs[Ribs];
    ribGeometries(record, ribs);

    // One pass: each row is widened and its deflections computed as if every
    // sample were good, noting the ribs whose middle LED shows an error marker.
    std::atomic<unsigned> markedRibs{0};
    const bool widened = widenRows(record, newColumns - oldColumns, pool, [&](float* row, std::size_t) {
        std::fill(row + oldColumns, row + newColumns, 0.0f);
        for (int p = 0; p < Ribs; ++p) {
            if (errorCodeAt(row + ribs[p].xColumn, 3) > 0)
                markedRibs.fetch_or(1u << p, std::memory_order_relaxed);
            deflectionRow(row, ribs[p]);
        }
    });
    if (!widened)
        return false;
    const unsigned marked = markedRibs.load();
    for (int p = 0; p < Ribs; ++p)
        if (marked & (1u << p))
            redoRib(record, ribs[p]);

    setIrTraccCodes(record, useMmeIrtChannelNames);
    record.resetTypeName();
    record.appendTypeNameSuffix(" w/IRT");
    return true;
}

}  // namespace torvan
