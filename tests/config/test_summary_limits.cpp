// SPDX-License-Identifier: GPL-3.0-or-later
// The test summary's limits read from the configuration file, and the ratings
// they give.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "IniTest.h"
#include "config/ReadINIfile.h"
#include "session/SummaryLimits.h"
#include "support/FakeOperator.h"

using torvan::Config;
using torvan::testing::FakeOperator;
using torvan::testing::IniTest;
using torvan::testing::templateText;

namespace {

// The test summary's limits: optional keys, each taking its default where the
// file is silent, without a popup.
TEST_F(IniTest, SummaryLimitsTakeTheirDefaultsWhereTheFileIsSilent)
{
    using torvan::session::summaryLimitsFor;
    const std::string shipped = templateText();
    // The +2 keeps the line break in front of the header, so the last line before the section
    // stays terminated. Everything from the header to the end of the template is dropped.
    const std::string withoutSection = shipped.substr(0, shipped.find("\r\n[Test_Summary_Limits]") + 2);
    struct Case {
        const char* what;
        std::string text;
    };
    // A key that is absent or holds no number falls back to the default, but a key present with an
    // empty value switches that limit off. The last case appends its line to the end of the text,
    // so it reaches Test_Summary_Limits only while that section is the last one in the template
    // and the template ends with a line break.
    const Case cases[] = {
        {"as shipped", shipped},
        {"no section", withoutSection},
        {"capping without a value", withValue(shipped, "Test_Summary_Limits", "WorldSID Thorax Deflection Capping", "")},
        {"a higher limit of 30", withValue(shipped, "Test_Summary_Limits", "WorldSID Thorax Deflection Higher Performance", "30")},
        {"a VC limit that is no number", withValue(shipped, "Test_Summary_Limits", "WorldSID VC Lower Performance", "fast")},
        {"another type's limit", shipped + "50th Male Thorax Deflection Higher Performance = 22\r\n"},
    };
    const torvan::session::SummaryLimits defaults = torvan::session::defaultSummaryLimits("WorldSID");
    // Two empty optionals compare equal, so without this check the comparisons below could pass
    // although no default exists.
    ASSERT_TRUE(defaults.thorax.lower && defaults.abdomen.capping && defaults.vc.lower);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write("Torvan_6_0.ini", k.text);
        Config c;
        FakeOperator quiet;
        ASSERT_EQ(torvan::ReadINIfile(c, quiet, dir), 0);
        EXPECT_TRUE(quiet.popups().empty());
        const torvan::session::SummaryLimits ws = summaryLimitsFor(c, "WorldSID");
        // The expectations hang on the label text: rewording a label in the table without changing
        // it here and in the 50th Male check makes its case expect the plain defaults.
        const bool empty = std::string(k.what) == "capping without a value";
        const bool thirty = std::string(k.what) == "a higher limit of 30";
        EXPECT_EQ(ws.thorax.higher, thirty ? std::optional<double>(30.0) : defaults.thorax.higher);
        EXPECT_EQ(ws.thorax.lower, defaults.thorax.lower);
        EXPECT_EQ(ws.thorax.capping, empty ? std::nullopt : defaults.thorax.capping);
        EXPECT_EQ(ws.abdomen.higher, defaults.abdomen.higher);
        EXPECT_EQ(ws.abdomen.capping, defaults.abdomen.capping);
        EXPECT_EQ(ws.vc.lower, defaults.vc.lower);
        EXPECT_FALSE(ws.shoulder.any());
        // The other types have none unless the file gives them.
        const torvan::session::SummaryLimits h3 = summaryLimitsFor(c, "50th Male");
        EXPECT_EQ(h3.thorax.higher, std::string(k.what) == "another type's limit" ? std::optional<double>(22.0)
                                                                                   : std::nullopt);
        EXPECT_FALSE(h3.thorax.lower);
        // The type name must match as a whole: "WorldSID 5th" begins with "WorldSID" but must not
        // pick up its limits.
        EXPECT_FALSE(summaryLimitsFor(c, "WorldSID 5th").any());
    }
}

TEST(SummaryRating, ValuesAreRatedBetweenTheirLimits)
{
    using torvan::session::Grade;
    // The values are the higher, lower and capping limits in that order. Smaller measurements are
    // better, so the higher performance limit is the smallest number.
    const torvan::session::LimitBand thorax{28.0, 50.0, 55.0};
    const torvan::session::LimitBand vcOnly{std::nullopt, 1.0, std::nullopt};
    struct Case {
        double value;
        const torvan::session::LimitBand* band;
        Grade grade;
        bool capped;
        const char* name;
    };
    // Between 28 and 50 the range is split into thirds of about 7.33, with borders near 35.33 and
    // 42.67: 30 is adequate, 40 marginal and 45 weak. The limits themselves are inclusive: 28 is
    // still good, 50 is already poor and 55 already capped. With only a lower limit there are no
    // steps between, so 0.99 is good and 1.0 poor.
    const Case cases[] = {
        {20.0, &thorax, Grade::Good, false, "good"},
        {28.0, &thorax, Grade::Good, false, "good"},
        {30.0, &thorax, Grade::Adequate, false, "adequate"},  // first third of 28 .. 50
        {40.0, &thorax, Grade::Marginal, false, "marginal"},
        {45.0, &thorax, Grade::Weak, false, "weak"},
        {50.0, &thorax, Grade::Poor, false, "poor"},
        {55.0, &thorax, Grade::Poor, true, "capping"},
        {0.99, &vcOnly, Grade::Good, false, "good"},
        {1.0, &vcOnly, Grade::Poor, false, "poor"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        const torvan::session::Rating r = torvan::session::rateValue(k.value, *k.band);
        EXPECT_EQ(r.grade, k.grade);
        EXPECT_EQ(r.capped, k.capped);
        EXPECT_EQ(torvan::session::ratingName(r), k.name);
    }
    EXPECT_EQ(torvan::session::rateValue(40.0, torvan::session::LimitBand{}).grade, Grade::Unrated);
    EXPECT_EQ(torvan::session::ratingName(torvan::session::rateValue(40.0, torvan::session::LimitBand{})), "");
    // Each grade has a colour of its own.
    std::set<torvan::Rgb> colours;
    // One value for each grade plus a capped one. 50 and 55 are both Poor, so six colours require
    // that the colour also depends on the capped flag.
    for (double v : {20.0, 30.0, 40.0, 45.0, 50.0, 55.0})
        colours.insert(torvan::session::ratingColor(torvan::session::rateValue(v, thorax)));
    EXPECT_EQ(colours.size(), 6u);
}

}  // namespace
