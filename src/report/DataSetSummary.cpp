// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/DataSetSummary.h"

#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <optional>

#include "common/Text.h"
#include "processing/BuildErrorCodeTable.h"
#include "processing/Butfilt.h"
#include "processing/DerivedColumns.h"
#include "processing/ThreadPool.h"

namespace torvan {

namespace {

// How a type's summary is taken.
struct SummaryProfile {
    bool irTracc;  // the IR-TRACC style rib deflections (WorldSID) rather than an LED coordinate
    int axis;      // the LED coordinate otherwise: 0 X, 1 Y
    // The side conversion negates that coordinate for a left-side installation,
    // turning the sign compression has.
    bool leftSideTurns;
    bool sideRibs;  // six ribs: shoulder, thorax 1-3, abdomen 1-2, one row each
    std::optional<ViscousConstants> viscous;
    const char* measure;
};

// Compression moves an LED toward the sensors on the spine: X falls for the
// frontal installations, Y for the lateral ones (as their plots show them); the
// IR-TRACC style deflections are positive in compression by construction.
SummaryProfile profileOf(DeviceType type)
{
    switch (type) {
    case Polar: return {false, 0, false, false, std::nullopt, "X of each LED, compression negative"};
    case Hybrid5th: return {false, 0, false, false, ViscousConstants{1.3, 0.187}, "X of each LED, compression negative"};
    case Hybrid50th:
        return {false, 0, false, false, ViscousConstants{1.3, 0.229}, "X of each LED, compression negative"};
    case Hybrid50th3D:
        return {false, 0, false, false, ViscousConstants{1.3, 0.229}, "X of each LED, compression negative"};
    case SidIIs:
        return {false, 1, true, true, ViscousConstants{1.0, 0.138},
                "Y of each rib's LED, compression negative (positive on the left side)"};
    case Ballistic: return {false, 1, false, false, std::nullopt, "Y of each LED, compression negative"};
    case WorldSid:
        return {true, 0, false, true, ViscousConstants{1.0, 0.170}, "X-corrected IR-TRACC style deflection of each rib"};
    case WorldSid5th:
        return {true, 0, false, true, ViscousConstants{1.0, 0.138},
                "X-corrected IR-TRACC style deflection of each rib (the shoulder's uncorrected)"};
    }
    return {false, 0, false, false, std::nullopt, ""};
}

// Samples from which the summary takes worker threads.
constexpr int LargeRecord = 20'000;

constexpr std::array<const char*, 6> RibNames = {"Shoulder", "Thorax 1", "Thorax 2", "Thorax 3", "Abdomen 1", "Abdomen 2"};
constexpr std::array<const char*, 3> RibPlaces = {"Rear", "Middle", "Front"};

BodyRegion ribRegion(int rib)
{
    return rib == 0 ? BodyRegion::Shoulder : rib <= 3 ? BodyRegion::Thorax : BodyRegion::Abdomen;
}

// The record's own type and identity fields describe the connected instrument
// while another data set is held; the data set's are kept beside them.
DataSetLayout dataSetLayout(const TestRecord& record)
{
    return record.dataSetHeld && !record.dataSetShown ? record.dataSet : record.layout();
}

// "RIBS 01 LE" of a column's channel code (main location and fine locations 1
// and 2), as the plot legends name channels; "LED n" when the code has none.
std::string ledName(const TestRecord& record, int xColumn, int led)
{
    const std::size_t slot = static_cast<std::size_t>(xColumn - 1);
    const std::string& code = slot < record.isoCodes.size() ? record.isoCodes[slot] : std::string();
    if (code.size() >= 10) {
        std::string name = code.substr(2, 4) + ' ' + code.substr(6, 2) + ' ' + code.substr(8, 2);
        if (name.find_first_not_of(' ') != std::string::npos)
            return name;
    }
    return "LED " + std::to_string(led + 1);
}

// The rows an IR-TRACC style column holds an error code in: the merged runs of
// its middle LED's table, and every marker row beyond them.
std::vector<std::uint8_t> derivedBadRows(const TestRecord& record, int xColumn, std::vector<std::uint8_t> bad)
{
    // Without a marker there is no run (the common case: no second pass).
    if (std::find(bad.begin(), bad.end(), 1) == bad.end())
        return bad;
    ErrorRunTable table;
    BuildErrorCodeTable(record, table, xColumn);
    for (const ErrorRun& run : table) {
        if (run.first < 0)
            break;
        const int last = run.last < 0 ? record.sampleCount - 1 : run.last;
        for (int i = run.first; i <= last && i < record.sampleCount; ++i)
            bad[static_cast<std::size_t>(i)] = 1;
    }
    return bad;
}

int filterClassFor(char filterCode)
{
    // Data filtered once to class 180 or below are not filtered again.
    const int cfc = filterClass(filterCode);
    return cfc > 0 && cfc <= 180 ? 0 : 180;
}

}  // namespace

SummaryInput summaryInput(const TestRecord& record, std::string& unavailable, std::string* measure, ThreadPool* pool)
{
    SummaryInput in;
    unavailable.clear();
    const DataSetLayout layout = dataSetLayout(record);
    const SummaryProfile profile = profileOf(layout.deviceType);
    if (measure)
        *measure = profile.measure;
    in.sampleCount = record.sampleCount;
    in.samplePeriodMs = layout.samplePeriodMs;
    in.startTimeMs = record.startTimeMs;
    in.alreadyRelative = record.isRelative == 1;
    in.filterClass = filterClassFor(record.filterCode);

    if (record.sampleCount <= 0) {
        unavailable = "no data set in memory";
        return in;
    }
    const int coords = layout.coordsPerLed;
    const int ledColumns = 1 + layout.ledCount * coords;
    if (layout.ledCount <= 0 || coords < 2 || record.columnCount < ledColumns) {
        unavailable = "the data set has " + std::to_string(record.columnCount) + " channels; a " +
                      record.typeNames[layout.deviceType] + " record has at least " + std::to_string(ledColumns);
        return in;
    }
    if (profile.irTracc && (layout.ledCount != 18 || coords != 3 || record.columnCount < columns::WithIrTracc)) {
        unavailable = "the data set has no IR-TRACC style deflections (a WorldSID record without \"w/IRT\")";
        return in;
    }

    const bool left = contains(layout.directionLabel, "Left");
    const double sign = profile.irTracc ? 1.0 : (profile.leftSideTurns && left ? 1.0 : -1.0);
    const std::size_t n = static_cast<std::size_t>(record.sampleCount);
    for (int k = 0; k < layout.ledCount; ++k) {
        LedQualityInput led;
        led.bad.resize(n);
        led.channel = profile.irTracc ? k / 3 : k;
        led.name = profile.irTracc ? std::string(RibNames[static_cast<std::size_t>(k / 3)]) + ' ' +
                                         RibPlaces[static_cast<std::size_t>(k % 3)]
                   : profile.sideRibs && k < 6 ? std::string(RibNames[static_cast<std::size_t>(k)])
                                               : ledName(record, 1 + k * coords, k);
        in.leds.push_back(std::move(led));
    }
    const int rows = profile.irTracc ? 6 : layout.ledCount;
    std::vector<int> sources;  // the column each channel is taken from
    for (int r = 0; r < rows; ++r) {
        SummaryChannelInput ch;
        const bool rib = profile.sideRibs && r < 6;
        ch.region = rib ? ribRegion(r) : BodyRegion::Thorax;
        ch.name = rib ? RibNames[static_cast<std::size_t>(r)] : in.leds[static_cast<std::size_t>(r)].name;
        ch.compressionSign = sign;
        if (ch.region != BodyRegion::Shoulder)
            ch.viscous = profile.viscous;
        ch.values.resize(n);
        // The 5th's corrected shoulder column stays 0: its uncorrected one stands in.
        const bool uncorrected = layout.deviceType == WorldSid5th && r == 0;
        sources.push_back(profile.irTracc ? (uncorrected ? columns::FirstIrTraccUncorrected : columns::FirstIrTraccCorrected) + r
                                          : 1 + r * coords + profile.axis);
        in.channels.push_back(std::move(ch));
    }

    // One pass over the rows of the record for every LED and channel.
    forRanges(pool, record.sampleCount, [&](int from, int to) {
        for (std::size_t i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(to); ++i) {
            const float* row = record.samples.data() + i * static_cast<std::size_t>(record.columnCount);
            for (int k = 0; k < layout.ledCount; ++k)
                in.leds[static_cast<std::size_t>(k)].bad[i] = isErrorMarker(row + 1 + k * coords, coords) ? 1 : 0;
            for (std::size_t r = 0; r < sources.size(); ++r)
                in.channels[r].values[i] = row[sources[r]];
        }
    });
    for (int r = 0; r < rows; ++r) {
        SummaryChannelInput& ch = in.channels[static_cast<std::size_t>(r)];
        // A rib is watched by its middle LED, 3r + 1, whose runs the derived column carries.
        ch.bad = profile.irTracc ? derivedBadRows(record, 1 + (3 * r + 1) * coords, in.leds[static_cast<std::size_t>(3 * r + 1)].bad)
                                 : in.leds[static_cast<std::size_t>(r)].bad;
    }
    return in;
}

DataSetSummary summarizeDataSet(const TestRecord& record, const Config& config)
{
    DataSetSummary out;
    const DataSetLayout layout = dataSetLayout(record);
    const std::string plainName = TestRecord::defaultTypeNames()[layout.deviceType];
    out.identity.typeName = record.typeNames[layout.deviceType];
    out.identity.serialNumber = layout.serialNumber;
    out.identity.calDate = layout.calDate;
    out.identity.testComment = record.testComment;
    out.identity.testDate = record.testDate;
    out.identity.directionLabel = layout.directionLabel;
    out.identity.filterCode = record.filterCode;
    const bool fromFile = record.filePath.find_first_not_of(' ') != std::string::npos;
    out.identity.source = fromFile ? record.filePath : "downloaded from the instrument";

    // A large record is worth a few workers, so the summary never holds up the download.
    std::unique_ptr<ThreadPool> workers;
    if (record.sampleCount >= LargeRecord)
        workers = std::make_unique<ThreadPool>(std::min(std::max(1u, std::thread::hardware_concurrency()), 8u));
    std::string unavailable;
    const SummaryInput in = summaryInput(record, unavailable, &out.measure, workers.get());
    if (!unavailable.empty()) {
        out.summary.unavailable = unavailable;
        return out;
    }
    out.summary = summarize(in, workers.get());
    out.limits = summaryLimitsFor(config, plainName);
    for (const ChannelSummary& c : out.summary.channels) {
        const LimitBand& band = c.region == BodyRegion::Shoulder ? out.limits.shoulder
                                : c.region == BodyRegion::Thorax ? out.limits.thorax
                                                                 : out.limits.abdomen;
        RowRatings r;
        if (c.relative)
            r.peak = rateValue(c.peakMm, band);
        if (c.hasVc)
            r.vc = rateValue(c.vcMax, out.limits.vc);
        out.ratings.push_back(r);
    }
    return out;
}

}  // namespace torvan
