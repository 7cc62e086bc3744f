// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Limits the test summary rates its values against: per instrument type, for
// each criterion a higher performance limit, a lower performance limit and a
// capping limit, read from a section of their own in "Torvan_6_0.ini"
// (Config::summaryLimitValues). A key that is absent takes its default without
// a word; a key present without a value means "no such limit".

#include <optional>
#include <string>
#include <string_view>

#include "common/Operator.h"
#include "config/Config.h"

namespace torvan::session {

struct LimitBand {
    std::optional<double> higher;   // at or below: good
    std::optional<double> lower;    // at or above: poor
    std::optional<double> capping;  // at or above: capped
    bool any() const { return higher || lower || capping; }
};

// Deflection limits in mm, VC limits in m/s.
struct SummaryLimits {
    LimitBand shoulder;
    LimitBand thorax;
    LimitBand abdomen;
    LimitBand vc;
    bool any() const { return shoulder.any() || thorax.any() || abdomen.any() || vc.any(); }
};

namespace limitkey {
inline constexpr const char* Shoulder = "Shoulder Deflection";
inline constexpr const char* Thorax = "Thorax Deflection";
inline constexpr const char* Abdomen = "Abdomen Deflection";
inline constexpr const char* Vc = "VC";
inline constexpr const char* Higher = "Higher Performance";
inline constexpr const char* Lower = "Lower Performance";
inline constexpr const char* Capping = "Capping";
}  // namespace limitkey

// "<type name> <criterion> <level>", e.g. "WorldSID Thorax Deflection Capping".
std::string summaryLimitKey(std::string_view typeName, std::string_view criterion, std::string_view level);

// The built-in limits of a type (its plain type name): the WorldSID 50th
// side-impact values; none for the other types.
SummaryLimits defaultSummaryLimits(std::string_view typeName);

// The limits of a type: each one as the configuration gives it, else its default.
SummaryLimits summaryLimitsFor(const Config& config, std::string_view typeName);

// A value's place between the limits of its criterion.
enum class Grade { Unrated, Good, Adequate, Marginal, Weak, Poor };
struct Rating {
    Grade grade = Grade::Unrated;
    bool capped = false;
};
Rating rateValue(double value, const LimitBand& band);

// "good", "adequate", "marginal", "weak", "poor", "capping"; "" when unrated.
std::string_view ratingName(const Rating& rating);
// Background of a rated value (a light tint readable with ratingTextColor), and its text colour.
Rgb ratingColor(const Rating& rating);
Rgb ratingTextColor(const Rating& rating);

}  // namespace torvan::session
