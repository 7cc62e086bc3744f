// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test summary a lab decides on at the rig: per rib (or LED channel) the
// peak compression relative to the pre-trigger average after the class 180
// filter, the viscous criterion VC(t), the peak deflection rate, and the data
// quality of every LED. It works on plain columns of floats, so it does not care
// how the data set in memory is held; the caller picks the channels.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvan {

enum class BodyRegion { Shoulder, Thorax, Abdomen };

// VC = scale * V * D / d0, D in m and V in m/s: the constants of one dummy.
struct ViscousConstants {
    double scale = 1.0;
    double d0M = 0.170;
};

// One rib or LED channel: its deflection as stored, in mm.
struct SummaryChannelInput {
    std::string name;
    BodyRegion region = BodyRegion::Thorax;
    std::vector<float> values;      // one per sample
    std::vector<std::uint8_t> bad;  // 1 where the sample carries an error marker; empty: none
    // +1 when compression raises the channel's values, -1 when it lowers them.
    double compressionSign = 1.0;
    std::optional<ViscousConstants> viscous;  // none: no VC for this channel
};

// One LED: where its samples carry an error marker.
struct LedQualityInput {
    std::string name;
    std::vector<std::uint8_t> bad;
    int channel = -1;  // the channel whose peak ends the LED's watched window; -1 none
};

struct SummaryInput {
    int sampleCount = 0;
    double samplePeriodMs = 0.1;
    double startTimeMs = 0.0;
    // The values are relative to their pre-trigger average already (a file exported so).
    bool alreadyRelative = false;
    // Class of the filter applied before the peaks are sought; 0 when the values
    // were filtered to class 180 or below already and are not filtered twice.
    int filterClass = 180;
    std::vector<SummaryChannelInput> channels;
    std::vector<LedQualityInput> leds;
};

struct ChannelSummary {
    std::string name;
    BodyRegion region = BodyRegion::Thorax;
    bool relative = false;  // peak and VC were computed (relative values exist)
    bool noGoodSample = false;
    double peakMm = 0.0;    // largest compression, positive
    double peakMs = 0.0;
    int peakSample = -1;
    bool hasVc = false;
    double vcMax = 0.0;  // m/s
    double vcMs = 0.0;
    double rateMax = 0.0;  // largest |V|, m/s
    double badPercent = 0.0;
    bool peakInBadRun = false;
    // Per sample: the filtered compression in mm (relative when `relative`), and
    // VC(t) in m/s when `hasVc`.
    std::vector<float> compression;
    std::vector<float> vc;
};

struct LedQuality {
    std::string name;
    int channel = -1;
    double badPercent = 0.0;
    double longestRunMs = 0.0;
    // A bad sample lies between -10 ms and the peak of the LED's channel (the end
    // of the record when that channel has no peak).
    bool touchesWindow = false;
};

struct TestSummary {
    int sampleCount = 0;
    double samplePeriodMs = 0.1;
    double startTimeMs = 0.0;
    // Relative values exist: the data set was relative already, or it has the 100
    // samples from -10 ms on that the pre-trigger average takes.
    bool preTriggerAverage = false;
    int filterClass = 180;
    std::vector<ChannelSummary> channels;
    std::vector<LedQuality> leds;
    bool peakInBadRun = false;  // some channel's peak lies in a run of bad samples
    std::string unavailable;    // why there is no summary at all; empty when there is one
};

// Start of the window in which bad samples matter: 10 ms before the trigger.
inline constexpr double WatchedFromMs = -10.0;

class ThreadPool;

// With a pool the channels and LEDs are worked on its threads (the same numbers).
TestSummary summarize(const SummaryInput& input, ThreadPool* pool = nullptr);

// V(t) of `d` (mm, `periodMs` apart) by the five-point difference
// [8 (d[i+1] - d[i-1]) - (d[i+2] - d[i-2])] / (12 periodMs), in m/s; the first
// and last two values are 0.
std::vector<double> fivePointRate(const std::vector<float>& d, double periodMs);

}  // namespace torvan
