// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared helpers of the conversion tests: temporary folders, synthetic raw
// recordings from the simulator's forward model, and a record set up as a raw
// WorldSID download.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "processing/DataSet.h"
#include "sim/cal/CalibrationGenerator.h"
#include "sim/cal/ForwardModel.h"
#include "support/TestFolder.h"

namespace torvan::testing {

class TempDir {
public:
    TempDir() : path_(freshTestFolder("torvan-conv-")) {}
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string str() const { return path_.string(); }
    std::filesystem::path path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline constexpr const char* TestSerial = "123";
inline constexpr const char* TestCalDate = "01-15-2026";

// A record as a raw download leaves it: type, names, times, words.
inline void prepareRawRecord(DataSet& record, DeviceType family, int samples, float startTimeMs,
                             const std::string& directionLabel)
{
    record.applyTypeGeometry(family);
    record.serialNumber = TestSerial;
    record.calDate = TestCalDate;
    record.directionLabel = directionLabel;
    record.startTimeMs = startTimeMs;
    record.sampleCount = samples;
    record.columnCount = 60;
    record.rawWords.assign(static_cast<std::size_t>(samples) * limits::RawWordsPerSample, 0);
}

inline sim::AmbientCounts testAmbient(int i)
{
    const std::uint16_t wobble = static_cast<std::uint16_t>(i % 7);
    return {static_cast<std::uint16_t>(1000 + wobble), 1100, 1200, 900, static_cast<std::uint16_t>(800 + wobble), 700};
}

// Fills the record's words with a crash pulse; positions[i] receives the LEDs of sample i.
inline void fillCrashPulse(DataSet& record, const sim::ForwardModel& model, std::vector<sim::CalLeds>* positions,
                           int noiseCounts = 0)
{
    if (positions)
        positions->resize(static_cast<std::size_t>(record.sampleCount));
    for (int i = 0; i < record.sampleCount; ++i) {
        const double t = record.startTimeMs + i * record.samplePeriodMs;
        const sim::CalLeds leds = sim::ForwardModel::crashPulse(model.family(), t);
        model.frame(leds, testAmbient(i),
                    record.rawWords.data() + static_cast<std::size_t>(i) * limits::RawWordsPerSample, noiseCounts,
                    static_cast<std::uint32_t>(i));
        if (positions)
            (*positions)[static_cast<std::size_t>(i)] = leds;
    }
}

// Column of LED k's X in a converted row (time in column 0).
inline int ledColumn(int led) { return 1 + 3 * led; }

}  // namespace torvan::testing
