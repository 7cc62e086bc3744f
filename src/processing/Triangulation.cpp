// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/Triangulation.h"

#include <cmath>

namespace torvan {
namespace {

using Compare = int (*)(const void*, const void*);

// Binary search over `count` pairs of two floats, probing exactly as the classic
// C library bsearch does (midpoint of [low, high)), so that a ratio equal to a
// pair boundary lands on the same pair on every platform.
const float* searchPairs(const float* key, const float* pairs, int count, Compare compare)
{
    int low = 0;
    int high = count;
    while (low < high) {
        // The comparison also reads the ratio of pair mid + 1, so the array holds count + 1 pairs.
        // A key on a boundary fits both neighbours and the first one probed wins: with count 4,
        // the ratio of pair 3 returns pair 2.
        const int mid = (low + high) / 2;
        const float* p = pairs + 2 * mid;
        const int c = compare(key, p);
        if (c < 0)
            high = mid;
        else if (c > 0)
            low = mid + 1;
        else
            return p;
    }
    return nullptr;
}

}  // namespace

void defaultStart(const CalFamilyLayout& layout, int u, bool redSet, double& x, double& y, double& z)
{
    static constexpr double alongRib[3] = {-50.0, 0.0, 50.0};
    // The remainder picks x and the quotient z: u = 5 gives x = 50 and default Z entry 1.
    x = alongRib[u % 3];
    y = 30.0;
    z = redSet ? layout.defaultZRed[static_cast<std::size_t>(u / 3)]
               : layout.defaultZBlue[static_cast<std::size_t>(u / 3)];
}

int searchcompare(const void* key, const void* pair)
{
    const float k = *static_cast<const float*>(key);
    const float* p = static_cast<const float*>(pair);
    if (k < p[0])
        return -1;
    if (k > p[2])
        return 1;
    // Both ends count as inside. A NaN key fails both tests too, so it matches the first pair
    // probed and the interpolated slope becomes NaN.
    return 0;
}

float Lookup(double ratio, const float* curve, int n, std::uint16_t& tableEdgeFlag)
{
    const float r = static_cast<float>(ratio);
    const float* x = curve;  // x[2 i] ratio, x[2 i + 1] slope of pair i
    if (r <= x[0]) {
        tableEdgeFlag = 1;
        // Extends the line through the first two pairs: with pairs (-1, 0.5) and (0, 0.7), a ratio
        // of -1.5 gives 0.5 - 0.5 * 0.2 = 0.4.
        return x[1] + (r - x[0]) * (x[1] - x[3]) / (x[0] - x[2]);
    }
    if (r >= x[2 * n]) {
        tableEdgeFlag = 1;
        return x[2 * n + 1] + (r - x[2 * n]) * (x[2 * n + 1] - x[2 * n - 1]) / (x[2 * n] - x[2 * n - 2]);
    }
    const float* p = searchPairs(&r, curve, n, searchcompare);
    if (p == nullptr) {
        // Only a curve whose ratios are out of order gets here: no valid slope.
        tableEdgeFlag = 1;
        return x[1];
    }
    return p[1] + (r - p[0]) * (p[3] - p[1]) / (p[2] - p[0]);
}

double GetTheta(double y, int row, int rowEdge, double other, double ratio, const CurveGrid& grid,
                const double* breakpoints, int columnsPlusOne, std::uint16_t& tableEdgeFlag)
{
    const int C = columnsPlusOne;
    const double* B = breakpoints;
    const double* L = grid.levels;
    const int j = row;

    // k becomes the first breakpoint at or above `other`, the upper side of the cell, which needs
    // ascending breakpoints: with -20, 0, 20 and other = 5, k is 2 and g below is 0.25. Beyond
    // either end, colEdge holds the value of the end column.
    int k = -1;
    for (int c = 0; c <= C - 2; ++c) {
        if (B[c] >= other) {
            k = c;
            break;
        }
    }
    int colEdge = 0;
    if (k < 0) {
        k = C - 2;
        colEdge = 1;
    } else if (k == 0) {
        colEdge = 1;
    }

    // An empty cell moves k toward the middle column until a curve turns up. The flag is raised
    // even when one is found, so a solution whose last pass needs this ends as code 9.
    if (grid.curve[j][k] == nullptr) {
        tableEdgeFlag = 1;
        // Every row has curves around the middle column; the bound only guards a broken grid.
        for (int step = 0; grid.curve[j][k] == nullptr && step < C; ++step)
            k = (k < C / 2) ? k + 1 : k - 1;
        if (grid.curve[j][k] == nullptr)
            return 0.0;
    }
    if (k > 0 && grid.curve[j][k - 1] == nullptr)
        colEdge = 1;
    if (j > 0 && grid.curve[j - 1][k] == nullptr)
        rowEdge = 1;
    // Interpolating in both directions needs all four corners; without the diagonal one the result
    // falls back to curve (j, k) alone. rowEdge is a copy, so the caller's lookups for the other
    // sensors are unaffected.
    if (j > 0 && k > 0 && grid.curve[j - 1][k - 1] == nullptr) {
        rowEdge = 1;
        colEdge = 1;
    }

    auto V = [&](int r, int c) { return Lookup(ratio, grid.curve[r][c], grid.pointCount[r], tableEdgeFlag); };

    if (rowEdge == 0 && colEdge == 0) {
        const double f = (y - L[j - 1]) / (L[j] - L[j - 1]);
        const double g = (other - B[k - 1]) / (B[k] - B[k - 1]);
        // Along y first, then along `other`. V returns float, so two curves are subtracted as
        // floats before f widens the difference; regrouping the terms can change the last bits,
        // which the fast path must reproduce.
        const double a = V(j - 1, k - 1) + f * (V(j, k - 1) - V(j - 1, k - 1));
        const double b = V(j - 1, k) + f * (V(j, k) - V(j - 1, k));
        return a + g * (b - a);
    }
    if (rowEdge == 0) {
        const double f = (y - L[j - 1]) / (L[j] - L[j - 1]);
        return V(j - 1, k) + f * (V(j, k) - V(j - 1, k));
    }
    if (colEdge == 0) {
        const double g = (other - B[k - 1]) / (B[k] - B[k - 1]);
        return V(j, k - 1) + g * (V(j, k) - V(j, k - 1));
    }
    return V(j, k);
}

void convert_to_eu(const Calibration& cal, double& x, double& y, double& z, double r1, double r2, double r3,
                   int redSet)
{
    const CalFamilyLayout& layout = cal.layout();
    const SensorConstants& K = redSet ? layout.red : layout.blue;
    const CurveGrid& middle = cal.grid(redSet ? MiddleRed : MiddleBlue);
    const CurveGrid& top = cal.grid(redSet ? TopRed : TopBlue);
    const CurveGrid& bottom = cal.grid(redSet ? BottomRed : BottomBlue);
    // j is found in these levels while GetTheta interpolates with grid.levels, so both must
    // describe the same ascending rows.
    const double* L = layout.levels;
    const int rows = layout.rowCount;
    std::uint16_t tableEdgeFlag = 0;

    for (int iteration = 0; iteration < 100; ++iteration) {
        const double x0 = x;
        const double y0 = y;
        const double z0 = z;
        // Cleared on each pass, so only the last one decides: straying off the curves on the way
        // does not spoil a solution.
        tableEdgeFlag = 0;

        int j = -1;
        for (int r = 0; r < rows; ++r) {
            if (L[r] >= y) {
                j = r;
                break;
            }
        }
        int rowEdge = 0;
        if (j < 0) {
            j = rows - 1;
            rowEdge = 1;
        } else if (j == 0) {
            rowEdge = 1;
        }

        const double t3 =
            GetTheta(y0, j, rowEdge, z0, r3, middle, middle.breakpoints, middle.columnsPlusOne, tableEdgeFlag);
        x = y * t3;
        const double t1 = GetTheta(y0, j, rowEdge, x, r1, top, top.breakpoints, top.columnsPlusOne, tableEdgeFlag);
        const double t2 =
            GetTheta(y0, j, rowEdge, x, r2, bottom, bottom.breakpoints, bottom.columnsPlusOne, tableEdgeFlag);
        if (t1 != t2) {
            // Intersects the lines z = (y + k1) * t1 - k4 and z = k3 + (y - k2) * t2. With k1 = k2
            // = 0, k3 = k4 = -50, t1 = -1 and t2 = 1, y is -100 / -2 = 50 and z is 0. Equal slopes
            // would divide by zero.
            y = (K.k3 - K.k2 * t2 + K.k4 - K.k1 * t1) / (t1 - t2);
            z = K.k3 + (y - K.k2) * t2;
            x = t3 * y;
        } else {
            // A y of 8 fails the final range test, so if the loop ends here the caller gets code
            // 9; otherwise the next pass starts from (8, 8, 8).
            x = y = z = NoIntersection;
        }
        if (std::fabs(y - y0) <= 0.01 && std::fabs(z - z0) <= 0.01 && std::fabs(x - x0) <= 0.01)
            break;
    }
    // Written as "inside" so that a NaN from a damaged file also ends as code 9.
    const bool inside = y >= 22.0 && y <= 130.0 && x >= -159.0 && x <= 159.0 && z >= -162.0 && z <= 114.0;
    if (tableEdgeFlag != 0 || !inside)
        x = y = z = NoSolutionCode;
}

void process_data(const Calibration& cal, ConversionState& state, int count, const std::uint16_t* words,
                  double* result54, std::uint16_t* ambient6)
{
    double acc[WorldSidLeds][3] = {};
    bool failed[WorldSidLeds] = {};
    const std::uint16_t* w = words;
    for (int s = 0; s < count; ++s) {
        w = words + static_cast<std::size_t>(s) * limits::RawWordsPerSample;
        for (int u = 0; u < LedPairs; ++u) {
            for (int set = 0; set < 2; ++set) {
                const int led = u + set * LedPairs;
                int code = 0;
                double ratio[3] = {};
                for (int sensor = 0; sensor < 3; ++sensor) {
                    const int i = rawSensorPair[u][set * 3 + sensor];
                    const int a = rawAmbientPair[set * 3 + sensor];
                    const SensorReading rd = readSensor(w[i], w[i + 1], w[a], w[a + 1]);
                    if (!rd.ok)
                        code += 1 << sensor;
                    ratio[sensor] = rd.ratio;
                }
                if (code != 0) {
                    // One bad sample fails the LED for the whole block: the code replaces the
                    // sums, a later failure replaces the code, and failed[] keeps later good
                    // ratios from being added to it.
                    acc[led][0] = acc[led][1] = acc[led][2] = code;
                    failed[led] = true;
                } else if (!failed[led]) {
                    for (int c = 0; c < 3; ++c)
                        acc[led][c] += ratio[c];
                }
            }
        }
    }
    const CalFamilyLayout& layout = cal.layout();
    for (int u = 0; u < LedPairs; ++u) {
        for (int set = 0; set < 2; ++set) {
            const int led = u + set * LedPairs;
            double* out = result54 + u * 6 + set * 3;
            if (failed[led]) {
                out[0] = acc[led][0];
                out[1] = acc[led][1];
                out[2] = acc[led][2];
                continue;
            }
            const double r1 = acc[led][0] / count;
            const double r2 = acc[led][1] / count;
            const double r3 = acc[led][2] / count;
            double* last = state.lastSolution[led];
            double x = last[0], y = last[1], z = last[2];
            // Rejects the zeros of a fresh state and a stored 9, so an LED that had no solution
            // restarts from its default rather than from the code.
            if (!(y >= 25.0 && y <= 115.0))
                defaultStart(layout, u, set == 0, x, y, z);
            convert_to_eu(cal, x, y, z, r1, r2, r3, set == 0 ? 1 : 0);
            out[0] = last[0] = x;
            out[1] = last[1] = y;
            out[2] = last[2] = z;
        }
    }
    for (int a = 0; a < 6; ++a) {
        const int i = rawAmbientPair[a];
        // w still points at the last sample, so these levels are that sample's and not averages;
        // the larger word of each pair is taken.
        ambient6[a] = w[i] > w[i + 1] ? w[i] : w[i + 1];
    }
}

}  // namespace torvan
