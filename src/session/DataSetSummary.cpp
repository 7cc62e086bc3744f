// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/DataSetSummary.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "common/Text.h"
#include "processing/BuildErrorCodeTable.h"
#include "processing/ChannelCode.h"
#include "processing/FilterClass.h"
#include "processing/InstrumentProfile.h"
#include "processing/DerivedColumns.h"
#include "processing/ThreadPool.h"

namespace torvan::session {

namespace {

// Samples from which the summary takes worker threads.
constexpr int LargeRecord = 20'000;

// The order is shared with ribRegion and with the channel order in summaryInput, so an entry
// cannot move on its own.
constexpr std::array<const char*, 6> RibNames = {"Shoulder", "Thorax 1", "Thorax 2", "Thorax 3", "Abdomen 1", "Abdomen 2"};
constexpr std::array<const char*, 3> RibPlaces = {"Rear", "Middle", "Front"};

// Index 0 is the shoulder, 1 .. 3 the thorax and anything above the abdomen, so rib 4, "Abdomen
// 1", is rated against the abdomen band.
BodyRegion ribRegion(int rib)
{
    return rib == 0 ? BodyRegion::Shoulder : rib <= 3 ? BodyRegion::Thorax : BodyRegion::Abdomen;
}

// "RIBS 01 LE" of a column's channel code (main location and fine locations 1
// and 2), as the plot legends name channels; "LED n" when the code has none.
std::string ledName(const DataSet& data, int xColumn, int led)
{
    // Channel codes are counted from the first LED column, one behind the row's columns: the X of
    // LED 0 is column 1 and has code 0.
    const ChannelCode& code = data.codeAt(xColumn - 1);
    std::string name = std::string(code.mainLocation()) + ' ' + std::string(code.fineLocation1()) + ' ' +
                       std::string(code.fineLocation2());
    // The joined name holds its two separating blanks even when all parts are empty, hence the
    // search for something other than a blank.
    if (name.find_first_not_of(' ') != std::string::npos && !code.fineLocation2().empty())
        return name;
    return "LED " + std::to_string(led + 1);
}

// The rows an IR-TRACC style column holds an error code in: the merged runs of
// its middle LED's table, and every marker row beyond them.
std::vector<std::uint8_t> derivedBadRows(const DataSet& record, int xColumn, std::vector<std::uint8_t> bad)
{
    // Without a marker there is no run (the common case: no second pass).
    if (std::find(bad.begin(), bad.end(), 1) == bad.end())
        return bad;
    // Runs can cover rows between markers that carry no marker themselves, so they are added to
    // the flags already set rather than replacing them.
    ErrorRunTable table;
    BuildErrorCodeTable(record, table, xColumn);
    // A negative first ends the table. A negative last means the run is still open at the end of
    // the record, so it is taken to the final sample.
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
    // Class 60 or 180 gives 0, no further filtering; class 600, or no class at all, gives 180.
    return cfc > 0 && cfc <= 180 ? 0 : 180;
}

}  // namespace

SummaryInput summaryInput(const DataSet& record, std::string& unavailable, std::string* measure, ThreadPool* pool)
{
    SummaryInput in;
    unavailable.clear();
    const InstrumentProfile& profile = record.profile();
    const SummaryTraits& traits = profile.summary;
    const bool irTracc = profile.derivedChannels;
    // Compression lowers the coordinate in the instrument's frame; the side
    // conversion negates X on the right, Y on the left, which turns it.
    const bool left = contains(record.directionLabel, "Left"), right = contains(record.directionLabel, "Right");
    // The label matters only where the conversion mirrors an axis, and then only if the mirrored
    // axis is the one summarised: Y on the left or X on the right.
    const bool turned = profile.sideConversion == SideConversion::MirrorAxis &&
                        ((traits.deflectionAxis == 1 && left) || (traits.deflectionAxis == 0 && right));
    // For a Y deflection under that conversion, a left record gets 1 and a right one -1. The
    // IR-TRACC style columns take 1 on either side.
    const double sign = irTracc || turned ? 1.0 : -1.0;
    if (measure)
        *measure = irTracc ? std::string("X-corrected IR-TRACC style deflection of each rib") +
                                 (profile.shoulderCorrected ? "" : " (the shoulder's uncorrected)")
                           : std::string(traits.deflectionAxis == 0 ? "X" : "Y") + " of each LED, compression " +
                                 (sign > 0 ? "positive" : "negative");
    in.sampleCount = record.sampleCount;
    in.samplePeriodMs = record.samplePeriodMs;
    in.startTimeMs = record.startTimeMs;
    in.alreadyRelative = record.isRelative == 1;
    in.filterClass = filterClassFor(record.filterCode);

    // The checks run before any sample is read. Each returns with the channel list still empty and
    // the reason set.
    if (record.sampleCount <= 0) {
        unavailable = "no data set in memory";
        return in;
    }
    const int coords = record.coordsPerLed;
    // The LED coordinates start at column 1, so 18 LEDs of three coordinates need 1 + 54 = 55
    // columns. Together with the check below this keeps the row reads further down inside the row.
    const int ledColumns = 1 + record.ledCount * coords;
    if (record.ledCount <= 0 || coords < 2 || record.columnCount < ledColumns) {
        unavailable = "the data set has " + std::to_string(record.columnCount) + " channels; a " +
                      record.typeName() + " record has at least " + std::to_string(ledColumns);
        return in;
    }
    // The rib arithmetic below takes three LEDs per rib and six ribs, and reads derived columns
    // that lie beyond the LED ones; a record of another shape would be read at the wrong places.
    if (irTracc && (record.ledCount != 18 || coords != 3 || record.columnCount < columns::WithIrTracc)) {
        unavailable = "the data set has no IR-TRACC style deflections (a WorldSID record without \"w/IRT\")";
        return in;
    }

    const std::size_t n = static_cast<std::size_t>(record.sampleCount);
    for (int k = 0; k < record.ledCount; ++k) {
        LedQualityInput led;
        // Sized here, before the pass over the rows, because worker threads then write by index
        // and must not make a vector grow.
        led.bad.resize(n);
        // Three LEDs share a rib's channel: LED 7 belongs to channel 7 / 3 = 2, and 7 % 3 = 1
        // names it "Thorax 2 Middle". Otherwise LED and channel numbers are the same.
        led.channel = irTracc ? k / 3 : k;
        led.name = irTracc ? std::string(RibNames[static_cast<std::size_t>(k / 3)]) + ' ' +
                                         RibPlaces[static_cast<std::size_t>(k % 3)]
                   : traits.sideRibs && k < 6 ? std::string(RibNames[static_cast<std::size_t>(k)])
                                               : ledName(record, 1 + k * coords, k);
        in.leds.push_back(std::move(led));
    }
    const int rows = irTracc ? 6 : record.ledCount;
    std::vector<int> sources;  // the column each channel is taken from
    for (int r = 0; r < rows; ++r) {
        SummaryChannelInput ch;
        const bool rib = traits.sideRibs && r < 6;
        // Channels that are not side ribs count as thorax, which decides both their limit band and
        // whether they can have a VC.
        ch.region = rib ? ribRegion(r) : BodyRegion::Thorax;
        ch.name = rib ? RibNames[static_cast<std::size_t>(r)] : in.leds[static_cast<std::size_t>(r)].name;
        ch.compressionSign = sign;
        // The shoulder gets no constants, and neither does a type whose scale is 0; the channel is
        // then left without a viscous criterion.
        if (ch.region != BodyRegion::Shoulder && traits.vcScale > 0.0)
            ch.viscous = ViscousConstants{traits.vcScale, traits.vcD0M};
        ch.values.resize(n);
        // A corrected shoulder column that stays 0 has its uncorrected one stand in.
        const bool uncorrected = !profile.shoulderCorrected && r == 0;
        // A plain channel reads its LED's coordinate on the deflection axis: LED 2 with three
        // coordinates and axis 1 is column 1 + 6 + 1 = 8. A derived channel reads the r-th column
        // of its block.
        sources.push_back(irTracc ? (uncorrected ? columns::FirstIrTraccUncorrected : columns::FirstIrTraccCorrected) + r
                                  : 1 + r * coords + traits.deflectionAxis);
        in.channels.push_back(std::move(ch));
    }

    // One pass over the rows of the record for every LED and channel.
    forRanges(pool, record.sampleCount, [&](int from, int to) {
        // Each range covers its own rows and writes only the elements at those row numbers, so the
        // threads share the vectors without a lock.
        for (std::size_t i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(to); ++i) {
            const float* row = record.samples.data() + i * static_cast<std::size_t>(record.columnCount);
            for (int k = 0; k < record.ledCount; ++k)
                in.leds[static_cast<std::size_t>(k)].bad[i] = isErrorMarker(row + 1 + k * coords, coords) ? 1 : 0;
            for (std::size_t r = 0; r < sources.size(); ++r)
                in.channels[r].values[i] = row[sources[r]];
        }
    });
    // Runs after the pass because the LED flags must be complete before they are copied or
    // widened. Rib 2 takes LED 7, whose X is column 1 + 7 * 3 = 22.
    for (int r = 0; r < rows; ++r) {
        SummaryChannelInput& ch = in.channels[static_cast<std::size_t>(r)];
        // A rib is watched by its middle LED, 3r + 1, whose runs the derived column carries.
        ch.bad = irTracc ? derivedBadRows(record, 1 + (3 * r + 1) * coords, in.leds[static_cast<std::size_t>(3 * r + 1)].bad)
                                 : in.leds[static_cast<std::size_t>(r)].bad;
    }
    return in;
}

// The identity is filled in before the record is checked, so a data set that cannot be summarised
// can still be named beside the reason.
DataSetSummary summarizeDataSet(const DataSet& record, const Config& config)
{
    DataSetSummary out;
    // The limits are looked up by this plain name, while the identity shows the name the record
    // itself gives.
    const std::string plainName(typeDisplayName(record.deviceType));
    out.identity.typeName = record.typeName();
    out.identity.serialNumber = record.serialNumber;
    out.identity.calDate = record.calDate;
    out.identity.testComment = record.testComment;
    out.identity.testDate = record.testDate;
    out.identity.directionLabel = record.directionLabel;
    out.identity.filterCode = record.filterCode;
    // A path of nothing but blanks counts as no file.
    const bool fromFile = record.filePath.find_first_not_of(' ') != std::string::npos;
    out.identity.source = fromFile ? record.filePath : "downloaded from the instrument";

    // A large record is worth a few workers, so the summary never holds up the download.
    std::unique_ptr<ThreadPool> workers;
    // At most eight threads, and none below the threshold, where the null pool is passed on.
    if (record.sampleCount >= LargeRecord)
        workers = std::make_unique<ThreadPool>(std::min(hardwareThreads(), 8u));
    std::string unavailable;
    const SummaryInput in = summaryInput(record, unavailable, &out.measure, workers.get());
    // Limits and ratings stay at their defaults here; callers test available() before using them.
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
        // The limits apply to deflection measured from a reference, so an absolute peak keeps its
        // default rating.
        if (c.relative)
            r.peak = rateValue(c.peakMm, band);
        if (c.hasVc)
            r.vc = rateValue(c.vcMax, out.limits.vc);
        // Added for unrated channels too, which keeps ratings and channels in step by index.
        out.ratings.push_back(r);
    }
    return out;
}

// Any failure of the download becomes -1, and the receiver is then not called. Without a receiver
// the summary is not computed at all.
int downloadDataSet(AppState& app, Operator& op, DataSet& record, ConversionState& state, const DownloadInputs& inputs,
                    Workspace& workspace, const Config& config, const SummaryReceiver& summarized)
{
    if (GetTorvanData(app, op, record, state, inputs, workspace) != 0)
        return -1;
    if (summarized)
        summarized(summarizeDataSet(record, config));
    return 0;
}

FileReadHooks summarizingReadHooks(FileReadHooks hooks, const Config& config, SummaryReceiver summarized)
{
    if (!summarized)
        return hooks;
    // The existing hook is moved into the new one and runs first, so whatever it does on loading
    // is done before the summary arrives. The configuration is captured by reference and must
    // outlive the returned hooks.
    hooks.loaded = [before = std::move(hooks.loaded), &config, summarized = std::move(summarized)](const DataSet& record) {
        if (before)
            before(record);
        summarized(summarizeDataSet(record, config));
    };
    return hooks;
}

}  // namespace torvan::session
