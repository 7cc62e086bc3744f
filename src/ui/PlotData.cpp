// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PlotData.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "processing/Butfilt.h"
#include "processing/Zeroing.h"
#include "session/ExportRules.h"
#include "ui/ScreenProfile.h"

namespace torvan::ui {

// Keeps the order of the profile's table and drops an entry when the record has fewer columns than
// its minColumns.
std::vector<PlotChoice> plotChoices(const DataSet& r)
{
    std::vector<PlotChoice> out;
    for (const PlotEntry& e : r.profile().plotEntries)
        if (r.columnCount >= e.minColumns)
            out.push_back({e.value, e.entry.data()});
    return out;
}

// Gives the columns of a time plot as a half-open range: first, end (not included), step, and the
// offset that timePlot adds to a column to reach the one its marker is looked up under. With 6
// LEDs of 3 coordinates, L is 18, so value 1 draws columns 2, 5, ... 17 and its offset -1 points
// back to 1, 4, ... 16, the first coordinate of the same LED.
TimeChannels timeChannels(int value, const DataSet& r)
{
    // The step comes from this number; a zero step would keep the loop in timePlot from ending.
    const int cpl = r.coordsPerLed > 0 ? r.coordsPerLed : 1;
    const int L = r.ledCount * cpl;
    switch (value) {
    case 0: return {1, L + 1, cpl, 0};
    case 1: return {2, L + 1, cpl, -1};
    case 2: return {3, L + 1, cpl, -2};
    case 3: return {L + 1, L + 1 + cpl, 1, 0};
    case 4: return {1, 28, 3, 0};
    case 5: return {28, 55, 3, 0};
    case 6: return {2, 28, 3, -1};
    case 7: return {29, 55, 3, -1};
    case 8: return {3, 28, 3, -2};
    case 9: return {30, 55, 3, -2};
    case 10: return {55, 61, 1, 0};
    case 11: return {61, 67, 1, 0};
    // Without a corrected shoulder value the corrected plot starts at thorax 1.
    case 12: return {r.profile().shoulderCorrected ? 67 : 68, 73, 1, 0};
    case 13: return {73, 76, 1, 0};
    case 14: return {76, 85, 1, 0};
    case 15: return {85, 91, 1, 0};
    // An empty range: timePlot runs its loop zero times and draws nothing.
    default: return {0, 0, 1, 0};
    }
}

// Gives the column pairs of a trajectory choice, plus the column under which the marker of each
// pair is looked up: the first coordinate of the point. A value outside both ranges gives an empty
// list.
std::vector<TrajectoryTrace> trajectoryTraces(int value, const DataSet& r)
{
    std::vector<TrajectoryTrace> out;
    if (value >= 16 && value <= 21) {
        // Value 18 with 2 coordinates per LED is rib 2: left takes columns 6 and 5, right the same
        // pair 12 columns on, 18 and 17.
        const int rib = value - 16;
        const int cpl = r.coordsPerLed > 0 ? r.coordsPerLed : 1;
        const int h = rib * cpl + 2;
        const int v = rib * cpl + 1;
        out.push_back({h, v, v, "Left"});
        out.push_back({h + 12, v + 12, v + 12, "Right"});
    } else if (value >= 28 && value <= 39) {
        // Nine columns per rib: three points of three coordinates. Value 35 is rib 1 in the second
        // group, so the rear trace pairs columns 11 and 12 with marker column 10, and the middle
        // one 14 and 15 with 13.
        const bool yz = value >= 34;
        const int rib = value - (yz ? 34 : 28);
        const int h = 9 * rib + 2;
        const int v = yz ? 9 * rib + 3 : 9 * rib + 1;
        const int m = 9 * rib + 1;
        static constexpr const char* names[] = {"Rear", "Middle", "Front"};
        for (int k = 0; k < 3; ++k)
            out.push_back({h + 3 * k, v + 3 * k, m + 3 * k, names[k]});
    }
    return out;
}

// Returns the allowed range for a choice, or an empty list when the profile has none. If several
// outlines cover the value, the last one in the table wins, because assign replaces the earlier
// points.
std::vector<OutlinePoint> rangeOutline(DeviceType type, int value, std::string_view directionLabel)
{
    std::vector<OutlinePoint> p;
    const bool hybridRib = value >= 16 && value <= 21;
    for (const RangeOutline& o : profileOf(type).outlines)
        if (value >= o.firstValue && value <= o.lastValue)
            p.assign(o.points.begin(), o.points.end());
    // The tables are mirrored for a label containing "Right" (case matters). The point (10, 20)
    // becomes (-10, -20) for value 28, but (-10, 20) for value 34, where the vertical axis keeps
    // its sign.
    if (directionLabel.find("Right") != std::string_view::npos) {
        const bool xy = hybridRib || (value >= 28 && value <= 33);
        for (OutlinePoint& q : p) {
            q.horizontal = -q.horizontal;
            if (xy)
                q.vertical = -q.vertical;
        }
    }
    return p;
}

// Formats one legend value: 998.5 gives "998.5", 1234.7 gives "1234" and 0.5 gives " 0.5". The
// cast to an integer needs a value that fits, which legendText ensures by clamping first.
std::string legendNumber(float value)
{
    char buf[64];
    if (std::fabs(value) >= 999.0f) {
        // "%d": truncated toward zero, as an integer conversion does.
        const std::to_chars_result res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        // to_chars writes no terminating zero, so the end pointer sets the length.
        return std::string(buf, res.ptr);
    }
    // "%4.1f".
    const std::to_chars_result res =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 1);
    std::string s(buf, res.ptr);
    // A small negative value rounds to zero; a zero has no sign.
    if (s == "-0.0")
        s = "0.0";
    if (s.size() < 4)
        s.insert(0, 4 - s.size(), ' ');
    return s;
}

