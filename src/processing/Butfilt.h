// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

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

// The ISO filter letter of a class: 1000 'A', 600 'B', 180 'C', 60 'D', else '0'.
char filterLetter(int cfc);
// The class of a letter: 'A' 1000, 'B' 600, 'C' 180, 'D' 60, else 0.
int filterClass(char letter);

}  // namespace torvan
