// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The per-row arithmetic of the WorldSID derived channels and the pieces the
// IR-TRACC style and length-change calculations share, so that every path that
// computes them (one family at a time, or both in one go) gives the same numbers.

#include <algorithm>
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

// Writes the length change of every LED into its column of the record's rows
// (which have all 91 columns), and with `ribs` the IR-TRACC columns too, as if
// every sample were good. Both traces of each LED are filtered a stretch at a
// time (StretchFilter), so that they take a few megabytes instead of their
// size, blocks of LEDs on the pool's workers. LEDs that show an error marker in
// any row get 0 and are returned (LED r: bit r), to be done again through their
// bad-run tables; with `ribs`, the ribs whose middle LED does go to *markedRibs.
std::uint32_t writeDerivedColumns(DataSet& record, const LedGeometry (&leds)[Leds], const RibGeometry* ribs,
                                  unsigned* markedRibs, ThreadPool* pool);

// The IR-TRACC columns of one row (61..72, zero where a rib has no value) as if
// every sample were good; returns the ribs whose middle LED shows an error
// marker in it (rib p: bit p).
inline unsigned irTraccRow(float* row, const RibGeometry (&ribs)[Ribs])
{
    std::fill(row + columns::FirstIrTraccUncorrected, row + columns::FirstLengthChange, 0.0f);
    unsigned marked = 0;
    for (int p = 0; p < Ribs; ++p) {
        if (errorCodeAt(row + ribs[p].xColumn, 3) > 0)
            marked |= 1u << p;
        deflectionRow(row, ribs[p]);
    }
    return marked;
}

}  // namespace derived
}  // namespace torvan
