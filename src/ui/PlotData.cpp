// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PlotData.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "processing/Butfilt.h"

namespace torvan::ui {

std::vector<PlotChoice> plotChoices(const TestRecord& r)
{
    std::vector<PlotChoice> out;
    if (r.ledCount < 18) {
        out.push_back({0, "all X"});
        out.push_back({1, "all Y"});
        if (r.coordsPerLed == 3)
            out.push_back({2, "all Z"});
        out.push_back({3, "Ambient Light"});
        if (r.deviceType == Hybrid5th || r.deviceType == Hybrid50th) {
            static constexpr const char* ribs[] = {"Rib 1 XY", "Rib 2 XY", "Rib 3 XY",
                                                   "Rib 4 XY", "Rib 5 XY", "Rib 6 XY"};
            for (int i = 0; i < 6; ++i)
                out.push_back({16 + i, ribs[i]});
        }
        return out;
    }
    static constexpr PlotChoice ledChoices[] = {{4, "ribs 1-3 X"}, {5, "ribs 4-6 X"}, {6, "ribs 1-3 Y"},
                                                {7, "ribs 4-6 Y"}, {8, "ribs 1-3 Z"}, {9, "ribs 4-6 Z"},
                                                {10, "Ambient Light"}};
    out.insert(out.end(), std::begin(ledChoices), std::end(ledChoices));
    if (isWorldSid(r.deviceType) && r.columnCount >= 63) {
        out.push_back({11, "Uncorr. SP/IRT"});
        out.push_back({12, "X Corrected IRT"});
    }
    if (isWorldSid(r.deviceType) && r.columnCount >= 75) {
        out.push_back({13, "Shldr Len Chg"});
        out.push_back({14, "T1-T3 Len Chg"});
        out.push_back({15, "A1-A2 Len Chg"});
    }
    static constexpr PlotChoice ribChoices[] = {
        {28, "Shoulder XY"}, {29, "Thorax 1 XY"}, {30, "Thorax 2 XY"}, {31, "Thorax 3 XY"},
        {32, "Abdomen 1 XY"}, {33, "Abdomen 2 XY"}, {34, "Shoulder YZ"}, {35, "Thorax 1 YZ"},
        {36, "Thorax 2 YZ"}, {37, "Thorax 3 YZ"}, {38, "Abdomen 1 YZ"}, {39, "Abdomen 2 YZ"}};
    out.insert(out.end(), std::begin(ribChoices), std::end(ribChoices));
    return out;
}

TimeChannels timeChannels(int value, const TestRecord& r)
{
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
    case 12: return {r.deviceType == WorldSid5th ? 68 : 67, 73, 1, 0};
    case 13: return {73, 76, 1, 0};
    case 14: return {76, 85, 1, 0};
    case 15: return {85, 91, 1, 0};
    default: return {0, 0, 1, 0};
    }
}

