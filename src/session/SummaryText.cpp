// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SummaryText.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "processing/FilterClass.h"

namespace torvan::session {

namespace {

// Turns a finished DataSetSummary into what people and programs read: table rows, notes, label and
// value lines, a plain text report and a JSON object. The small builders each produce one part;
// summaryText joins them into the report, while summaryJson shares only the notes and writes its
// numbers unrounded. Displayed numbers pass through fixedText, which settles rounding and the dash
// for values that cannot be written. Nothing is kept between calls, and an unavailable summary
// ends both outputs early, after the identity and the notes.
constexpr const char* NoValue = "-";

QString qs(const std::string& s) { return QString::fromStdString(s); }

std::string regionName(BodyRegion r)
{
    return r == BodyRegion::Shoulder ? "shoulder" : r == BodyRegion::Thorax ? "thorax" : "abdomen";
}

// Joins the limits that are present and leaves the others out: 28, 50 and 55 with one decimal give
// "higher performance 28.0 mm, lower performance 50.0 mm, capping 55.0 mm". An empty band gives an
// empty string.
std::string bandText(const LimitBand& b, const char* unit, int decimals)
{
    std::string t;
    auto add = [&](const char* what, const std::optional<double>& v) {
        if (!v)
            return;
        if (!t.empty())
            t += ", ";
        t += what;
        t += ' ';
        t += fixedText(*v, decimals);
        t += ' ';
        t += unit;
    };
    add("higher performance", b.higher);
    add("lower performance", b.lower);
    add("capping", b.capping);
    return t;
}

// A value that cannot be given becomes JSON null, so a reader can tell it from a measured 0.
QJsonValue number(bool present, double v) { return present ? QJsonValue(v) : QJsonValue(); }

QJsonValue optionalNumber(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

// The three keys are written even when a limit is absent; its value is then null.
QJsonObject bandJson(const LimitBand& b)
{
    return {{"higherPerformance", optionalNumber(b.higher)},
            {"lowerPerformance", optionalNumber(b.lower)},
            {"capping", optionalNumber(b.capping)}};
}

// An unrated value has an empty name and becomes null. The view is passed with its length, since a
// string_view need not end in a zero byte.
QJsonValue ratingJson(const Rating& r)
{
    const std::string_view name = ratingName(r);
    return name.empty() ? QJsonValue() : QJsonValue(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace

// std::to_chars ignores the locale, so the decimal separator is a point on every system. With one
// decimal -0.04 is first written "-0.0" and loses its sign, while -0.06 becomes "-0.1" and keeps
// it.
std::string fixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return NoValue;
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Fixed notation writes out every digit, so a huge value such as 1e70 does not fit the 64
    // characters and reads as the dash.
    if (ec != std::errc())
        return NoValue;
    std::string text(buffer, end);
    // A value that rounds to zero reads 0, whichever side it came from.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

bool plotsVc(const ChannelSummary& c) { return c.hasVc && c.region == BodyRegion::Thorax; }

// Cells are filled in the order of SummaryColumns, and row k takes its ratings from s.ratings[k].
// A change to the columns must be made in both places, and in PeakColumn and VcColumn where they
// move.
std::vector<SummaryRow> summaryRows(const DataSetSummary& s)
{
    std::vector<SummaryRow> rows;
    for (std::size_t k = 0; k < s.summary.channels.size(); ++k) {
        const ChannelSummary& c = s.summary.channels[k];
        SummaryRow row;
        // The star refers to the note starting with "* " that summaryNotes writes for a peak in a
        // bad run.
        row.cells[0] = c.peakInBadRun ? c.name + " *" : c.name;
        // Peak and time depend on c.relative, VC and its time on c.hasVc; without the flag the
        // cell reads a dash instead of whatever number the field holds.
        row.cells[1] = c.relative ? fixedText(c.peakMm, 1) : NoValue;
        row.cells[2] = c.relative ? fixedText(c.peakMs, 1) : NoValue;
        row.cells[3] = c.hasVc ? fixedText(c.vcMax, 2) : NoValue;
        row.cells[4] = c.hasVc ? fixedText(c.vcMs, 1) : NoValue;
        row.cells[5] = c.noGoodSample ? NoValue : fixedText(c.rateMax, 2);
        row.cells[6] = fixedText(c.badPercent, 1);
        // There may be fewer ratings than channels; rows beyond the last rating stay unrated.
        if (k < s.ratings.size()) {
            row.peak = s.ratings[k].peak;
            row.vc = s.ratings[k].vc;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> summaryNotes(const DataSetSummary& s)
{
    std::vector<std::string> notes;
    // Without a summary the reason is the only note, since the checks below read its results.
    if (!s.available()) {
        notes.push_back(s.whyNone());
        return notes;
    }
    if (!s.summary.preTriggerAverage)
        notes.push_back("no pre-trigger average: the data set has no 100 samples from -10 ms on, so peaks and VC "
                        "are not given");
    // The class named in the note comes from the filter code of the data set, because the
    // summary's own filterClass is 0 in this case.
    if (s.summary.filterClass == 0)
        notes.push_back("the data set was filtered to class " + std::to_string(filterClass(s.identity.filterCode)) +
                        " before: it is not filtered again");
    for (const ChannelSummary& c : s.summary.channels) {
        // The two channel notes exclude each other: a channel without a good sample is not also
        // reported for the place of its peak.
        if (c.noGoodSample)
            notes.push_back(c.name + ": no good sample");
        else if (c.peakInBadRun)
            notes.push_back("* " + c.name + ": the peak lies in a run of bad samples");
    }
    // Only LEDs whose bad samples touch the watched window are noted; qualityText also lists those
    // with bad samples elsewhere.
    for (const LedQuality& q : s.summary.leds)
        if (q.touchesWindow)
            notes.push_back(q.name + ": bad samples between -10 ms and the peak (" + fixedText(q.badPercent, 1) +
                            " % bad, longest run " + fixedText(q.longestRunMs, 1) + " ms)");
    return notes;
}

std::vector<std::pair<std::string, std::string>> identityLines(const DataSetSummary& s)
{
    const SummaryIdentity& id = s.identity;
    std::vector<std::pair<std::string, std::string>> lines = {
        {"Type", id.typeName},           {"Serial number", id.serialNumber}, {"Calibration date", id.calDate},
        {"Test comment", id.testComment}, {"Date", id.testDate},             {"Side", id.directionLabel},
        {"Data", id.source},
    };
    // For example, 4000 samples from -20 ms at 0.05 ms read "4000 from -20.0 ms, every 0.05 ms".
    // With no samples the line is left out.
    if (s.summary.sampleCount > 0)
        lines.emplace_back("Samples", std::to_string(s.summary.sampleCount) + " from " +
                                          fixedText(s.summary.startTimeMs, 1) + " ms, every " +
                                          fixedText(s.summary.samplePeriodMs, 2) + " ms");
    // The filter is mentioned only when the summary applied one, that is when filterClass is above
    // 0.
    if (!s.measure.empty())
        lines.emplace_back("Peaks of", s.measure + (s.summary.filterClass > 0 ? ", class 180 filter" : ""));
    return lines;
}

std::string qualityText(const DataSetSummary& s)
{
    std::string text;
    for (const LedQuality& q : s.summary.leds) {
        // The test uses the unrounded share, so an LED with 0.04 % bad samples is still listed,
        // although its share is written as 0.0.
        if (q.badPercent <= 0.0)
            continue;
        if (!text.empty())
            text += "; ";
        text += q.name + " " + fixedText(q.badPercent, 1) + " % bad, longest run " + fixedText(q.longestRunMs, 1) + " ms";
    }
    return text.empty() ? "no LED has a bad sample" : text;
}

std::string qualityLine(const DataSetSummary& s) { return "Data quality: " + qualityText(s); }

namespace {

// The criteria that have limits, with their units and the decimals they are written with.
struct Criterion {
    const char* name;
    // Points into the limits of the DataSetSummary passed to limitedCriteria, so a Criterion must
    // not outlive that summary.
    const LimitBand* band;
    const char* unit;
    int decimals;
};
// Fixes the order shoulder, thorax, abdomen, VC for both limit texts and drops a criterion whose
// band is empty. VC is written with two decimals, the deflections with one.
std::vector<Criterion> limitedCriteria(const DataSetSummary& s)
{
    std::vector<Criterion> out;
    for (const Criterion c : {Criterion{"shoulder deflection", &s.limits.shoulder, "mm", 1},
                              Criterion{"thorax deflection", &s.limits.thorax, "mm", 1},
                              Criterion{"abdomen deflection", &s.limits.abdomen, "mm", 1},
                              Criterion{"VC", &s.limits.vc, "m/s", 2}})
        if (c.band->any())
            out.push_back(c);
    return out;
}

}  // namespace

std::vector<std::string> limitLines(const DataSetSummary& s)
{
    std::vector<std::string> lines;
    for (const Criterion& c : limitedCriteria(s)) {
        std::string name = c.name;
        // The cast to unsigned char is needed because std::toupper is undefined for negative char
        // values other than EOF. "thorax deflection" becomes "Thorax deflection"; "VC" is
        // unchanged.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        lines.push_back(name + ": " + bandText(*c.band, c.unit, c.decimals));
    }
    return lines;
}

std::string limitsShortText(const DataSetSummary& s)
{
    std::string text;
    for (const Criterion& c : limitedCriteria(s)) {
        // A missing limit keeps its place as a dash, because here the position alone tells which
        // of the three limits a number is.
        auto value = [&](const std::optional<double>& v) { return v ? fixedText(*v, c.decimals) : std::string(NoValue); };
        if (!text.empty())
            text += "; ";
        text += std::string(c.name) + " " + value(c.band->higher) + " / " + value(c.band->lower) + " / " +
                value(c.band->capping) + " " + c.unit;
    }
    return text;
}

std::string summaryText(const DataSetSummary& s)
{
    std::string out;
    for (const auto& [label, value] : identityLines(s))
        out += label + ": " + value + "\n";
    for (const std::string& note : summaryNotes(s))
        out += "Note: " + note + "\n";
    // Identity and notes are already written, so the text of an unavailable summary still says why
    // there is no table.
    if (!s.available())
        return out;

    // Two columns more than SummaryColumns: plain text has no cell colours, so the ratings are
    // spelled out at the end of each line.
    std::vector<std::array<std::string, SummaryColumns.size() + 2>> table;
    std::array<std::string, SummaryColumns.size() + 2> head;
    for (std::size_t c = 0; c < SummaryColumns.size(); ++c)
        head[c] = SummaryColumns[c];
    head[SummaryColumns.size()] = "peak rating";
    head[SummaryColumns.size() + 1] = "VC rating";
    // The heading goes in as the first line, so that it counts for the column widths and is padded
    // like the rest.
    table.push_back(head);
    for (const SummaryRow& r : summaryRows(s)) {
        std::array<std::string, SummaryColumns.size() + 2> line;
        std::copy(r.cells.begin(), r.cells.end(), line.begin());
        // An unrated value has an empty name; the dash keeps the column filled.
        line[SummaryColumns.size()] = ratingName(r.peak).empty() ? NoValue : std::string(ratingName(r.peak));
        line[SummaryColumns.size() + 1] = ratingName(r.vc).empty() ? NoValue : std::string(ratingName(r.vc));
        table.push_back(line);
    }
    std::array<std::size_t, SummaryColumns.size() + 2> width{};
    // Each width is the longest cell of its column in bytes, which also ensures that the
    // subtraction for the padding below cannot go under zero.
    for (const auto& line : table)
        for (std::size_t c = 0; c < line.size(); ++c)
            width[c] = std::max(width[c], line[c].size());
    out += "\n";
    for (const auto& line : table) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::size_t pad = width[c] - line[c].size();
            // Names and ratings read from the left, numbers from the right.
            const bool left = c == 0 || c >= SummaryColumns.size();
            if (c > 0)
                text += "  ";
            text += left ? line[c] + std::string(pad, ' ') : std::string(pad, ' ') + line[c];
        }
        // Removes the padding that the left-aligned last column leaves at the end of the line.
        text.erase(text.find_last_not_of(' ') + 1);
        out += text + "\n";
    }
    out += "\n" + qualityLine(s) + "\n";
    const std::vector<std::string> limits = limitLines(s);
    // Without limits the fixed sentence replaces the "Limits:" heading, and the loop below adds
    // nothing.
    out += limits.empty() ? std::string("\n") + NoLimitsText + "\n" : std::string("\nLimits:\n");
    for (const std::string& l : limits)
        out += "  " + l + "\n";
    return out;
}

// Numbers are written as they are held, not as fixedText rounds them, so a peak of 28.04 stays
// 28.04 here while the table shows 28.0.
std::string summaryJson(const DataSetSummary& s)
{
    const SummaryIdentity& id = s.identity;
    QJsonObject o{{"type", qs(id.typeName)},
                  {"serialNumber", qs(id.serialNumber)},
                  {"calibrationDate", qs(id.calDate)},
                  {"testComment", qs(id.testComment)},
                  {"testDate", qs(id.testDate)},
                  {"side", qs(id.directionLabel)},
                  {"source", qs(id.source)},
                  {"available", s.available()}};
    QJsonArray notes;
    for (const std::string& n : summaryNotes(s))
        notes.append(qs(n));
    o["notes"] = notes;
    // The object ends here with "unavailable" added; a reader must check "available" before it
    // expects keys such as "ribs", "leds" or "limits".
    if (!s.available()) {
        o["unavailable"] = qs(s.summary.unavailable);
        return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
    }
    const TestSummary& t = s.summary;
    o["measure"] = qs(s.measure);
    o["sampleCount"] = t.sampleCount;
    o["startTimeMs"] = t.startTimeMs;
    o["samplePeriodMs"] = t.samplePeriodMs;
    o["filterClass"] = t.filterClass;
    o["preTriggerAverage"] = t.preTriggerAverage;
    o["peakInBadRun"] = t.peakInBadRun;
    QJsonArray ribs;
    for (std::size_t k = 0; k < t.channels.size(); ++k) {
        const ChannelSummary& c = t.channels[k];
        // A channel without an entry in s.ratings gets default ratings, which become null, in step
        // with summaryRows.
        const RowRatings r = k < s.ratings.size() ? s.ratings[k] : RowRatings{};
        // The flags that put a dash in the table put null here: relative for the peak, hasVc for
        // VC, noGoodSample for the rate.
        ribs.append(QJsonObject{{"rib", qs(c.name)},
                                {"region", qs(regionName(c.region))},
                                {"peakMm", number(c.relative, c.peakMm)},
                                {"peakMs", number(c.relative, c.peakMs)},
                                {"vcMaxMps", number(c.hasVc, c.vcMax)},
                                {"vcMs", number(c.hasVc, c.vcMs)},
                                {"rateMaxMps", number(!c.noGoodSample, c.rateMax)},
                                {"badPercent", c.badPercent},
                                {"peakInBadRun", c.peakInBadRun},
                                {"peakRating", ratingJson(r.peak)},
                                {"vcRating", ratingJson(r.vc)}});
    }
    o["ribs"] = ribs;
    // All LEDs are listed, also those without bad samples, unlike in qualityText.
    QJsonArray leds;
    for (const LedQuality& q : t.leds)
        leds.append(QJsonObject{{"led", qs(q.name)},
                                {"badPercent", q.badPercent},
                                {"longestRunMs", q.longestRunMs},
                                {"touchesWindow", q.touchesWindow}});
    o["leds"] = leds;
    o["limits"] = QJsonObject{{"shoulderMm", bandJson(s.limits.shoulder)},
                              {"thoraxMm", bandJson(s.limits.thorax)},
                              {"abdomenMm", bandJson(s.limits.abdomen)},
                              {"vcMps", bandJson(s.limits.vc)}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

Rgb summaryTraceColor(int k)
{
    // Colours that stay apart on screen and on paper.
    static constexpr std::array<Rgb, 12> Colors{0x1F77B4, 0xD62728, 0x2CA02C, 0xFF7F0E, 0x9467BD, 0x8C564B,
                                                0xE377C2, 0x17BECF, 0xBCBD22, 0x7F7F7F, 0x000080, 0x800000};
    // Colours repeat after twelve traces: k = 12 gets the colour of k = 0 again. The cast makes
    // the index unsigned, so the remainder stays inside the table for any k.
    return Colors[static_cast<std::size_t>(k) % Colors.size()];
}

}  // namespace torvan::session
