// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fast path of the triangulation: the same arithmetic as Triangulation.h,
// step for step, so the numbers are bit-identical, but with every cell decision
// of the curve grids resolved once per calibration (curve pointers, edge flags,
// replacement cells) and with each LED remembering where on its curves and
// breakpoints it was last, so most searches are one comparison pair. Nothing is
// allocated per sample. Each LED is an independent chain: its own starting point
// and search hints, so the 18 chains can run on different threads.

#include <cstdint>
#include <memory>

#include "processing/Calibration.h"
#include "processing/Triangulation.h"

namespace torvan {

// Everything GetTheta decides from the (row, first column) pair alone.
struct FastCell {
    const float* curve[4];   // (j-1, k-1), (j-1, k), (j, k-1), (j, k); null where unused
    std::uint16_t slot[4];   // index of each curve's search hint: row * (CalMaxBreakpoints + 1) + column
    std::uint8_t ascending;  // bit c: curve c has strictly ascending ratios (hint usable)
    std::uint8_t colEdge;    // edge bits added by the missing neighbours of the final cell
    std::uint8_t rowEdge;
    std::uint8_t stepped;    // the first cell had no curve (raises tableEdgeFlag)
    std::int16_t n0, n1;     // point counts of rows j-1 and j
    std::int16_t k;          // final column
    bool valid;              // the row has a curve at all
};

struct FastBlock {
    FastCell cell[CalMaxRows][CalMaxBreakpoints];
    const double* breakpoints = nullptr;
    const double* levels = nullptr;
    int columnsPlusOne = 0;
};

// Resolved grids of one loaded calibration (about 100 kB; built once per run).
class FastCalibration {
public:
    explicit FastCalibration(const Calibration& cal);
    const CalFamilyLayout& layout() const { return *layout_; }
    const FastBlock& block(int b) const { return blocks_[b]; }

private:
    const CalFamilyLayout* layout_;
    FastBlock blocks_[CalBlockCount];
};

inline constexpr int HintSlots = CalMaxRows * (CalMaxBreakpoints + 1);

// One LED's chain through a recording: its starting point and search hints.
// Chains run on different threads and write their hints all the time, so each
// starts on a cache line of its own.
struct alignas(64) LedChain {
    int led = 0;    // 0..17
    int u = 0;      // pair index
    bool red = true;
    int signalPair[3] = {};   // word index of top, bottom, middle sensor pair
    int ambientPair[3] = {};
    double last[3] = {};      // lastSolution of this LED
    std::uint16_t curveHint[3][HintSlots] = {};
    int columnHint[3] = {};
    int rowHint = 0;
    char padding[64] = {};  // keeps the next chain's first line clear of these hints

    void init(int ledIndex, const double* lastSolution);
};

// convert_to_eu of one LED on the fast path (same results).
void fastConvert(const FastCalibration& cal, LedChain& chain, double& x, double& y, double& z, double r1, double r2,
                 double r3);

// process_data(1, ...) for one LED of one sample: writes x, y, z (or the error
// code) and updates the chain's starting point as the plain path does.
void fastProcessLed(const FastCalibration& cal, LedChain& chain, const std::uint16_t* words, double* xyz);

}  // namespace torvan
