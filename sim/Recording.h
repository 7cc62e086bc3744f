// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the simulated instrument is (from its type text) and what it recorded:
// a synthetic crash pulse evaluated at any sample time, as converted words or
// as raw sensor frames.

#include "RawFrameSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace torvan::sim {

enum class Kind { Polar, Hybrid5th, Hybrid50th, SidIIs, Ballistic, WorldSid, Hybrid50th3D, WorldSid5th };

struct Layout {
    Kind kind = Kind::WorldSid;
    bool adjustable = false;  // "50th ADJ": LED assignment kept in the instrument
    int ledCount = 18;
    int coordsPerLed = 3;
    int ambientCount = 6;
    int samplesPerMs = 10;
    int maxPostMs = 25000;  // arm refuses post-trigger times from this value on
    bool worldSid() const { return kind == Kind::WorldSid || kind == Kind::WorldSid5th; }
    int convertedWords() const { return ledCount * coordsPerLed + ambientCount; }
    int rawWords() const;
};

// Same substring rules the operator program applies to the identity reply.
Layout layoutForType(const std::string& typeText);

struct PulseShape {
    double peakDeflectionMm = 40.0;
    double pulseStartMs = 5.0;
    double pulseDurationMs = 60.0;
    int dropoutLed = -1;
    double dropoutFromMs = 0.0, dropoutToMs = 0.0;
};

class Recording {
public:
    Recording(const Layout& layout, const PulseShape& shape, std::shared_ptr<const RawFrameSource> raw);

    // Position of LED k at t ms after the trigger (instrument frame, mm).
    LedPoint led(int k, double tMs) const;
    // Ambient counts of sensor j (0 .. ambientCount - 1) at t.
    std::uint16_t ambient(int j, double tMs) const;

    // One converted record: hundredths of mm as signed words, ambient as counts / 2.
    void convertedRecord(double tMs, std::uint16_t* out) const;
    // One raw record (120 words for the WorldSID types).
    void rawRecord(double tMs, std::uint16_t* out) const;

    const Layout& layout() const { return layout_; }

private:
    Layout layout_;
    PulseShape shape_;
    std::shared_ptr<const RawFrameSource> raw_;
    std::vector<LedPoint> rest_;
    std::vector<double> gain_;   // share of the peak deflection each LED takes
    std::vector<double> delay_;  // ms each LED lags the first one
    int deflectAxis_ = 1;        // coordinate pushed in by the impact
    bool atRest(double tMs) const;
    long long ambientPhase(double tMs) const;
    // Raw frames of the resting chest, one per ambient phase: the calibrated model
    // is slow, and most of a long recording is the chest at rest.
    mutable std::vector<std::vector<std::uint16_t>> restFrames_;
};

// Live positions and LED A/D readings use the rest layout too.
std::vector<LedPoint> restPositions(const Layout& layout);

}  // namespace torvan::sim
