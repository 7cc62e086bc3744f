// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/Butfilt.h"

using namespace torvan;

TEST(Butfilt, Class600At01msHasTheDesignedWarp)
{
    // The class is multiplied by 2.0625 to get the design frequency, 1237.5 Hz for 600, and the
    // step is turned from milliseconds into seconds. The tangent of pi * 0.12375 is about 0.4096.
    const double wa = std::tan(3.14159265358979323846 * 600 * 2.0625 * (0.1f / 1000.0));
    EXPECT_NEAR(wa, 0.4096, 5e-4);
    const FilterCoefficients c = designFilter(600, 0.1f);
    // With wa = 0.4096, q is about 1.747 and b0 about 0.096.
    const double q = wa * wa + std::sqrt(2.0) * wa + 1.0;
    EXPECT_NEAR(c.b0, wa * wa / q, 1e-9);
    EXPECT_DOUBLE_EQ(c.b1, 2 * c.b0);
    EXPECT_DOUBLE_EQ(c.b2, c.b0);
    // Unity gain at DC.
    EXPECT_NEAR((c.b0 + c.b1 + c.b2) / (1.0 - c.a1 - c.a2), 1.0, 1e-12);
}

TEST(Butfilt, ConstantStaysConstant)
{
    for (int cfc : {60, 180, 600, 1000}) {
        // The first and last samples are checked too, so a start-up transient at either end would
        // fail.
        std::vector<float> v(5000, 12.5f);
        ASSERT_TRUE(Butfilt(v.data(), cfc, 5000, 0.1f));
        for (float x : v)
            ASSERT_NEAR(x, 12.5f, 1e-4f) << cfc;
    }
}

TEST(Butfilt, CentredStepIsSmoothedSymmetrically)
{
    const int n = 2001;
    std::vector<float> v(n);
    // The 0.5 in the middle makes samples at equal distance from 1000 add up to 1. The forward and
    // backward passes cancel each other's delay, so the sum must survive filtering.
    for (int i = 0; i < n; ++i)
        v[i] = i < 1000 ? 0.0f : (i == 1000 ? 0.5f : 1.0f);
    ASSERT_TRUE(Butfilt(v.data(), 180, n, 0.1f));
    EXPECT_NEAR(v[1000], 0.5f, 1e-3f);
    for (int k = 1; k < 200; ++k)
        EXPECT_NEAR(v[1000 - k] + v[1000 + k], 1.0f, 2e-3f) << k;
    EXPECT_GT(v[1010], 0.5f);
    EXPECT_LT(v[990], 0.5f);
}

// Follows the design by hand (double arithmetic, float rounding after each step).
TEST(Butfilt, MatchesAHandComputedShortSequence)
{
    const float in[5] = {0.0f, 1.0f, 4.0f, 2.0f, -1.0f};
    const FilterCoefficients c = designFilter(1000, 0.1f);
    // 200 copies of the first value, the 5 samples, then 200 copies of the last value.
    std::vector<double> w(405);
    for (int i = 0; i < 200; ++i) w[i] = in[0];
    for (int i = 0; i < 5; ++i) w[200 + i] = in[i];
    for (int i = 0; i < 200; ++i) w[205 + i] = in[4];
    // The array is overwritten in place, so p2 and p1 keep the two previous unfiltered inputs.
    float p2 = float(w[0]), p1 = float(w[1]);
    for (int i = 2; i < 405; ++i) {
        float x = float(w[i]);
        w[i] = float(c.a2 * w[i - 2] + c.a1 * w[i - 1] + c.b0 * p2 + c.b1 * p1 + c.b2 * x);
        p2 = p1; p1 = x;
    }
    // The backward pass takes the forward output as its input and starts from the far end.
    p2 = float(w[404]); p1 = float(w[403]);
    for (int i = 402; i >= 1; --i) {
        float x = float(w[i]);
        w[i] = float(c.a2 * w[i + 2] + c.a1 * w[i + 1] + c.b0 * p2 + c.b1 * p1 + c.b2 * x);
        p2 = p1; p1 = x;
    }
    float data[5];
    std::copy(in, in + 5, data);
    ASSERT_TRUE(Butfilt(data, 1000, 5, 0.1f));
    // Compared exactly, so the order of the float roundings counts.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(data[i], float(w[200 + i])) << i;
    // Filtering smooths the peak of 4.
    EXPECT_LT(data[2], 4.0f);
    EXPECT_GT(data[2], 1.0f);
}

TEST(Butfilt, RefusesMoreThanItsCapacity)
{
    std::vector<float> v(600'001, 1.0f);
    // Differs from its neighbours, so filtering would change it; a refused call must leave it
    // alone.
    v[0] = 5.0f;
    EXPECT_FALSE(Butfilt(v.data(), 600, 600'001, 0.1f));
    EXPECT_EQ(v[0], 5.0f);
    // The limit of 600,000 samples is itself accepted; an empty series is not.
    EXPECT_TRUE(Butfilt(v.data(), 600, 600'000, 0.05f));
    EXPECT_FALSE(Butfilt(v.data(), 600, 0, 0.1f));
}

// Class 0 maps to the digit 0, not to a letter, and back.
TEST(FilterLetters, ClassesAndLettersMatch)
{
    EXPECT_EQ(filterLetter(1000), 'A');
    EXPECT_EQ(filterLetter(600), 'B');
    EXPECT_EQ(filterLetter(180), 'C');
    EXPECT_EQ(filterLetter(60), 'D');
    EXPECT_EQ(filterLetter(0), '0');
    EXPECT_EQ(filterClass('C'), 180);
    EXPECT_EQ(filterClass('0'), 0);
}
