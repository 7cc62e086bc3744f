// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/IRTraccCalcs.h"

#include <cmath>

#include "processing/BuildErrorCodeTable.h"
#include "processing/CalcChannelOffsets.h"
#include "processing/DerivedColumns.h"
#include "processing/SegmentWalk.h"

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

constexpr int Ribs = 6;
constexpr int DerivedPerRib = 2;
// The rib's number within its body region: shoulder, thorax 1-3, abdomen 1-2.
constexpr char RibInRegion[Ribs] = {'0', '1', '2', '3', '1', '2'};

}  // namespace

const RibConstants& ribConstants(DeviceType type)
{
    return type == WorldSid ? WorldSid50Constants : WorldSid5Constants;
}

void setIrTraccCodes(TestRecord& record, bool mme)
{
    for (int p = 0; p < Ribs; ++p) {
        // The rib's middle LED is LED 3p + 1; its Y column is 9p + 5, slot 9p + 4.
        const std::string& source = record.isoCodes[9 * p + 4];
        for (int family = 0; family < DerivedPerRib; ++family) {
            std::string code = source;
            const bool corrected = family == 1;
            if (mme) {
                setCodeChar(code, 14, corrected ? 'Y' : '0');
                setCodeChar(code, 7, code[6] == 'L' ? 'E' : 'I');
                setCodeChar(code, 8, '0');
                setCodeChar(code, 9, RibInRegion[p]);
            } else {
                setCodeChar(code, 14, corrected ? 'C' : 'U');
            }
            const int column = (corrected ? columns::FirstIrTraccCorrected : columns::FirstIrTraccUncorrected) + p;
            record.isoCodes[column - 1] = std::move(code);
        }
    }
}

bool IRTraccCalcs(TestRecord& record, bool useMmeIrtChannelNames)
{
    if (!isWorldSid(record.deviceType) || record.columnCount != typeGeometry(record.deviceType).convertedColumns)
        return false;
    if (!widenRows(record, columns::WithIrTracc - record.columnCount))
        return false;
    CalcChannelOffsets(record);

    const RibConstants& k = ribConstants(record.deviceType);
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    ErrorRunTable table;
    for (int p = 0; p < Ribs; ++p) {
        const int xColumn = 9 * p + 4;
        const double x0 = record.channelOffsets[xColumn];
        const double y0 = record.channelOffsets[xColumn + 1];
        const double z0 = record.channelOffsets[xColumn + 2];
        const double d = k.irTraccB[p] - y0 - k.irTraccA[p];
        const double absD = std::fabs(d);
        const bool corrected = record.deviceType == WorldSid || p != 0;
        const int uColumn = columns::FirstIrTraccUncorrected + p;
        const int cColumn = columns::FirstIrTraccCorrected + p;

        BuildErrorCodeTable(record, table, xColumn);
        walkSegments(
            table, record.sampleCount,
            [&](int from, int to) {
                for (int i = from; i < to; ++i) {
                    float* row = samples + static_cast<std::size_t>(i) * stride;
                    const double dx = row[xColumn] - x0;
                    const double dy = row[xColumn + 1] - y0;
                    const double dz = row[xColumn + 2] - z0;
                    const double e = d - dy;
                    const double dist = std::sqrt(dz * dz + dx * dx + e * e);
                    row[uColumn] = static_cast<float>(absD - std::fabs(dist));
                    if (corrected) {
                        const double theta = std::atan(dx / e);
                        row[cColumn] = static_cast<float>(absD - std::fabs(dist) * std::cos(theta));
                    }
                }
            },
            [&](int from, int to, int code) {
                for (int i = from; i < to; ++i) {
                    float* row = samples + static_cast<std::size_t>(i) * stride;
                    row[uColumn] = static_cast<float>(code);
                    row[cColumn] = static_cast<float>(code);
                }
            });
    }

    setIrTraccCodes(record, useMmeIrtChannelNames);
    record.resetTypeName();
    record.appendTypeNameSuffix(" w/IRT");
    return true;
}

}  // namespace torvan
