// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Seam between the synthetic recording and the raw sensor words a WorldSID unit
// would send: the recording says where each LED is, a frame source turns that
// into the 120-word raw frame. The calibrated forward model plugs in here.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace torvan::sim {

// One LED in the instrument's frame (mm); seen = false when no sensor sees it.
struct LedPoint {
    double x = 0, y = 0, z = 0;
    bool seen = true;
};

// Ambient counts of the six sensors, in the order red top, red bottom, red
// middle, blue top, blue bottom, blue middle.
using AmbientCounts = std::array<std::uint16_t, 6>;

class RawFrameSource {
public:
    virtual ~RawFrameSource() = default;
    // leds: the 18 LEDs in LED order (red set 0..8, blue set 9..17).
    virtual void frame(const std::array<LedPoint, 18>& leds, const AmbientCounts& ambient,
                       std::uint16_t* words120) const = 0;
    virtual std::string name() const = 0;
};

// Word pair of each sensor of each LED, and of the ambient readings (raw frame layout).
struct RawFrameLayout {
    // [u][0..5]: red top, red bottom, red middle, blue top, blue bottom, blue middle.
    static constexpr int ledPair[9][6] = {
        {0, 72, 96, 50, 26, 110},  {4, 76, 100, 54, 30, 114}, {8, 80, 104, 58, 34, 118},
        {12, 60, 84, 62, 14, 86},  {16, 64, 88, 66, 18, 90},  {20, 68, 92, 70, 22, 94},
        {24, 48, 108, 74, 2, 98},  {28, 52, 112, 78, 6, 102}, {32, 56, 116, 82, 10, 106},
    };
    // red top, red bottom, red middle, blue top, blue bottom, blue middle.
    static constexpr int ambientPair[6] = {42, 36, 40, 44, 46, 38};
};

// Uncalibrated stand-in: plausible, well-formed words (every sensor sees its
// LED with a ratio that moves with the position) that no calibration file inverts.
std::unique_ptr<RawFrameSource> makePatternFrameSource();

}  // namespace torvan::sim
