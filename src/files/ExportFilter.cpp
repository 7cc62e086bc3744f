// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ExportFilter.h"

#include <cstddef>

#include "processing/Butfilt.h"
#include "processing/TestRecord.h"

namespace torvan {

namespace {

constexpr int Padding = 200;

// Butfilt's two passes over K channels at once; w holds value i of channel k
// at w[i * K + k]. Written to mirror Butfilt expression by expression.
template <int K>
void filterInterleaved(float* const* channels, int n, const FilterCoefficients& c, double* w)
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

    float x2[K], x1[K];
    for (int k = 0; k < K; ++k) {
        x2[k] = static_cast<float>(w[0 * K + k]);
        x1[k] = static_cast<float>(w[1 * K + k]);
    }
    for (std::size_t i = 2; i <= last; ++i) {
        double* row = w + i * K;
        for (int k = 0; k < K; ++k) {
            const float x = static_cast<float>(row[k]);
            const double y = c.a2 * row[k - 2 * K] + c.a1 * row[k - K] + c.b0 * x2[k] + c.b1 * x1[k] + c.b2 * x;
            row[k] = static_cast<float>(y);
            x2[k] = x1[k];
            x1[k] = x;
        }
    }

    for (int k = 0; k < K; ++k) {
        x2[k] = static_cast<float>(w[last * K + k]);
        x1[k] = static_cast<float>(w[(last - 1) * K + k]);
    }
    for (std::size_t i = last - 2; i >= 1; --i) {
        double* row = w + i * K;
        for (int k = 0; k < K; ++k) {
            const float x = static_cast<float>(row[k]);
            const double y = c.a2 * row[k + 2 * K] + c.a1 * row[k + K] + c.b0 * x2[k] + c.b1 * x1[k] + c.b2 * x;
            row[k] = static_cast<float>(y);
            x2[k] = x1[k];
            x1[k] = x;
        }
    }

    for (int k = 0; k < K; ++k) {
        float* d = channels[k];
        for (int i = 0; i < n; ++i)
            d[i] = static_cast<float>(w[static_cast<std::size_t>(i + Padding) * K + k]);
    }
}

}  // namespace

bool ButfiltChannels(float* const* channels, int count, int cfc, int n, float periodMs, std::vector<double>& work)
{
    if (n < 1 || static_cast<std::size_t>(n) > limits::FilterValues || count < 0)
        return false;
    const FilterCoefficients c = designFilter(cfc, periodMs);
    const std::size_t total = static_cast<std::size_t>(n) + 2 * Padding;
    if (work.size() < total * MaxInterleavedChannels)
        work.resize(total * MaxInterleavedChannels);
    int done = 0;
    while (count - done >= 8) {
        filterInterleaved<8>(channels + done, n, c, work.data());
        done += 8;
    }
    if (count - done >= 4) {
        filterInterleaved<4>(channels + done, n, c, work.data());
        done += 4;
    }
    if (count - done >= 2) {
        filterInterleaved<2>(channels + done, n, c, work.data());
        done += 2;
    }
    if (count - done == 1)
        filterInterleaved<1>(channels + done, n, c, work.data());
    return true;
}

}  // namespace torvan
