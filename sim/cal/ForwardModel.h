// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Forward model of a WorldSID sensor head: LED positions and ambient light in,
// the 120 raw words of one sample frame out, consistent with the calibration
// curves of CalibrationGenerator.h and with the sensor geometry constants K1..K4
// of the triangulation. Positions -> words -> program conversion gives the
// positions back within 0.1 mm wherever the calibrated volume covers them.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "processing/DataSet.h"
#include "sim/RawFrameSource.h"

namespace torvan::sim {

// One LED in the instrument's frame (mm). failedSensors: bit 1 top, 2 bottom,
// 4 middle sensor sees no signal (the conversion reports the sum as error code).
struct CalLed {
    double x = 0, y = 0, z = 0;
    int failedSensors = 0;
};
using CalLeds = std::array<CalLed, 18>;

class ForwardModel {
public:
    // Builds the curves of generateCalibration(family, variant).
    explicit ForwardModel(DeviceType family, int variant = 0);
    // Uses the given curves (for example those of a file on disk).
    ForwardModel(DeviceType family, std::vector<float> calValues);
    ~ForwardModel();
    ForwardModel(const ForwardModel&) = delete;
    ForwardModel& operator=(const ForwardModel&) = delete;

    DeviceType family() const;
    const std::vector<float>& calValues() const;

    // Writes the 120 words of one sample. ambient: red top, red bottom, red middle,
    // blue top, blue bottom, blue middle (each limited to 3000 counts); the ambient
    // pair of a sensor carries (level - 150, level), so the program reads back
    // `level` as that sensor's ambient. Returns a bit mask of the LEDs (bit k = LED
    // k) whose position lies outside the calibrated volume, which the program
    // reports as error code 9; failed sensors are not counted there. noiseCounts > 0
    // adds a deterministic jitter of up to that many counts (seeded by noiseSeed)
    // to every signal word, as a real sensor head would show.
    std::uint32_t frame(const CalLeds& leds, const AmbientCounts& ambient, std::uint16_t* words120,
                        int noiseCounts = 0, std::uint32_t noiseSeed = 0) const;

    // Ratio the sensor of `block` sees for an LED at the position; false when the
    // position is outside what that block's curves cover.
    bool sensorRatio(int block, double x, double y, double z, double& ratio) const;

    // Rest position of LED k (0..17) of the family: rear/middle/front along X,
    // its rib across Z, about 95 mm (WorldSid) or 85 mm (WorldSid5th) out along Y.
    static CalLed restPosition(DeviceType family, int led);
    // A synthetic crash pulse: every LED pushed in along -Y by up to peakMm (with a
    // little X and Z motion, different for each LED) as a half-sine from startMs
    // for durationMs; at rest before and after.
    static CalLeds crashPulse(DeviceType family, double timeMs, double peakMm = 40.0, double startMs = 5.0,
                              double durationMs = 60.0);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The positions a frame source is given, as the model takes them: an LED not
// seen has all three sensors failed (error code 7).
CalLeds calLeds(const std::array<LedPoint, 18>& leds);

// A frame source for the simulator's raw downloads (LedPoint::seen = false gives
// an LED whose three sensors see nothing, error code 7).
std::unique_ptr<RawFrameSource> makeCalibratedFrameSource(DeviceType family, int variant = 0);

}  // namespace torvan::sim
