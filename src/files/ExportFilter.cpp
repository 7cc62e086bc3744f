// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ExportFilter.h"

#include <cstddef>

#include "processing/Butfilt.h"
#include "processing/DataSet.h"

namespace torvan {

namespace {

constexpr int Padding = 200;

// Butfilt's two passes over K channels at once; w holds value i of channel k
// at w[i * K + k]. Each pass reads its unfiltered inputs from `in`, the float
// copy of the sequence as it stood before the pass (Butfilt keeps the same two
// values in a pair of running variables), and evaluates Butfilt's expression in
// Butfilt's order.
template <int K>
void filterInterleaved(float* const* channels, int n, const FilterCoefficients& c, double* w, float* in)
{
    const std::size_t total = static_cast<std::size_t>(n) + 2 * Padding;
    for (int k = 0; k < K; ++k) {
        const float* d = channels[k];
        for (int i = 0; i < Padding; ++i)
            w[static_cast<std::size_t>(i) * K + k] = d[0];
        for (int i = 0; i < n; ++i)
            w[static_cast<std::size_t>(Padding + i) * K + k] = d[i];
        for (int i = 0; i < Padding; ++i)
            w[static_cast<std::size_t>(Padding + n + i) * K + k] = d[n - 1];
    }
    const std::size_t last = total - 1;

    for (std::size_t v = 0; v < total * K; ++v)
        in[v] = static_cast<float>(w[v]);
    for (std::size_t i = 2; i <= last; ++i) {
        double* row = w + i * K;
        const float* x = in + i * K;
        for (int k = 0; k < K; ++k) {
            const double y = c.a2 * row[k - 2 * K] + c.a1 * row[k - K] + c.b0 * x[k - 2 * K] +
                             c.b1 * x[k - K] + c.b2 * x[k];
            row[k] = static_cast<float>(y);
        }
    }

    for (std::size_t v = 0; v < total * K; ++v)
        in[v] = static_cast<float>(w[v]);
    for (std::size_t i = last - 2; i >= 1; --i) {
        double* row = w + i * K;
        const float* x = in + i * K;
        for (int k = 0; k < K; ++k) {
            const double y = c.a2 * row[k + 2 * K] + c.a1 * row[k + K] + c.b0 * x[k + 2 * K] +
                             c.b1 * x[k + K] + c.b2 * x[k];
            row[k] = static_cast<float>(y);
        }
    }

    for (int k = 0; k < K; ++k) {
        float* d = channels[k];
        for (int i = 0; i < n; ++i)
            d[i] = static_cast<float>(w[static_cast<std::size_t>(i + Padding) * K + k]);
    }
}

}  // namespace

bool ButfiltChannels(float* const* channels, int count, int cfc, int n, float periodMs, FilterScratch& scratch)
{
    if (n < 1 || static_cast<std::size_t>(n) > limits::FilterValues || count < 0)
        return false;
    const FilterCoefficients c = designFilter(cfc, periodMs);
    const std::size_t total = static_cast<std::size_t>(n) + 2 * Padding;
    const std::size_t values = total * MaxInterleavedChannels;
    if (scratch.sequence.size() < values)
        scratch.sequence.resize(values);
    if (scratch.inputs.size() < values)
        scratch.inputs.resize(values);
    double* w = scratch.sequence.data();
    float* in = scratch.inputs.data();
    int done = 0;
    while (count - done >= 8) {
        filterInterleaved<8>(channels + done, n, c, w, in);
        done += 8;
    }
    if (count - done >= 4) {
        filterInterleaved<4>(channels + done, n, c, w, in);
        done += 4;
    }
    if (count - done >= 2) {
        filterInterleaved<2>(channels + done, n, c, w, in);
        done += 2;
    }
    if (count - done == 1)
        filterInterleaved<1>(channels + done, n, c, w, in);
    return true;
}

}  // namespace torvan