std::vector<TrajectoryTrace> trajectoryTraces(int value, const TestRecord& r)
{
    std::vector<TrajectoryTrace> out;
    if (value >= 16 && value <= 21) {
        const int rib = value - 16;
        const int cpl = r.coordsPerLed > 0 ? r.coordsPerLed : 1;
        const int h = rib * cpl + 2;
        const int v = rib * cpl + 1;
        out.push_back({h, v, v, "Left"});
        out.push_back({h + 12, v + 12, v + 12, "Right"});
    } else if (value >= 28 && value <= 39) {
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

bool isPlotMarker(const TestRecord& r, int row, int m, bool threeCoords)
{
    const int needed = threeCoords ? 3 : 2;
    if (m < 1 || m + needed > r.columnCount)
        return false;
    const float ax = std::fabs(r.at(row, m));
    if (!(ax < 12.0f) || !(std::fabs(ax - std::fabs(r.at(row, m + 1))) < 1.0f))
        return false;
    return !threeCoords || std::fabs(ax - std::fabs(r.at(row, m + 2))) < 1.0f;
}

std::vector<OutlinePoint> rangeOutline(DeviceType type, int value, std::string_view directionLabel)
{
    std::vector<OutlinePoint> p;
    const bool hybridRib = value >= 16 && value <= 21;
    if (type == Hybrid50th && hybridRib)
        p = {{93.5, 90}, {88.7, 55}, {29, 36}, {-29, 36}, {-88.7, 55}, {-93.5, 90}};
    else if (type == Hybrid5th && hybridRib)
        p = {{68.3, 95}, {65, 40}, {-65, 40}, {-68.3, 95}};
    else if (type == WorldSid && value >= 28 && value <= 33)
        p = {{-110, 131}, {-25, 29}, {-25, -29}, {-110, -131}};
    else if (type == WorldSid && value >= 34 && value <= 36)
        p = {{-110, 88}, {-65, 88}, {-45, 80}, {-25, 33}, {-25, -74}, {-45, -110}, {-70, -134}, {-110, -134}};
    else if (type == WorldSid && value >= 37 && value <= 39)
        p = {{-110, 85}, {-88, 85}, {-45, 70}, {-25, 50}, {-25, -50}, {-45, -80}, {-80, -110}, {-110, -110}};
    else if (type == WorldSid5th && value >= 28 && value <= 30)
        p = {{-100, 110}, {-25, 28}, {-25, -28}, {-100, -110}};
    else if (type == WorldSid5th && value >= 31 && value <= 33)
        p = {{-100, 120}, {-25, 28}, {-25, -28}, {-100, -120}};
    else if (type == WorldSid5th && value >= 34 && value <= 36)
        p = {{-100, 65}, {-70, 65}, {-25, 30}, {-25, -70}, {-70, -120}, {-100, -120}};
    else if (type == WorldSid5th && value >= 37 && value <= 39)
        p = {{-100, 105}, {-25, 33}, {-25, -33}, {-100, -105}};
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

std::string legendNumber(float value)
{
    char buf[64];
    if (std::fabs(value) >= 999.0f) {
        // "%d": truncated toward zero, as an integer conversion does.
        const std::to_chars_result res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        return std::string(buf, res.ptr);
    }
    // "%4.1f".
    const std::to_chars_result res =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 1);
    std::string s(buf, res.ptr);
    if (s.size() < 4)
        s.insert(0, 4 - s.size(), ' ');
    return s;
}

namespace {
void rightAlignTo(std::string& text, std::size_t column, const std::string& number)
{
    if (text.size() + number.size() < column)
        text.append(column - text.size() - number.size(), ' ');
    text += number;
}
}  // namespace

std::string legendText(std::string_view name, float maximum, float minimum)
{
    maximum = std::clamp(maximum, -65535.0f, 65535.0f);
    minimum = std::clamp(minimum, -65535.0f, 65535.0f);
    std::string text(name);
    if (text.size() < 13)
        text.append(13 - text.size(), ' ');
    rightAlignTo(text, 21, legendNumber(maximum));
    // At least one blank between the two numbers, whatever their width.
    const std::string min = legendNumber(minimum);
    if (text.size() + min.size() >= 29)
        text += ' ';
    rightAlignTo(text, 29, min);
    return text;
}

std::string channelLegendName(const TestRecord& r, int c, int value)
{
    const std::size_t slot = c >= 1 ? static_cast<std::size_t>(c - 1) : 0;
    const std::string code = slot < r.isoCodes.size() ? r.isoCodes[slot] : std::string();
    auto part = [&code](std::size_t from, std::size_t n) {
        return from < code.size() ? code.substr(from, n) : std::string();
    };
    if (isAmbientChoice(value)) {
        std::string name;
        switch (code.size() > 6 ? code[6] : ' ') {
        case 'L': name = "Left"; break;
        case 'R': name = "Right"; break;
        case 'T': name = "Top"; break;
        case 'B': name = "Bottom"; break;
        case 'M': name = "Middle"; break;
        default: name = part(6, 2); break;  // a code the list does not name
        }
        if (value == 10)
            name += (code.size() > 8 && code[8] == 'R') ? " Red" : " Blue";
        return name;
    }
    const std::string fine = part(6, 2) + " " + part(8, 2) + " " + part(14, 1);
    if (r.deviceType == Hybrid50th3D)
        return fine;
    return part(2, 4) + " " + fine;
}

void applyFilterRule(const TestRecord& r, PlotControls& c)
{
    if (r.filterCode == '0') {
        c.filterDimmed = false;
        return;
    }
    switch (r.filterCode) {
    case 'A': c.filterValue = 1000; break;
    case 'B': c.filterValue = 600; break;
    case 'C': c.filterValue = 180; break;
    default: c.filterValue = 60; break;
    }
    c.filterDimmed = true;
}

namespace {
// The second and third cases of set-up's zeroing rule.
void applyPreTriggerRule(const TestRecord& r, PlotControls& c)
{
    if (r.startTimeMs > -10.0f || r.sampleCount < 100) {
        c.relAbs = 0;
        c.relAbsDimmed = true;
    } else {
        c.relAbsDimmed = false;
    }
}
}  // namespace

void applySetupZeroingRule(const TestRecord& r, PlotControls& c)
{
    if (r.isRelative == 1) {
        c.relAbs = 1;
        c.relAbsDimmed = true;
        return;
    }
    applyPreTriggerRule(r, c);
}

void applyPlotZeroingRule(const TestRecord& r, int value, PlotControls& c)
{
    if (r.isRelative == 1 && !isAmbientChoice(value)) {
        c.relAbs = 1;
        c.relAbsDimmed = true;
        return;
    }
    applyPreTriggerRule(r, c);
}

namespace {

float offsetOf(const TestRecord& r, int c)
{
    return c >= 0 && static_cast<std::size_t>(c) < r.channelOffsets.size() ? r.channelOffsets[static_cast<std::size_t>(c)]
                                                                             : 0.0f;
}

void timePlot(TestRecord& r, int value, PlotControls& controls, const TraceSink& sink)
{
    const TimeChannels ch = timeChannels(value, r);
    const bool ambient = isAmbientChoice(value);
    const bool three = ch.step == 3;
    const int n = r.sampleCount;
    float* a = r.traceA.data();
    float* b = r.traceB.data();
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
        const float z = (r.isRelative == 0 || ambient) ? static_cast<float>(controls.relAbs) : 0.0f;
        const float offset = offsetOf(r, c);
        for (int s = 0; s < n; ++s) {
            a[s] = r.at(s, 0);
            const float w = z != 0.0f ? markerWeight(r, s, c + ch.offset, three) : 0.0f;
            b[s] = r.at(s, c) - w * z * offset;
        }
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
        ++k;
    }
}

void trajectoryPlot(TestRecord& r, int value, const PlotControls& controls, const TraceSink& sink)
{
    const float z = static_cast<float>(controls.relAbs);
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
            t.x = h.data();
            t.y = v.data();
            t.count = static_cast<int>(h.size());
            sink(t);
        }
    }
    const bool three = r.coordsPerLed == 3;
    const int n = r.sampleCount;
    float* a = r.traceA.data();
    float* b = r.traceB.data();
    int k = 0;
    for (const TrajectoryTrace& tr : trajectoryTraces(value, r)) {
        if (tr.horizontal >= r.columnCount || tr.vertical >= r.columnCount)
            continue;
        const float oh = offsetOf(r, tr.horizontal);
        const float ov = offsetOf(r, tr.vertical);
        for (int s = 0; s < n; ++s) {
            const float w = z != 0.0f ? markerWeight(r, s, tr.markerX, three) : 0.0f;
            a[s] = r.at(s, tr.horizontal) - w * z * oh;
            b[s] = r.at(s, tr.vertical) - w * z * ov;
        }
        // Trajectories are offered only for the types sampled every 0.1 ms.
        if (r.filterCode == '0' && controls.filterValue > 0) {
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

PlotFrame producePlot(TestRecord& r, int value, PlotControls& controls, const TraceSink& sink)
{
    PlotFrame f;
    applyFilterRule(r, controls);
    applyPlotZeroingRule(r, value, controls);
    f.trajectory = isTrajectoryChoice(value);
    if (f.trajectory) {
        f.showLabel = false;
        f.horizontalName = "Y (mm)";
        f.verticalName = isYzChoice(value) ? "Z (mm)" : "X (mm)";
        f.verticalReversed = isYzChoice(value);
    } else {
        f.horizontalName = "Time (ms)";
    }
    if (r.sampleCount < 0 || !r.sizeTraces(static_cast<std::size_t>(r.sampleCount)))
        return f;  // over the work buffers' capacity: nothing to draw
    if (f.trajectory)
        trajectoryPlot(r, value, controls, sink);
    else
        timePlot(r, value, controls, sink);
    return f;
}

}  // namespace torvan::ui