namespace {
// Pads so that the last character of the number lands on the given column. When there is no room
// it appends the number directly, without a gap.
void rightAlignTo(std::string& text, std::size_t column, const std::string& number)
{
    if (text.size() + number.size() < column)
        text.append(column - text.size() - number.size(), ' ');
    text += number;
}
}  // namespace

std::string legendText(std::string_view name, float maximum, float minimum)
{
    // With no samples, timePlot passes its start values -100000 and 100000, which appear here as
    // -65535 and 65535.
    maximum = std::clamp(maximum, -65535.0f, 65535.0f);
    minimum = std::clamp(minimum, -65535.0f, 65535.0f);
    std::string text(name);
    if (text.size() < legendcolumns::NameWidth)
        text.append(legendcolumns::NameWidth - text.size(), ' ');
    rightAlignTo(text, legendcolumns::MaxEnd, legendNumber(maximum));
    // At least one blank between the two numbers, whatever their width.
    const std::string min = legendNumber(minimum);
    // When the sum equals MinEnd, rightAlignTo would add no padding and the numbers would touch;
    // below it, the padding itself supplies the blank.
    if (text.size() + min.size() >= legendcolumns::MinEnd)
        text += ' ';
    rightAlignTo(text, legendcolumns::MinEnd, min);
    return text;
}

std::string channelLegendName(const DataSet& r, int c, int value)
{
    // Column 0 holds the time, so the code of data column c is entry c - 1.
    const ChannelCode& code = r.codeAt(c >= 1 ? c - 1 : 0);
    // The bounds test comes first because substr throws when the start lies past the end; a short
    // code yields empty parts instead.
    auto part = [&code](std::size_t from, std::size_t n) {
        return from < code.size() ? code.text().substr(from, n) : std::string();
    };
    if (isAmbientChoice(value)) {
        const std::string sensor = part(ChannelCode::FineLocation1At, 2);
        std::string name;
        switch (sensor.empty() ? ' ' : sensor[0]) {
        case 'L': name = "Left"; break;
        case 'R': name = "Right"; break;
        case 'T': name = "Top"; break;
        case 'B': name = "Bottom"; break;
        case 'M': name = "Middle"; break;
        default: name = sensor; break;  // a code the list does not name
        }
        if (value == 10)
            name += part(ChannelCode::FineLocation2At, 1) == "R" ? " Red" : " Blue";
        return name;
    }
    const std::string fine = part(ChannelCode::FineLocation1At, 2) + " " + part(ChannelCode::FineLocation2At, 2) + " " +
                             part(ChannelCode::DirectionAt, 1);
    if (screenProfileOf(r.deviceType).legendWithoutMainLocation)
        return fine;
    return part(ChannelCode::MainLocationAt, 4) + " " + fine;
}

