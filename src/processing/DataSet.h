// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "processing/ChannelCode.h"
#include "processing/DeviceType.h"
#include "processing/InstrumentProfile.h"

namespace torvan {

// Capacities of the one data set. Fillers check against these and refuse, with a
// clear message, anything that would not fit.
namespace limits {
inline constexpr std::size_t RawWords = 30'000'120;      // words of rawWords
inline constexpr std::size_t SampleValues = 23'000'000;  // floats of samples (and of the export's copy)
inline constexpr std::size_t IsoCodeSlots = 100;
inline constexpr std::size_t IsoCodeLength = 16;         // characters of one channel code
inline constexpr std::size_t TraceValues = 600'020;      // one channel work buffer (Workspace traceA, traceB)
inline constexpr std::size_t FilterValues = 600'000;     // most values Butfilt takes
inline constexpr std::size_t ChannelOffsets = 100;
inline constexpr std::size_t TypeNameLength = 50;
inline constexpr std::size_t SerialNumberLength = 19;
inline constexpr std::size_t CalDateLength = 31;
inline constexpr std::size_t DirectionLabelLength = 31;
inline constexpr std::size_t TestCommentLength = 130;
inline constexpr std::size_t TestDateLength = 29;
inline constexpr std::size_t FilePathLength = 1023;
inline constexpr int MaxWordsPerRecord = 1023;           // words per downloaded record
inline constexpr int RawWordsPerSample = 120;            // raw WorldSID sample frame
}  // namespace limits

// Column numbers of the WorldSID derived channels.
namespace columns {
inline constexpr int FirstIrTraccUncorrected = 61;  // 61..66 ribs 1..6
inline constexpr int FirstIrTraccCorrected = 67;    // 67..72 ribs 1..6
inline constexpr int FirstLengthChange = 73;        // 73..90 LEDs 0..17
inline constexpr int WithIrTracc = 73;
inline constexpr int WithLengthChange = 91;
}  // namespace columns

// The data set in memory: what was recorded (its header), its samples and, after
// a raw download, its raw words. It is a value: a download or a read builds a
// new one and the caller commits it by move once it is complete, so a failure
// leaves the data set before untouched. It describes itself, whichever
// instrument the window is connected to (that one's description stays with the
// link, DeviceInfo), and carries no scratch memory (Workspace). Storage is sized
// once per data set (setShape) and never per sample.
struct DataSet {
    // ---- header
    DeviceType deviceType = Polar;
    int ledCount = 0;
    int coordsPerLed = 0;
    int ambientCount = 0;
    double samplePeriodMs = 0.1;
    std::string directionLabel;  // the mounting side it was recorded with
    std::string serialNumber;
    std::string calDate;
    int triggerMode = 0;
    std::string testComment;
    std::string testDate;
    float startTimeMs = 0.0f;
    int isRelative = 0;     // the values are relative to their pre-trigger average already
    char filterCode = '0';  // the filter letter of the values ('0' unfiltered)
    // Slot k holds the 16-character code of column k + 1.
    std::array<ChannelCode, limits::IsoCodeSlots> isoCodes;
    std::array<float, limits::ChannelOffsets> channelOffsets{};

    // ---- samples and raw words
    int columnCount = 0;
    int sampleCount = 0;
    std::vector<float> samples;
    std::vector<std::uint16_t> rawWords;

    // ---- where it came from
    int hasRawWords = 0;   // computed from raw words (a raw download or a raw data file)
    int rawFileSaved = 0;  // 0: the raw data file of a raw download is still owed
    std::string filePath;  // the file it was read from (" " after a download)

    // The profile of deviceType.
    const InstrumentProfile& profile() const { return profileOf(deviceType); }
    // Code slot `slot`; an empty code outside the table.
    const ChannelCode& codeAt(int slot) const;

    // Sets deviceType, its profile's geometry (ledCount, coordsPerLed,
    // ambientCount, samplePeriodMs) and its plain name.
    void applyTypeGeometry(DeviceType type);

    // Element i * columnCount + j of samples.
    float& at(int row, int column) { return samples[static_cast<std::size_t>(row) * columnCount + column]; }
    float at(int row, int column) const { return samples[static_cast<std::size_t>(row) * columnCount + column]; }

    // Sizes samples for rows x columns (sets sampleCount and columnCount). Returns
    // false, changing nothing, when the values would not fit the capacity.
    bool setShape(int rows, int columns);
    // Sizes rawWords for `count` words; false when over capacity.
    bool reserveRawWords(std::size_t count);

    // The type's name as the files give it, with the derived channels' suffixes.
    const std::string& typeName() const { return typeName_; }
    // Back to the type's plain name.
    void resetTypeName();
    // Appends a suffix (" w/IRT", " w/Length Change") to the name.
    void appendTypeNameSuffix(std::string_view suffix);

private:
    std::string typeName_ = std::string(typeDisplayName(Polar));
};

// Human-readable message for a data set over the record's capacity, naming the limit.
std::string capacityMessage(std::string_view what, std::size_t wanted, std::size_t limit);

// Cuts `text` to at most `maxLength` characters (the fixed text fields of the record).
std::string cutText(std::string_view text, std::size_t maxLength);

// In-band error markers. The basic test: the coordinates of one LED, each truncated
// toward zero, have equal absolute values below 10.
bool truncatedCoordsEqual(const float* coords, int coordsPerLed);
inline bool isErrorMarker(const float* coords, int coordsPerLed)
{
    // Nearly every row holds a position: a coordinate of 10 or more in size (or
    // not a number) settles it before any truncation.
    for (int c = 0; c < coordsPerLed; ++c)
        if (!(coords[c] < 10.0f && coords[c] > -10.0f))
            return false;
    return truncatedCoordsEqual(coords, coordsPerLed);
}
// The side conversion's test for 2-coordinate Polar values: X within
// -0.000001 .. 3.00001 and X equal to Y.
bool isPolarMarker(float x, float y);

}  // namespace torvan
