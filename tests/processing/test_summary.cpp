// SPDX-License-Identifier: GPL-3.0-or-later
// The test summary on hand-computed signals: a half-sine deflection pulse of
// known amplitude and duration gives the known peak, time, rate and VC; a
// constant gives 0; bad samples over the peak are flagged; a data set without
// its pre-trigger average gets no relative values.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "processing/TestSummary.h"

namespace torvan {
namespace {

constexpr double PeriodMs = 0.1;

struct Pulse {
    double baseMm;    // the channel's value at rest
    double sign;      // +1 when compression raises the values
    double amplitudeMm;
    double durationMs;
    double startMs;   // of the pulse
    ViscousConstants vc;
};

// D(t) = A sin(pi (t - t0) / T) during the pulse, 0 around it, as the channel stores it.
SummaryInput halfSine(const Pulse& p, int samples = 3000, double firstMs = -50.0)
{
    SummaryInput in;
    in.sampleCount = samples;
    in.samplePeriodMs = PeriodMs;
    in.startTimeMs = firstMs;
    SummaryChannelInput ch;
    ch.name = "Thorax 1";
    ch.compressionSign = p.sign;
    ch.viscous = p.vc;
    for (int i = 0; i < samples; ++i) {
        const double tau = firstMs + i * PeriodMs - p.startMs;
        const double d = tau > 0 && tau < p.durationMs ? p.amplitudeMm * std::sin(std::numbers::pi * tau / p.durationMs) : 0.0;
        ch.values.push_back(static_cast<float>(p.baseMm + p.sign * d));
    }
    in.channels.push_back(ch);
    return in;
}

TEST(TestSummary, HalfSinePulseGivesItsPeakTimeRateAndViscousCriterion)
{
    const Pulse cases[] = {
        // an IR-TRACC style channel: compression positive, WorldSID 50th constants
        {0.0, 1.0, 40.0, 30.0, 10.0, {1.0, 0.170}},
        // an LED's X that falls in compression, Hybrid III 50th constants
        {102.0, -1.0, 50.0, 24.0, 5.0, {1.3, 0.229}},
        // Y on a left-side installation (negative at rest, rising), SID-IIs constants
        {-96.0, 1.0, 25.0, 40.0, 20.0, {1.0, 0.138}},
    };
    for (const Pulse& p : cases) {
        SCOPED_TRACE(p.amplitudeMm);
        const TestSummary s = summarize(halfSine(p));
        ASSERT_TRUE(s.unavailable.empty()) << s.unavailable;
        ASSERT_TRUE(s.preTriggerAverage);
        ASSERT_EQ(s.channels.size(), 1u);
        const ChannelSummary& c = s.channels[0];
        ASSERT_TRUE(c.relative);
        ASSERT_TRUE(c.hasVc);

        // Peak A at T/2; the largest rate A pi / T at the ends of the pulse.
        const double A = p.amplitudeMm, T = p.durationMs;
        EXPECT_NEAR(c.peakMm, A, 0.005 * A);
        EXPECT_NEAR(c.peakMs, p.startMs + T / 2, 0.2);
        const double rate = A * std::numbers::pi / T;  // mm/ms = m/s
        // The class 180 filter overshoots a little where the rate steps at the pulse's ends.
        EXPECT_NEAR(c.rateMax, rate, 0.04 * rate);
        // VC(t) = s A^2 pi / (2 T D0) sin(2 pi t / T), largest at T/4 (A in m, T in s).
        const double vc = p.vc.scale * (A / 1000) * (A / 1000) * std::numbers::pi / (2 * (T / 1000) * p.vc.d0M);
        EXPECT_NEAR(c.vcMax, vc, 0.015 * vc);
        EXPECT_NEAR(c.vcMs, p.startMs + T / 4, 0.3);
        EXPECT_FALSE(c.peakInBadRun);
        EXPECT_FALSE(s.peakInBadRun);
        // The traces the plots draw hold the same numbers.
        ASSERT_EQ(c.compression.size(), 3000u);
        EXPECT_FLOAT_EQ(c.compression[static_cast<std::size_t>(c.peakSample)], static_cast<float>(c.peakMm));
    }
}

TEST(TestSummary, ConstantGivesZero)
{
    for (double level : {0.0, 57.3, -96.0}) {
        SummaryInput in = halfSine({level, -1.0, 0.0, 30.0, 10.0, {1.3, 0.229}});
        const TestSummary s = summarize(in);
        ASSERT_EQ(s.channels.size(), 1u);
        const ChannelSummary& c = s.channels[0];
        EXPECT_TRUE(c.relative);
        EXPECT_EQ(c.peakMm, 0.0);
        EXPECT_EQ(c.rateMax, 0.0);
        EXPECT_EQ(c.vcMax, 0.0);
    }
}

TEST(TestSummary, FivePointRateIsExactForACubic)
{
    // d = t^3 (t in ms, d in mm): V = 3 t^2 mm/ms, which the five-point difference gives exactly.
    std::vector<float> d;
    for (int i = 0; i < 9; ++i)
        d.push_back(static_cast<float>(std::pow(i * 0.5, 3)));
    const std::vector<double> v = fivePointRate(d, 0.5);
    ASSERT_EQ(v.size(), d.size());
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[7], 0.0);
    EXPECT_EQ(v[8], 0.0);
    for (int i = 2; i <= 6; ++i)
        EXPECT_NEAR(v[static_cast<std::size_t>(i)], 3 * std::pow(i * 0.5, 2), 1e-5) << i;
}

// Error markers on an LED over [fromMs, toMs) of the half-sine of 40 mm from 10 to 40 ms.
struct BadRunCase {
    double fromMs;
    double toMs;
    bool peakFlagged;    // the peak (25 ms) lies in the run
    bool touchesWindow;  // the run lies between -10 ms and the peak
};

TEST(TestSummary, BadRunsOverThePeakAreFlagged)
{
    const BadRunCase cases[] = {
        {22.0, 28.0, true, true},     // over the peak
        {12.0, 14.0, false, true},    // on the way in, before the peak
        {-30.0, -20.0, false, false}, // before the watched window
        {150.0, 160.0, false, false}, // long after the peak
    };
    for (const BadRunCase& k : cases) {
        SCOPED_TRACE(k.fromMs);
        SummaryInput in = halfSine({0.0, 1.0, 40.0, 30.0, 10.0, {1.0, 0.170}});
        std::vector<std::uint8_t> bad(3000, 0);
        for (int i = 0; i < 3000; ++i) {
            const double t = -50.0 + i * PeriodMs;
            if (t >= k.fromMs - 1e-9 && t < k.toMs - 1e-9) {
                bad[static_cast<std::size_t>(i)] = 1;
                in.channels[0].values[static_cast<std::size_t>(i)] = 7.0f;  // the error code the channel holds
            }
        }
        in.channels[0].bad = bad;
        in.leds.push_back({"Thorax 1 Middle", bad, 0});
        const TestSummary s = summarize(in);
        ASSERT_EQ(s.channels.size(), 1u);
        const ChannelSummary& c = s.channels[0];
        EXPECT_EQ(c.peakInBadRun, k.peakFlagged);
        EXPECT_EQ(s.peakInBadRun, k.peakFlagged);
        const double share = 100.0 * (k.toMs - k.fromMs) / 300.0;
        EXPECT_NEAR(c.badPercent, share, 0.05);
        ASSERT_EQ(s.leds.size(), 1u);
        EXPECT_NEAR(s.leds[0].badPercent, share, 0.05);
        EXPECT_NEAR(s.leds[0].longestRunMs, k.toMs - k.fromMs, 0.11);
        EXPECT_EQ(s.leds[0].touchesWindow, k.touchesWindow);
        // The error code is no deflection: the peak stays near the pulse's (bridged over the run).
        EXPECT_LT(c.peakMm, 40.5);
        EXPECT_GT(c.peakMm, k.peakFlagged ? 30.0 : 39.5);
    }
}

TEST(TestSummary, NoPreTriggerAverageGivesNoRelativeValues)
{
    struct Short {
        int samples;
        double firstMs;
    };
    // Fewer than 100 samples, or no 10 ms before the trigger.
    for (const Short k : {Short{99, -50.0}, Short{3000, -5.0}, Short{4, -50.0}, Short{1, -50.0}}) {
        SCOPED_TRACE(k.samples);
        const SummaryInput in = halfSine({102.0, -1.0, 50.0, 24.0, 5.0, {1.3, 0.229}}, k.samples, k.firstMs);
        const TestSummary s = summarize(in);
        ASSERT_TRUE(s.unavailable.empty());
        EXPECT_FALSE(s.preTriggerAverage);
        ASSERT_EQ(s.channels.size(), 1u);
        EXPECT_FALSE(s.channels[0].relative);
        EXPECT_FALSE(s.channels[0].hasVc);
        EXPECT_TRUE(std::isfinite(s.channels[0].rateMax));
    }
    // Values relative already need no average of their own.
    SummaryInput relative = halfSine({0.0, 1.0, 40.0, 30.0, 1.0, {1.0, 0.170}}, 500, -2.0);
    relative.alreadyRelative = true;
    const TestSummary s = summarize(relative);
    EXPECT_TRUE(s.preTriggerAverage);
    EXPECT_NEAR(s.channels[0].peakMm, 40.0, 0.2);
}

TEST(TestSummary, ChannelWithoutAGoodSampleSaysSo)
{
    SummaryInput in = halfSine({0.0, 1.0, 40.0, 30.0, 10.0, {1.0, 0.170}});
    in.channels[0].bad.assign(3000, 1);
    const TestSummary s = summarize(in);
    ASSERT_EQ(s.channels.size(), 1u);
    EXPECT_TRUE(s.channels[0].noGoodSample);
    EXPECT_FALSE(s.channels[0].relative);
    EXPECT_EQ(s.channels[0].badPercent, 100.0);

    SummaryInput empty;
    EXPECT_FALSE(summarize(empty).unavailable.empty());
}

}  // namespace
}  // namespace torvan