// The factor on the offset when zeroing: 0 leaves a marked sample at its recorded value, 1 lets
// the offset be subtracted.
float markerWeight(const DataSet& record, int row, int m, bool threeCoords)
{
    return plotMarkerAt(record, row, m, threeCoords) ? 0.0f : 1.0f;
}

// An open lock leaves the user's filterValue alone and only enables the control; a closed one
// overwrites the value as well.
void applyFilterRule(const DataSet& r, PlotControls& c)
{
    const session::FilterLock lock = session::filterLock(r);
    // Data filtered with a letter that names no class show the lowest one.
    if (!lock.open)
        c.filterValue = lock.ownClass.value_or(60);
    c.filterDimmed = !lock.open;
}

namespace {
// Same scheme as the filter: relAbs is replaced only while the lock is closed.
void applyZeroingLock(const session::ZeroingLock& lock, PlotControls& c)
{
    if (!lock.open)
        c.relAbs = lock.forced;
    c.relAbsDimmed = !lock.open;
}
}  // namespace

void applySetupZeroingRule(const DataSet& r, PlotControls& c) { applyZeroingLock(session::zeroingLock(r), c); }

void applyPlotZeroingRule(const DataSet& r, int value, PlotControls& c)
{
    // The ambient light may be zeroed whatever the data.
    applyZeroingLock(session::zeroingLock(r, !isAmbientChoice(value)), c);
}

