// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/Butfilt.h"

#include <cmath>
#include <cstddef>

#include "processing/DataSet.h"

namespace torvan {

namespace {
// Low-pass filters one channel in place with a second-order recursive section run forward and then
// backward, so that the delay of the first pass is undone by the second. The values are copied
// into a double buffer between 200 repeats of the first value and 200 of the last, which lets the
// start and end transients die out before they reach real data. Only the middle part is copied
// back.
constexpr int Padding = 200;
constexpr double Pi = 3.14159265358979323846;
}  // namespace

FilterCoefficients designFilter(int cfc, float periodMs)
{
    const double t = periodMs / 1000.0;
    // 2.0625 rather than SAE J211's printed 2.0775: this is the factor the
    // instrument's data has always been filtered with.
    const double wd = 2.0 * Pi * cfc * 2.0625;
    const double wa = std::sin(wd * t / 2.0) / std::cos(wd * t / 2.0);
    const double sqrt2 = std::sqrt(2.0);
    const double q = wa * wa + sqrt2 * wa + 1.0;
    // The feedback terms a1 and a2 are stored with the sign for adding. All five coefficients sum
    // to 1, so a constant signal passes unchanged.
    FilterCoefficients c{};
    c.b0 = wa * wa / q;
    c.b1 = 2.0 * c.b0;
    c.b2 = c.b0;
    c.a1 = -2.0 * (wa * wa - 1.0) / q;
    c.a2 = (-1.0 + sqrt2 * wa - wa * wa) / q;
    return c;
}

bool Butfilt(float* data, int cfc, int n, float periodMs, std::vector<double>& work)
{
    if (n < 1 || static_cast<std::size_t>(n) > limits::FilterValues)
        return false;
    const FilterCoefficients c = designFilter(cfc, periodMs);
    const std::size_t total = static_cast<std::size_t>(n) + 2 * Padding;
    if (work.size() < total)
        work.resize(total);
    double* w = work.data();

    for (int i = 0; i < Padding; ++i)
        w[i] = data[0];
    for (int i = 0; i < n; ++i)
        w[Padding + i] = data[i];
    for (int i = 0; i < Padding; ++i)
        w[Padding + n + i] = data[n - 1];

    const int last = n + 2 * Padding - 1;

    // The recurrence overwrites its own input, so x1 and x2 hold the two previous unfiltered
    // values while w[i - 1] and w[i - 2] already hold output.
    float x2 = static_cast<float>(w[0]);
    float x1 = static_cast<float>(w[1]);
    for (int i = 2; i <= last; ++i) {
        const float x = static_cast<float>(w[i]);
        const double y = c.a2 * w[i - 2] + c.a1 * w[i - 1] + c.b0 * x2 + c.b1 * x1 + c.b2 * x;
        w[i] = static_cast<float>(y);
        x2 = x1;
        x1 = x;
    }

    // These inputs must be reloaded from the forward pass's output at the far end.
    x2 = static_cast<float>(w[last]);
    x1 = static_cast<float>(w[last - 1]);
    for (int i = last - 2; i >= 1; --i) {
        const float x = static_cast<float>(w[i]);
        const double y = c.a2 * w[i + 2] + c.a1 * w[i + 1] + c.b0 * x2 + c.b1 * x1 + c.b2 * x;
        w[i] = static_cast<float>(y);
        x2 = x1;
        x1 = x;
    }

    for (int i = 0; i < n; ++i)
        data[i] = static_cast<float>(w[i + Padding]);
    return true;
}

bool Butfilt(float* data, int cfc, int n, float periodMs)
{
    std::vector<double> work;
    return Butfilt(data, cfc, n, periodMs, work);
}

}  // namespace torvan
