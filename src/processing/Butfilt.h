// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "processing/FilterClass.h"

namespace torvan {

// Coefficients of the one second-order section of the CFC filter.
struct FilterCoefficients {
    double b0, b1, b2, a1, a2;
};

FilterCoefficients designFilter(int cfc, float periodMs);

// Phaseless 4-pole Butterworth low-pass (SAE J211 / ISO 6487): the section run
// forward and then backward over `n` values of `data`, filtered in place.
// `work` is the caller's scratch (grown to n + 400 doubles once, then reused).
// Refuses (returns false, data untouched) n above 600,000 or below 1.
bool Butfilt(float* data, int cfc, int n, float periodMs, std::vector<double>& work);
bool Butfilt(float* data, int cfc, int n, float periodMs);

}  // namespace torvan
