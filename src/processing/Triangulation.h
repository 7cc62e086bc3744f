// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Triangulation of raw WorldSID sensor words into LED positions, one sample at a
// time: the plain path, written step by step as the conversion is defined. The
// fast path (FastTriangulation.h) must give bit-identical numbers.

#include <cstdint>

#include "processing/Calibration.h"

namespace torvan {

inline constexpr int WorldSidLeds = 18;
inline constexpr int LedPairs = 9;

// Word pair of each sensor of each LED in the 120-word raw frame, and of the
// ambient readings. [u][0..5]: red top, red bottom, red middle, blue top, blue
// bottom, blue middle; LED u is the red LED of pair u, LED u + 9 the blue one.
inline constexpr int rawSensorPair[LedPairs][6] = {
    {0, 72, 96, 50, 26, 110},  {4, 76, 100, 54, 30, 114}, {8, 80, 104, 58, 34, 118},
    {12, 60, 84, 62, 14, 86},  {16, 64, 88, 66, 18, 90},  {20, 68, 92, 70, 22, 94},
    {24, 48, 108, 74, 2, 98},  {28, 52, 112, 78, 6, 102}, {32, 56, 116, 82, 10, 106},
};
// red top, red bottom, red middle, blue top, blue bottom, blue middle.
inline constexpr int rawAmbientPair[6] = {42, 36, 40, 44, 46, 38};

// Error codes a sensor adds when it fails.
inline constexpr int TopSensorFailed = 1;
inline constexpr int BottomSensorFailed = 2;
inline constexpr int MiddleSensorFailed = 4;
inline constexpr double NoSolutionCode = 9.0;
inline constexpr double NoIntersection = 8.0;

// Starting points of the 18 LEDs, kept from sample to sample and from one
// conversion run to the next (zero until the first conversion).
struct ConversionState {
    double lastSolution[WorldSidLeds][3] = {};
};

// The sensor of one LED on its word pair (first, second) with the sensor's
// ambient pair: 0 and the ratio when it sees the LED, else false.
struct SensorReading {
    bool ok;
    double ratio;
};
inline SensorReading readSensor(std::uint16_t first, std::uint16_t second, std::uint16_t ambientFirst,
                                std::uint16_t ambientSecond)
{
    const int d1 = static_cast<int>(first) - static_cast<int>(ambientFirst);
    const int d2 = static_cast<int>(second) - static_cast<int>(ambientSecond);
    if (d1 < 30000 && d2 < 30000)
        return {false, 0.0};  // no signal
    if (first > 65500 || second > 65500)
        return {false, 0.0};  // saturated
    if (d1 + d2 == 0)
        return {false, 0.0};
    const double r = static_cast<double>(d1 - d2) / static_cast<double>(d1 + d2);
    if (r < -1.1 || r > 1.1)
        return {false, 0.0};
    return {true, r};
}

// Default starting point of pair index u (0..8) of one set.
void defaultStart(const CalFamilyLayout& layout, int u, bool redSet, double& x, double& y, double& z);

// Comparison for the binary search over a curve: key is a float ratio, pair the
// (ratio, slope) pair i; -1 below pair i, 1 above pair i + 1, else 0.
int searchcompare(const void* key, const void* pair);

// Slope from one curve of n + 1 pairs. Raises tableEdgeFlag when the ratio is at
// or outside the curve's ends (the value is then extrapolated).
float Lookup(double ratio, const float* curve, int n, std::uint16_t& tableEdgeFlag);

// Interpolated slope of one sensor block at Y level row `row` for the second
// coordinate `other`.
double GetTheta(double y, int row, int rowEdge, double other, double ratio, const CurveGrid& grid,
                const double* breakpoints, int columnsPlusOne, std::uint16_t& tableEdgeFlag);

// Iterates one LED from its starting point (x, y, z in) to its position (out);
// r1, r2, r3 are the top, bottom and middle ratios; redSet 1 red, 0 blue. Ends as
// (9, 9, 9) when the solution is not valid.
void convert_to_eu(const Calibration& cal, double& x, double& y, double& z, double r1, double r2, double r3,
                   int redSet);

// Converts `count` consecutive raw samples (120 words each, averaged) into 9
// groups of 6 doubles (red x, y, z, blue x, y, z of each pair index) and the six
// ambient levels (red top, red bottom, red middle, blue top, blue bottom, blue middle).
void process_data(const Calibration& cal, ConversionState& state, int count, const std::uint16_t* words,
                  double* result54, std::uint16_t* ambient6);

}  // namespace torvan
