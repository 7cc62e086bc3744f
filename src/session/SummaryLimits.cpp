// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SummaryLimits.h"

namespace torvan::session {

namespace {

// WorldSID 50th side impact: thorax compression 28 to 50 mm with capping at 55,
// abdomen 47 to 65 mm with capping at 65, VC 1.0 m/s.
SummaryLimits worldSidLimits()
{
    // Limits not set here stay empty, so the shoulder band has no default and its values stay
    // unrated until the configuration gives a limit.
    SummaryLimits l;
    l.thorax = {28.0, 50.0, 55.0};
    // Lower and capping limits coincide at 65 mm, so with these defaults a value that reaches 65
    // is always named capping, never plain poor.
    l.abdomen = {47.0, 65.0, 65.0};
    // With a lower limit alone, VC is graded in two steps: 0.99 is good, 1.0 is poor.
    l.vc.lower = 1.0;
    return l;
}

// The band arrives holding the defaults and is overwritten level by level.
void applyConfigured(const Config& config, std::string_view typeName, std::string_view criterion, LimitBand& band)
{
    auto take = [&](std::string_view level, std::optional<double>& value) {
        const auto found = config.summaryLimitValues.find(summaryLimitKey(typeName, criterion, level));
        // A found entry is copied even when it is empty, and that is how a key without a value
        // removes a default; a missing key leaves the default alone.
        if (found != config.summaryLimitValues.end())
            value = found->second;
    };
    take(limitkey::Higher, band.higher);
    take(limitkey::Lower, band.lower);
    take(limitkey::Capping, band.capping);
}

}  // namespace

std::string summaryLimitKey(std::string_view typeName, std::string_view criterion, std::string_view level)
{
    std::string key(typeName);
    key += ' ';
    key += criterion;
    key += ' ';
    key += level;
    return key;
}

SummaryLimits defaultSummaryLimits(std::string_view typeName)
{
    // The match is exact and case-sensitive; any other type name gets four empty bands.
    return typeName == "WorldSID" ? worldSidLimits() : SummaryLimits{};
}

SummaryLimits summaryLimitsFor(const Config& config, std::string_view typeName)
{
    SummaryLimits l = defaultSummaryLimits(typeName);
    applyConfigured(config, typeName, limitkey::Shoulder, l.shoulder);
    applyConfigured(config, typeName, limitkey::Thorax, l.thorax);
    applyConfigured(config, typeName, limitkey::Abdomen, l.abdomen);
    applyConfigured(config, typeName, limitkey::Vc, l.vc);
    return l;
}

Rating rateValue(double value, const LimitBand& band)
{
    Rating r;
    if (!band.any())
        return r;
    // Reaching the capping limit is enough: 55.0 against a capping limit of 55 is capped.
    r.capped = band.capping && value >= *band.capping;
    // A higher performance limit at or above the lower one bounds nothing.
    const std::optional<double> higher = band.higher && band.lower && *band.higher >= *band.lower
                                             ? std::nullopt
                                             : band.higher;
    if (r.capped) {
        r.grade = Grade::Poor;
    } else if (higher && band.lower) {
        if (value <= *higher) {
            r.grade = Grade::Good;
        } else if (value >= *band.lower) {
            r.grade = Grade::Poor;
        } else {
            // Between the limits in three equal steps, as the sliding scales colour them.
            const double f = (value - *higher) / (*band.lower - *higher);
            // With thorax limits 28 and 50 each step is 22 / 3, about 7.33 mm: 35 gives f = 0.32
            // and is adequate, 40 gives 0.55 and is marginal, 45 gives 0.77 and is weak.
            r.grade = f < 1.0 / 3.0 ? Grade::Adequate : f < 2.0 / 3.0 ? Grade::Marginal : Grade::Weak;
        }
    } else if (higher) {
        r.grade = value <= *higher ? Grade::Good : Grade::Poor;
    } else if (band.lower) {
        // Limits in the wrong order also end here: with higher 60 and lower 50 the higher one was
        // dropped above, so 49 is good and 55 is poor.
        r.grade = value < *band.lower ? Grade::Good : Grade::Poor;
    } else {
        r.grade = Grade::Good;  // only a capping limit, and below it
    }
    return r;
}

std::string_view ratingName(const Rating& rating)
{
    // Tested before the grade, because rateValue also sets Poor on a capped rating.
    if (rating.capped)
        return "capping";
    switch (rating.grade) {
    case Grade::Good: return "good";
    case Grade::Adequate: return "adequate";
    case Grade::Marginal: return "marginal";
    case Grade::Weak: return "weak";
    case Grade::Poor: return "poor";
    case Grade::Unrated: break;
    }
    return "";
}

Rgb ratingColor(const Rating& rating)
{
    if (rating.capped)
        return 0x9C1C1C;
    switch (rating.grade) {
    case Grade::Good: return 0x8CD98C;
    case Grade::Adequate: return 0xFFEE70;
    case Grade::Marginal: return 0xFFB550;
    case Grade::Weak: return 0xC8996A;
    case Grade::Poor: return 0xF07F78;
    case Grade::Unrated: break;
    }
    return colors::White;
}

Rgb ratingTextColor(const Rating& rating) { return rating.capped ? colors::White : colors::Black; }

}  // namespace torvan::session
