// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/IRTraccCalcs.h"

#include <algorithm>
#include <atomic>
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

namespace {

// What one rib's deflection needs: its middle LED's columns and pre-trigger
// position, and the reference distance D.
struct RibGeometry {
    int xColumn;
    int uColumn;
    int cColumn;
    double x0, y0, z0;
    double d;
    double absD;
    bool corrected;
};

inline void deflectionRow(float* row, const RibGeometry& g)
{
    const double dx = row[g.xColumn] - g.x0;
    const double dy = row[g.xColumn + 1] - g.y0;
    const double dz = row[g.xColumn + 2] - g.z0;
    const double e = g.d - dy;
    const double dist = std::sqrt(dz * dz + dx * dx + e * e);
    row[g.uColumn] = static_cast<float>(g.absD - std::fabs(dist));
    if (g.corrected) {
        // cos(arctan(t)) = 1 / sqrt(1 + t^2): the same angle, from operations that
        // are exactly rounded on every machine (libm's cos and atan are not), and
        // with e = 0 still IEEE: t infinite, the cosine 0.
        const double t = dx / e;
        const double cosTheta = 1.0 / std::sqrt(1.0 + t * t);
        row[g.cColumn] = static_cast<float>(g.absD - std::fabs(dist) * cosTheta);
    }
}

}  // namespace

bool IRTraccCalcs(TestRecord& record, bool useMmeIrtChannelNames, ThreadPool* pool)
{
    if (!isWorldSid(record.deviceType) || record.columnCount != typeGeometry(record.deviceType).convertedColumns)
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

    const RibConstants& k = ribConstants(record.deviceType);
    RibGeometry ribs[Ribs];
    for (int p = 0; p < Ribs; ++p) {
        RibGeometry& g = ribs[p];
        g.xColumn = 9 * p + 4;  // the middle LED, 3p + 1
        g.uColumn = columns::FirstIrTraccUncorrected + p;
        g.cColumn = columns::FirstIrTraccCorrected + p;
        g.x0 = record.channelOffsets[g.xColumn];
        g.y0 = record.channelOffsets[g.xColumn + 1];
        g.z0 = record.channelOffsets[g.xColumn + 2];
        g.d = k.irTraccB[p] - g.y0 - k.irTraccA[p];
        g.absD = std::fabs(g.d);
        g.corrected = record.deviceType == WorldSid || p != 0;
    }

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

    // A rib with bad samples is done again through its bad-run table.
    const std::size_t stride = static_cast<std::size_t>(record.columnCount);
    float* const samples = record.samples.data();
    const unsigned marked = markedRibs.load();
    for (int p = 0; p < Ribs; ++p) {
        if (!(marked & (1u << p)))
            continue;
        const RibGeometry& g = ribs[p];
        for (std::size_t i = 0; i < rows; ++i) {
            samples[i * stride + g.uColumn] = 0.0f;
            samples[i * stride + g.cColumn] = 0.0f;
        }
        ErrorRunTable table;
        BuildErrorCodeTable(record, table, g.xColumn);
        walkSegments(
            table, record.sampleCount,
            [&](int from, int to) {
                for (int i = from; i < to; ++i)
                    deflectionRow(samples + static_cast<std::size_t>(i) * stride, g);
            },
            [&](int from, int to, int code) {
                for (int i = from; i < to; ++i) {
                    float* row = samples + static_cast<std::size_t>(i) * stride;
                    row[g.uColumn] = static_cast<float>(code);
                    row[g.cColumn] = static_cast<float>(code);
                }
            });
    }

    setIrTraccCodes(record, useMmeIrtChannelNames);
    record.resetTypeName();
    record.appendTypeNameSuffix(" w/IRT");
    return true;
}

}  // namespace torvan