namespace {

// A column without a stored offset gets 0, so zeroing leaves it unchanged.
float offsetOf(const DataSet& r, int c)
{
    return c >= 0 && static_cast<std::size_t>(c) < r.channelOffsets.size() ? r.channelOffsets[static_cast<std::size_t>(c)]
                                                                             : 0.0f;
}

// For each channel: copy, zero, filter, take the extremes, then hand over the trace. All channels
// share the two work buffers, so the sink must finish with x and y, or copy them, before it
// returns; the next channel overwrites them.
void timePlot(const DataSet& r, Workspace& ws, int value, PlotControls& controls, const TraceSink& sink)
{
    const TimeChannels ch = timeChannels(value, r);
    const bool ambient = isAmbientChoice(value);
    const bool three = ch.step == 3;
    const int n = r.sampleCount;
    float* a = ws.traceA.data();
    float* b = ws.traceB.data();
    int k = 0;
    for (int c = ch.first; c < ch.end; c += ch.step) {
        if (c < 1 || c >= r.columnCount)
            continue;  // a layout without this channel
        std::string name = channelLegendName(r, c, value);
        if (ambient) {
            controls.relAbsDimmed = false;
            controls.filterDimmed = false;
        } else if (value >= 13) {
            // Length changes were filtered when they were computed.
            controls.filterValue = 600;
            controls.filterDimmed = true;
        }
        // Zeroing applies only where isRelative is 0 or the choice is ambient. With relAbs 1 and
        // an offset of 10, a sample of 12.5 becomes 2.5, while a marked one stays 12.5.
        const float z = (r.isRelative == 0 || ambient) ? static_cast<float>(controls.relAbs) : 0.0f;
        const float offset = offsetOf(r, c);
        for (int s = 0; s < n; ++s) {
            a[s] = r.at(s, 0);
            const float w = z != 0.0f ? markerWeight(r, s, c + ch.offset, three) : 0.0f;
            b[s] = r.at(s, c) - w * z * offset;
        }
        // At least two samples are needed because the time step is taken from the first two. The
        // filter works in place on the zeroed data, and the extremes follow it so that the legend
        // matches the drawn curve.
        if ((r.filterCode == '0' || ambient) && value < 13 && controls.filterValue > 0 && n >= 2)
            Butfilt(b, controls.filterValue, n, a[1] - a[0]);
        float maximum = -100000.0f;
        float minimum = 100000.0f;
        for (int s = 0; s < n; ++s) {
            maximum = std::max(maximum, b[s]);
            minimum = std::min(minimum, b[s]);
        }
        PlotTrace t;
        t.legend = legendText(name, maximum, minimum);
        t.color = traceColor(k);
        t.thickness = 2;
        t.x = a;
        t.y = b;
        t.count = n;
        sink(t);
        // Counts drawn traces only, so a skipped channel uses up no colour.
        ++k;
    }
}

// Draws the range outline first, then one trace per column pair, reusing the work buffers under
// the same rule for the sink as timePlot.
void trajectoryPlot(const DataSet& r, Workspace& ws, int value, const PlotControls& controls, const TraceSink& sink)
{
    const float z = static_cast<float>(controls.relAbs);
    // The outline is drawn only with relAbs 0, when no offset is subtracted from the curves.
    if (controls.relAbs == 0) {
        const std::vector<OutlinePoint> outline = rangeOutline(r.deviceType, value, r.directionLabel);
        if (!outline.empty()) {
            std::vector<float> h, v;
            for (const OutlinePoint& p : outline) {
                h.push_back(static_cast<float>(p.horizontal));
                v.push_back(static_cast<float>(p.vertical));
            }
            PlotTrace t;
            t.legend = "Range";
            t.color = 0x000000;
            t.thickness = 3;
            t.outline = true;
            t.trajectory = true;
            // These point into local vectors that are gone after this block, so they are valid
            // only during the sink call.
            t.x = h.data();
            t.y = v.data();
            t.count = static_cast<int>(h.size());
            sink(t);
        }
    }
    const bool three = r.coordsPerLed == 3;
    const int n = r.sampleCount;
    float* a = ws.traceA.data();
    float* b = ws.traceB.data();
    int k = 0;
    for (const TrajectoryTrace& tr : trajectoryTraces(value, r)) {
        if (tr.horizontal >= r.columnCount || tr.vertical >= r.columnCount)
            continue;
        const float oh = offsetOf(r, tr.horizontal);
        const float ov = offsetOf(r, tr.vertical);
        for (int s = 0; s < n; ++s) {
            // One weight serves both coordinates, so a marked point keeps both recorded values
            // rather than being shifted along one axis.
            const float w = z != 0.0f ? markerWeight(r, s, tr.markerX, three) : 0.0f;
            a[s] = r.at(s, tr.horizontal) - w * z * oh;
            b[s] = r.at(s, tr.vertical) - w * z * ov;
        }
        // Trajectories are offered only for the types sampled every 0.1 ms.
        if (r.filterCode == '0' && controls.filterValue > 0) {
            // Both axes get the same class and time step, so their samples still belong together.
            Butfilt(a, controls.filterValue, n, 0.1f);
            Butfilt(b, controls.filterValue, n, 0.1f);
        }
        PlotTrace t;
        t.legend = tr.legend;
        t.color = traceColor(k);
        t.thickness = 2;
        t.trajectory = true;
        t.x = a;
        t.y = b;
        t.count = n;
        sink(t);
        ++k;
    }
}

}  // namespace

// Settles the controls before drawing, because both plot functions read filterValue and relAbs
// from them. The caller gets the changed controls back along with the frame, while the traces go
// out through the sink.
PlotFrame producePlot(const DataSet& r, Workspace& ws, int value, PlotControls& controls, const TraceSink& sink)
{
    PlotFrame f;
    applyFilterRule(r, controls);
    applyPlotZeroingRule(r, value, controls);
    f.trajectory = isTrajectoryChoice(value);
    // Ambient light is the sensors' own count, as the ISO export writes it (unit "1").
    if (isAmbientChoice(value))
        f.valueUnit = "counts";
    if (f.trajectory) {
        f.showLabel = false;
        f.horizontalName = "Y (mm)";
        f.verticalName = isYzChoice(value) ? "Z (mm)" : "X (mm)";
        f.verticalReversed = isYzChoice(value);
    } else {
        f.horizontalName = "Time (ms)";
    }
    // The sign is tested before the cast, which would turn a negative count into a huge size. The
    // buffers must be sized before either plot function takes their data pointers. On failure the
    // frame still carries its axis names.
    if (r.sampleCount < 0 || !ws.sizeTraces(static_cast<std::size_t>(r.sampleCount)))
        return f;  // over the work buffers' capacity: nothing to draw
    if (f.trajectory)
        trajectoryPlot(r, ws, value, controls, sink);
    else
        timePlot(r, ws, value, controls, sink);
    return f;
}

}  // namespace torvan::ui
