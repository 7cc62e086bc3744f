// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The largest raw recording: 250,000 WorldSID samples (25 s at 10 kHz), a crash
// pulse every 500 ms, sensor noise of a few counts, made with the simulator's
// forward model; with the calibration it was made with.

#include <cstdint>
#include <cstring>
#include <vector>

#include "processing/Calibration.h"
#include "processing/DataSet.h"
#include "processing/Triangulation.h"
#include "sim/cal/ForwardModel.h"

struct RawCrashRecording {
    static constexpr int Samples = 250'000;
    static constexpr int PulsePeriod = 5000;  // samples
    static constexpr int PulseLength = 600;

    torvan::Calibration cal;
    torvan::DataSet record;

    // Each pulse starts `pulseStart` samples into its period.
    explicit RawCrashRecording(int pulseStart)
    {
        using namespace torvan;
        const sim::ForwardModel model(WorldSid, 0);
        cal.build(WorldSid, model.calValues());
        // The distinct frames: at rest, and each sample of one pulse.
        std::vector<std::uint16_t> frames(static_cast<std::size_t>(PulseLength + 1) * 120);
        const sim::AmbientCounts ambient{1000, 1100, 1200, 900, 800, 700};
        model.frame(sim::ForwardModel::crashPulse(WorldSid, 0.0), ambient, frames.data());
        for (int q = 0; q < PulseLength; ++q)
            model.frame(sim::ForwardModel::crashPulse(WorldSid, 5.0 + q * 0.1), ambient,
                        frames.data() + static_cast<std::size_t>(q + 1) * 120);

        record.applyTypeGeometry(WorldSid);
        record.sampleCount = Samples;
        record.startTimeMs = -50.0f;
        record.rawWords.resize(static_cast<std::size_t>(Samples) * 120);
        std::uint32_t noise = 12345;
        for (int i = 0; i < Samples; ++i) {
            const int q = i % PulsePeriod - pulseStart;
            const int f = (q >= 0 && q < PulseLength) ? q + 1 : 0;
            std::uint16_t* w = record.rawWords.data() + static_cast<std::size_t>(i) * 120;
            std::memcpy(w, frames.data() + static_cast<std::size_t>(f) * 120, 120 * sizeof(std::uint16_t));
            for (int u = 0; u < LedPairs; ++u)
                for (int s = 0; s < 6; ++s)
                    for (int b = 0; b < 2; ++b) {
                        noise = noise * 1664525u + 1013904223u;
                        w[rawSensorPair[u][s] + b] = static_cast<std::uint16_t>(w[rawSensorPair[u][s] + b] +
                                                                                static_cast<int>((noise >> 16) % 7) - 3);
                    }
        }
    }
};
