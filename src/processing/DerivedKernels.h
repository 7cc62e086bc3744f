// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The per-row arithmetic of the WorldSID derived channels and the pieces the
// IR-TRACC style and length-change calculations share, so that every path that
// computes them (one family at a time, or both in one go) gives the same numbers.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "processing/BuildErrorCodeTable.h"
#include "processing/ButfiltLanes.h"
#include "processing/DataSet.h"
#include "processing/Workspace.h"

namespace torvan {

class ThreadPool;

namespace derived {

inline constexpr int Ribs = 6;
inline constexpr int Leds = 18;
inline constexpr int LengthCfc = 600;
// The length change is always filtered at the WorldSID rate.
inline constexpr float LengthPeriodMs = 0.1f;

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

// The six ribs of the record, from its offsets and type.
void ribGeometries(const DataSet& record, RibGeometry (&ribs)[Ribs]);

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

// A rib whose middle LED has bad samples, done again through its bad-run table:
// codes in the runs, values in the good segments, zeros where the table saw nothing.
void redoRib(DataSet& record, const RibGeometry& g);

struct LedGeometry {
    int xColumn;
    int outColumn;
    double shift;  // K of the rib times the side sign
    double l0;     // distance of the pre-trigger position from the reference point
};

// The 18 LEDs of the record, from its offsets, type and direction label.
void ledGeometries(const DataSet& record, LedGeometry (&leds)[Leds]);

inline float lengthChange(const LedGeometry& g, float x, float y)
{
    const double a = x;
    const double b = y;
    return static_cast<float>(g.l0 - std::sqrt(a * a + b * b));
}

// An LED with bad runs: each good segment filtered on its own in the workspace's traces.
void lengthChangeOfLed(DataSet& record, const LedGeometry& g, const ErrorRunTable& table, Workspace& workspace);

// The LEDs of one row that show an error marker, as bits (LED r: bit r).
inline std::uint32_t markedLedsOfRow(const float* row, const LedGeometry (&leds)[Leds])
{
    std::uint32_t found = 0;
    for (int r = 0; r < Leds; ++r)
        if (errorCodeAt(row + leds[r].xColumn, 3) > 0)
            found |= 1u << r;
    return found;
}

// The LEDs in `marked` done again through their bad-run tables; an LED bad
// throughout keeps the zeros it was given.
void redoLeds(DataSet& record, const LedGeometry (&leds)[Leds], std::uint32_t marked, Workspace& workspace);

// Both traces of every LED, interleaved in blocks in the workspace's lanes:
// channel 2r is LED r's shifted X, 2r + 1 its Y, lane c % width of block c / width.
struct TraceLanes {
    static constexpr int Channels = 2 * Leds;
    int width = 0;
    int blocks = 0;
    std::size_t blockValues = 0;
    std::size_t laneOf[Channels] = {};
    float* lanes = nullptr;

    // Sizes the workspace's lanes for n values per channel.
    void prepare(Workspace& workspace, int n, ThreadPool* pool);
    float* row(std::size_t i) const { return lanes + (static_cast<std::size_t>(FilterPadding) + i) * width; }
    // Writes both traces of every LED of one row, and zeros into the unused lanes.
    void gather(const float* samplesRow, std::size_t i, const LedGeometry (&leds)[Leds]) const
    {
        float* at = row(i);
        for (int r = 0; r < Leds; ++r) {
            at[laneOf[2 * r]] = static_cast<float>(samplesRow[leds[r].xColumn] - leds[r].shift);
            at[laneOf[2 * r + 1]] = samplesRow[leds[r].xColumn + 1];
        }
        for (int c = Channels; c < blocks * width; ++c)
            at[blockValues * static_cast<std::size_t>(c / width) + c % width] = 0.0f;
    }
    // Filters every block with class 600, on the pool's workers.
    void filter(int n, ThreadPool* pool) const;
    // prepare, gather from the record's first n rows of `columns` values (noting the
    // LEDs that show an error marker anywhere) and filter: the LEDs with a marker.
    std::uint32_t gatherAndFilter(const DataSet& record, Workspace& workspace, int n, int columns,
                                  const LedGeometry (&leds)[Leds], ThreadPool* pool);
    // Writes the length change of row i into the widened row, 0 for the LEDs in `marked`.
    void writeLengthChanges(float* widenedRow, std::size_t i, const LedGeometry (&leds)[Leds],
                            std::uint32_t marked) const
    {
        const float* at = row(i);
        for (int r = 0; r < Leds; ++r)
            widenedRow[leds[r].outColumn] =
                marked & (1u << r) ? 0.0f : lengthChange(leds[r], at[laneOf[2 * r]], at[laneOf[2 * r + 1]]);
    }
};

}  // namespace derived
}  // namespace torvan
