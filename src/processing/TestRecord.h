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
inline constexpr std::size_t SampleValues = 23'000'000;  // floats of samples / exportSamples / workSamples
inline constexpr std::size_t IsoCodeSlots = 100;
inline constexpr std::size_t IsoCodeLength = 16;         // characters of one channel code
inline constexpr std::size_t TraceValues = 600'020;      // one channel work buffer (traceA, traceB)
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

// What a data set was recorded with, kept beside it: the window lays the record's
// own type and identity fields out for the instrument it is connected to, which
// need not be the one the data set came from.
struct DataSetLayout {
    DeviceType deviceType = Polar;
    int ledCount = 0;
    int coordsPerLed = 0;
    int ambientCount = 0;
    double samplePeriodMs = 0.1;
    std::string directionLabel;
    std::string serialNumber;
    std::string calDate;
    int triggerMode = 0;
};

// The one in-memory data set. Storage is sized once per data set (setShape) and
// never per sample; a filler builds a new record aside and swaps it in whole
// only when it succeeded, so a failure leaves the previous data set untouched.
struct TestRecord {
    DeviceType deviceType = Polar;
    int ledCount = 0;
    int coordsPerLed = 0;
    int ambientCount = 0;
    int columnCount = 0;
    int sampleCount = 0;
    double samplePeriodMs = 0.1;
    float startTimeMs = 0.0f;

    std::vector<std::uint16_t> rawWords;
    std::vector<float> samples;
    std::vector<float> exportSamples;
    std::vector<float> workSamples;
    std::vector<float> traceA;
    std::vector<float> traceB;

    std::array<float, limits::ChannelOffsets> channelOffsets{};
    // Slot k holds the 16-character code of column k + 1.
    std::array<ChannelCode, limits::IsoCodeSlots> isoCodes;
    // Display names indexed by DeviceType; entries 8 and 9 are "undefined".
    std::array<std::string, 10> typeNames = defaultTypeNames();

    std::string serialNumber;
    std::string calDate;
    std::string directionLabel;
    std::string testComment;
    std::string testDate;
    int triggerMode = 0;
    int isRelative = 0;
    char filterCode = '0';
    int hasRawWords = 0;
    int rawFileSaved = 0;
    std::string filePath;

    // The data set's own layout, taken when it was swapped in (dataSetHeld).
    DataSetLayout dataSet;
    bool dataSetHeld = false;
    bool dataSetShown = false;  // a DataSetScope has the fields describing the data set

    static std::array<std::string, 10> defaultTypeNames();

    // The profile of deviceType.
    const InstrumentProfile& profile() const { return profileOf(deviceType); }
    // Code slot `slot`; an empty code outside the table.
    const ChannelCode& codeAt(int slot) const;

    // The type and identity fields as they are now.
    DataSetLayout layout() const;
    void setLayout(const DataSetLayout& l);
    // Keeps the fields as they are now as the layout of the data set just swapped in.
    void holdDataSetLayout();

    // Sets deviceType and its profile's geometry (ledCount, coordsPerLed, ambientCount, samplePeriodMs).
    void applyTypeGeometry(DeviceType type);

    // Element i * columnCount + j of samples.
    float& at(int row, int column) { return samples[static_cast<std::size_t>(row) * columnCount + column]; }
    float at(int row, int column) const { return samples[static_cast<std::size_t>(row) * columnCount + column]; }

    // Sizes samples for rows x columns (sets sampleCount and columnCount). Returns
    // false, changing nothing, when the values would not fit the capacity.
    bool setShape(int rows, int columns);
    // Sizes rawWords for `count` words; false when over capacity.
    bool reserveRawWords(std::size_t count);
    // Makes exportSamples / workSamples as large as samples.
    void sizeExportSamples();
    void sizeWorkSamples(std::size_t values);
    // Sizes traceA and traceB for one channel of n values (n <= limits::TraceValues).
    bool sizeTraces(std::size_t n);

    // The typeNames entry of deviceType, with any suffixes it carries.
    const std::string& typeName() const;
    // Resets the entry of a type with derived channels to its plain name.
    void resetTypeName();
    // Appends a suffix (" w/IRT", " w/Length Change") to the entry of deviceType.
    void appendTypeNameSuffix(std::string_view suffix);
};

// For the time it lives, the record's type and identity fields describe the data
// set in memory instead of the instrument the window is laid out for; whatever is
// changed meanwhile stays with the data set, and the instrument's fields come back
// at the end. Plotting and exporting run under one. Does nothing when no data set
// was swapped in, or inside another.
class DataSetScope {
public:
    explicit DataSetScope(TestRecord& record);
    ~DataSetScope();
    DataSetScope(const DataSetScope&) = delete;
    DataSetScope& operator=(const DataSetScope&) = delete;

private:
    TestRecord& record_;
    DataSetLayout instrument_;
    bool active_ = false;
};

// Human-readable message for a data set over the record's capacity, naming the limit.
std::string capacityMessage(std::string_view what, std::size_t wanted, std::size_t limit);

// Cuts `text` to at most `maxLength` characters (the fixed text fields of the record).
std::string cutText(std::string_view text, std::size_t maxLength);

// In-band error markers. The basic test: the coordinates of one LED, each truncated
// toward zero, have equal absolute values below 10.
bool isErrorMarker(const float* coords, int coordsPerLed);
// The side conversion's test for 2-coordinate Polar values: X within
// -0.000001 .. 3.00001 and X equal to Y.
bool isPolarMarker(float x, float y);

}  // namespace torvan
