// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/FastTriangulation.h"

#include <cmath>

namespace torvan {
namespace {

// The curve is n segments over n + 1 interleaved (ratio, value) pairs, so index 2n is the last
// ratio read. The negated comparison makes a NaN ratio count as not ascending, which sends its
// lookups to the plain search.
bool strictlyAscending(const float* curve, int n)
{
    for (int i = 0; i < n; ++i)
        if (!(curve[2 * i] < curve[2 * i + 2]))
            return false;
    return true;
}

// The plain path's binary search, inlined: same probes, same pair.
inline const float* searchPairsInline(float key, const float* pairs, int count)
{
    // Works on segment numbers in the half-open range low..high. A key equal to a shared
    // breakpoint fits both neighbours and the first one probed wins, so the probe order is part of
    // the result. A NaN key fails both comparisons and takes the first probe.
    int low = 0;
    int high = count;
    while (low < high) {
        const int mid = (low + high) / 2;
        const float* p = pairs + 2 * mid;
        if (key < p[0])
            high = mid;
        else if (key > p[2])
            low = mid + 1;
        else
            return p;
    }
    return nullptr;
}

// Lookup with a remembered segment. A hint is taken only when the ratio lies
// strictly inside its segment of a strictly ascending curve: then it is inside
// the curve's ends (so neither end case applies) and the segment the plain search
// finds is the only one. Anything else goes the plain way: ends, then search.
inline float fastLookup(float r, const float* x, int n, bool ascending, std::uint16_t& hint,
                        std::uint16_t& tableEdgeFlag)
{
    const int h = hint;
    if (ascending && h < n && x[2 * h] < r && r < x[2 * h + 2]) {
        const float* p = x + 2 * h;
        // Linear interpolation within the segment: with points (1, 10) and (2, 30), r = 1.5 gives
        // 10 + 0.5 * 20 / 1 = 20.
        return p[1] + (r - p[0]) * (p[3] - p[1]) / (p[2] - p[0]);
    }
    // At or below the first ratio, the first segment is extended and the flag raised, even for
    // exact equality. With points (1, 10) and (2, 30), r = 0.5 gives 0.
    if (r <= x[0]) {
        tableEdgeFlag = 1;
        return x[1] + (r - x[0]) * (x[1] - x[3]) / (x[0] - x[2]);
    }
    if (r >= x[2 * n]) {
        tableEdgeFlag = 1;
        return x[2 * n + 1] + (r - x[2 * n]) * (x[2 * n + 1] - x[2 * n - 1]) / (x[2 * n] - x[2 * n - 2]);
    }
    // A NaN ratio also gets here, since it fails both end tests.
    const float* p = searchPairsInline(r, x, n);
    if (p == nullptr) {
        tableEdgeFlag = 1;
        return x[1];
    }
    // Each point is two floats, so half the pointer offset is the segment number.
    hint = static_cast<std::uint16_t>((p - x) / 2);
    return p[1] + (r - p[0]) * (p[3] - p[1]) / (p[2] - p[0]);
}

// Interpolates one sensor's curves at `ratio` between rows j - 1 and j (fraction f) and between
// the breakpoints around `other`. A nonzero edge flag drops that direction of the interpolation.
// `rowEdge` is a copy, so what a cell adds to it does not reach the other sensors.
inline double fastTheta(const FastBlock& bl, LedChain& ch, int sensor, double f, int j, int rowEdge, double other,
                        double ratio, std::uint16_t& tableEdgeFlag)
{
    const double* B = bl.breakpoints;
    const int C = bl.columnsPlusOne;
    // First breakpoint at or above `other`, walked from where this sensor was last
    // (breakpoints ascend, so the walk finds what a scan from the start finds).
    int k0 = -1;
    int colEdge = 0;
    int h = ch.columnHint[sensor];
    if (B[h] >= other) {
        while (h > 0 && B[h - 1] >= other)
            --h;
        k0 = h;
    } else if (!std::isnan(other)) {
        while (h < C - 2 && B[h] < other)
            ++h;
        if (B[h] >= other)
            k0 = h;
    }
    // The hint moves only when a breakpoint was found, so it stays within 0..C - 2.
    if (k0 >= 0)
        ch.columnHint[sensor] = k0;
    // Past the last breakpoint, or with a NaN `other`, the last column is used without column
    // interpolation. Column 0 has no left neighbour, so it is an edge too.
    if (k0 < 0) {
        k0 = C - 2;
        colEdge = 1;
    } else if (k0 == 0) {
        colEdge = 1;
    }

    const FastCell& c = bl.cell[j][k0];
    if (c.stepped)
        tableEdgeFlag = 1;
    // A cell without a curve was also marked stepped, so the 0 returned here comes with the flag
    // raised.
    if (!c.valid)
        return 0.0;
    colEdge |= c.colEdge;
    rowEdge |= c.rowEdge;
    const int k = c.k;
    const float rf = static_cast<float>(ratio);
    std::uint16_t* hints = ch.curveHint[sensor];
    auto V = [&](int idx) {
        return fastLookup(rf, c.curve[idx], idx < 2 ? c.n0 : c.n1, (c.ascending >> idx) & 1, hints[c.slot[idx]],
                          tableEdgeFlag);
    };

    // Only the curves a case needs are looked up, because each lookup can raise the flag. Here all
    // four blend: values 10, 20, 30, 40 with f = 0.5 and g = 0.25 give a = 20, b = 30 and 22.5.
    // The value differences are taken in float before widening.
    if (rowEdge == 0 && colEdge == 0) {
        const double g = (other - B[k - 1]) / (B[k] - B[k - 1]);
        const float v00 = V(0), v01 = V(1), v10 = V(2), v11 = V(3);
        const double a = v00 + f * (v10 - v00);
        const double b = v01 + f * (v11 - v01);
        return a + g * (b - a);
    }
    if (rowEdge == 0) {
        const float v01 = V(1), v11 = V(3);
        return v01 + f * (v11 - v01);
    }
    if (colEdge == 0) {
        const double g = (other - B[k - 1]) / (B[k] - B[k - 1]);
        const float v10 = V(2), v11 = V(3);
        return v10 + g * (v11 - v10);
    }
    return V(3);
}

}  // namespace

// Resolves each (row, first column) pair into a FastCell. Curves, breakpoints and levels are kept
// as pointers, not copied, so the calibration must outlive this object.
FastCalibration::FastCalibration(const Calibration& cal) : layout_(&cal.layout())
{
    for (int b = 0; b < CalBlockCount; ++b) {
        const CurveGrid& g = cal.grid(b);
        FastBlock& fb = blocks_[b];
        fb.breakpoints = g.breakpoints;
        fb.levels = g.levels;
        fb.columnsPlusOne = g.columnsPlusOne;
        const int C = g.columnsPlusOne;
        bool ascending[CalMaxRows][CalMaxBreakpoints + 1] = {};
        for (int j = 0; j < g.rows; ++j)
            for (int k = 0; k < C; ++k)
                ascending[j][k] = g.curve[j][k] != nullptr && strictlyAscending(g.curve[j][k], g.pointCount[j]);
        for (int j = 0; j < g.rows; ++j) {
            for (int k0 = 0; k0 <= C - 2; ++k0) {
                FastCell cell{};
                int k = k0;
                const auto& T = g.curve;
                if (T[j][k] == nullptr) {
                    cell.stepped = 1;
                    // Steps towards the middle column until a curve turns up. With C = 8, an empty
                    // column 1 moves to 2, then 3. In an empty row k would swing between 3 and 4
                    // forever, hence the limit of C steps.
                    for (int step = 0; T[j][k] == nullptr && step < C; ++step)
                        k = (k < C / 2) ? k + 1 : k - 1;
                }
                cell.valid = T[j][k] != nullptr;
                if (cell.valid) {
                    if (k > 0 && T[j][k - 1] == nullptr)
                        cell.colEdge = 1;
                    if (j > 0 && T[j - 1][k] == nullptr)
                        cell.rowEdge = 1;
                    // Without the diagonal neighbour neither direction can be interpolated, so
                    // both edges are set and only curve (j, k) is used.
                    if (j > 0 && k > 0 && T[j - 1][k - 1] == nullptr)
                        cell.rowEdge = cell.colEdge = 1;
                    const int rowOf[4] = {j - 1, j - 1, j, j};
                    const int colOf[4] = {k - 1, k, k - 1, k};
                    for (int c = 0; c < 4; ++c) {
                        const int r = rowOf[c], col = colOf[c];
                        if (r < 0 || col < 0)
                            continue;
                        cell.curve[c] = T[r][col];
                        // The slot depends on the curve's own row and column, so neighbouring
                        // cells that share a curve also share its hint.
                        cell.slot[c] = static_cast<std::uint16_t>(r * (CalMaxBreakpoints + 1) + col);
                        if (ascending[r][col])
                            cell.ascending |= static_cast<std::uint8_t>(1u << c);
                    }
                    cell.n0 = static_cast<std::int16_t>(j > 0 ? g.pointCount[j - 1] : 0);
                    cell.n1 = static_cast<std::int16_t>(g.pointCount[j]);
                    cell.k = static_cast<std::int16_t>(k);
                }
                fb.cell[j][k0] = cell;
            }
        }
    }
}

// The first LedPairs indices are red, the rest blue: LedPairs + 2 becomes pair 2, blue, reading
// entries 3 to 5 of the word tables.
void LedChain::init(int ledIndex, const double* lastSolution)
{
    led = ledIndex;
    u = ledIndex % LedPairs;
    red = ledIndex < LedPairs;
    const int set = red ? 0 : 1;
    for (int s = 0; s < 3; ++s) {
        signalPair[s] = rawSensorPair[u][set * 3 + s];
        ambientPair[s] = rawAmbientPair[set * 3 + s];
    }
    for (int c = 0; c < 3; ++c)
        last[c] = lastSolution[c];
    for (auto& h : curveHint)
        for (auto& v : h)
            v = 0;
    columnHint[0] = columnHint[1] = columnHint[2] = 0;
    rowHint = 0;
}

// Fixed-point iteration: x, y, z come in as the starting guess, pick the curves, and are replaced
// by the position those curves give.
void fastConvert(const FastCalibration& cal, LedChain& ch, double& x, double& y, double& z, double r1, double r2,
                 double r3)
{
    const CalFamilyLayout& layout = cal.layout();
    const SensorConstants& K = ch.red ? layout.red : layout.blue;
    const FastBlock& middle = cal.block(ch.red ? MiddleRed : MiddleBlue);
    const FastBlock& top = cal.block(ch.red ? TopRed : TopBlue);
    const FastBlock& bottom = cal.block(ch.red ? BottomRed : BottomBlue);
    const double* L = layout.levels;
    const int rows = layout.rowCount;
    std::uint16_t tableEdgeFlag = 0;

    for (int iteration = 0; iteration < 100; ++iteration) {
        const double x0 = x;
        const double y0 = y;
        const double z0 = z;
        // Cleared on each pass, so only the last pass decides whether a table edge was hit.
        tableEdgeFlag = 0;

        // First Y level at or above y, walked from the last row.
        int j = -1;
        int h = ch.rowHint;
        if (L[h] >= y) {
            while (h > 0 && L[h - 1] >= y)
                --h;
            j = h;
        } else if (!std::isnan(y)) {
            while (h < rows - 1 && L[h] < y)
                ++h;
            if (L[h] >= y)
                j = h;
        }
        if (j >= 0)
            ch.rowHint = j;
        int rowEdge = 0;
        if (j < 0) {
            j = rows - 1;
            rowEdge = 1;
        } else if (j == 0) {
            rowEdge = 1;
        }

        const double f = j > 0 ? (y0 - L[j - 1]) / (L[j] - L[j - 1]) : 0.0;
        // Sensor slots of the hints: 0 top, 1 bottom, 2 middle.
        const double t3 = fastTheta(middle, ch, 2, f, j, rowEdge, z0, r3, tableEdgeFlag);
        // The top and bottom sensors use this new x as their column coordinate, so the middle
        // sensor must come first.
        x = y * t3;
        const double t1 = fastTheta(top, ch, 0, f, j, rowEdge, x, r1, tableEdgeFlag);
        const double t2 = fastTheta(bottom, ch, 1, f, j, rowEdge, x, r2, tableEdgeFlag);
        // Intersects z = (y + k1) * t1 - k4 with z = k3 + (y - k2) * t2. Equal slopes have no
        // single crossing and would divide by zero.
        if (t1 != t2) {
            y = (K.k3 - K.k2 * t2 + K.k4 - K.k1 * t1) / (t1 - t2);
            z = K.k3 + (y - K.k2) * t2;
            x = t3 * y;
        } else {
            x = y = z = NoIntersection;
        }
        // All three axes must settle within 0.01. If they have not after 100 passes, the last
        // position still goes on to the checks below.
        if (std::fabs(y - y0) <= 0.01 && std::fabs(z - z0) <= 0.01 && std::fabs(x - x0) <= 0.01)
            break;
    }
    // NaN fails these comparisons, so it ends as NoSolutionCode too.
    const bool inside = y >= 22.0 && y <= 130.0 && x >= -159.0 && x <= 159.0 && z >= -162.0 && z <= 114.0;
    if (tableEdgeFlag != 0 || !inside)
        x = y = z = NoSolutionCode;
}

void fastProcessLed(const FastCalibration& cal, LedChain& ch, const std::uint16_t* w, double* xyz)
{
    int code = 0;
    double ratio[3];
    for (int s = 0; s < 3; ++s) {
        const int i = ch.signalPair[s];
        const int a = ch.ambientPair[s];
        const SensorReading rd = readSensor(w[i], w[i + 1], w[a], w[a + 1]);
        // One bit per bad sensor: top 1, bottom 2, middle 4, so top and middle together give 5.
        if (!rd.ok)
            code += 1 << s;
        ratio[s] = rd.ratio;
    }
    // `last` is left alone here, so the next sample starts from the latest converted result.
    if (code != 0) {
        xyz[0] = xyz[1] = xyz[2] = code;
        return;
    }
    // The plain path accumulates into zeroed sums and divides by the sample count (1).
    double acc[3] = {0.0, 0.0, 0.0};
    for (int c = 0; c < 3; ++c)
        acc[c] += ratio[c];
    const double r1 = acc[0] / 1;
    const double r2 = acc[1] / 1;
    const double r3 = acc[2] / 1;
    double x = ch.last[0], y = ch.last[1], z = ch.last[2];
    // The negated test also catches NaN. This range is narrower than the accepted one: a solution
    // at y = 120 is kept, but the next sample begins from the default start.
    if (!(y >= 25.0 && y <= 115.0))
        defaultStart(cal.layout(), ch.u, ch.red, x, y, z);
    fastConvert(cal, ch, x, y, z, r1, r2, r3);
    // Stores the result whatever it is, including NoSolutionCode, as the next sample's starting
    // point.
    xyz[0] = ch.last[0] = x;
    xyz[1] = ch.last[1] = y;
    xyz[2] = ch.last[2] = z;
}

}  // namespace torvan
