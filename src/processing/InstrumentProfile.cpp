// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/InstrumentProfile.h"

#include <algorithm>

#include "common/Text.h"

namespace torvan {

namespace {

// ---- LED table designations

constexpr LedDesignation PolarLeds[] = {{"4", "OUTER"},  {"5", "OUTER"},  {"6", "OUTER"},
                                        {"4", "MIDDLE"}, {"5", "MIDDLE"}, {"6", "MIDDLE"}};
// Each entry's position is the LED number less one, so the order is part of the data: the six left
// ribs come first, then the six right ones. LED 7, at index 6, is rib 1 on the right. Both 12-LED
// Hybrid profiles share this table.
constexpr LedDesignation HybridLeds[] = {{"1", "LEFT"},  {"2", "LEFT"},  {"3", "LEFT"},  {"4", "LEFT"},
                                         {"5", "LEFT"},  {"6", "LEFT"},  {"1", "RIGHT"}, {"2", "RIGHT"},
                                         {"3", "RIGHT"}, {"4", "RIGHT"}, {"5", "RIGHT"}, {"6", "RIGHT"}};
// Shared by two profiles: SidIIs takes all six rows, Ballistic only the first three through
// first(3). A change to the leading rows reaches both, and the table must keep at least three.
constexpr LedDesignation SixRibLeds[] = {{"1", "MIDDLE"}, {"2", "MIDDLE"}, {"3", "MIDDLE"},
                                         {"4", "MIDDLE"}, {"5", "MIDDLE"}, {"6", "MIDDLE"}};
// The rib cell stays blank here and the position carries the whole designation. The inner and
// trailing spaces pad every text to 12 characters.
constexpr LedDesignation SternumLeds[] = {{"", "UPPER  LEFT "}, {"", "MIDDLE LEFT "}, {"", "LOWER  LEFT "},
                                          {"", "UPPER  RIGHT"}, {"", "MIDDLE RIGHT"}, {"", "LOWER  RIGHT"}};
// Three LEDs per rib, in the order rear, middle, front, so the rib index is (led - 1) / 3 and the
// place within it (led - 1) % 3. LED 8 gives 2 and 1: rib 3, middle.
constexpr LedDesignation WorldSidLeds[] = {
    {"1", "REAR"}, {"1", "MIDDLE"}, {"1", "FRONT"}, {"2", "REAR"}, {"2", "MIDDLE"}, {"2", "FRONT"},
    {"3", "REAR"}, {"3", "MIDDLE"}, {"3", "FRONT"}, {"4", "REAR"}, {"4", "MIDDLE"}, {"4", "FRONT"},
    {"5", "REAR"}, {"5", "MIDDLE"}, {"5", "FRONT"}, {"6", "REAR"}, {"6", "MIDDLE"}, {"6", "FRONT"}};

// ---- ambient-light channels

constexpr AmbientChannel LeftRight[] = {{"LE", "99", "_Amb_Left"}, {"RI", "99", "_Amb_Right"}};
// The alternate names are blank because the profiles using this table have AlternateNames::None.
constexpr AmbientChannel TopBottomMiddle[] = {{"TO", "99", ""}, {"BO", "99", ""}, {"MI", "99", ""}};
constexpr AmbientChannel LeftRightMiddle[] = {{"LE", "99", ""}, {"RI", "99", ""}, {"MI", "99", ""}};
// The three RE channels come before the three BL ones, each group in the order TO, BO, MI, so
// entries i and i + 3 share the first fine location.
constexpr AmbientChannel RedBlue[] = {{"TO", "RE", "_Amb_Top_R"}, {"BO", "RE", "_Amb_Bot_R"},
                                      {"MI", "RE", "_Amb_Mid_R"}, {"TO", "BL", "_Amb_Top_B"},
                                      {"BO", "BL", "_Amb_Bot_B"}, {"MI", "BL", "_Amb_Mid_B"}};

// ---- plot choices

constexpr PlotEntry PlanarPlots[] = {{0, "all X"}, {1, "all Y"}, {3, "Ambient Light"}};
// The value, not the position in the list, identifies a plot: the fourth entry has value 16. Value
// 2, "all Z" in SpatialPlots, is left out because these LEDs have two coordinates, and Ambient
// Light keeps 3 all the same. Values 16 to 21 must agree with the ranges in the Hybrid outlines.
constexpr PlotEntry HybridPlots[] = {{0, "all X"},     {1, "all Y"},     {3, "Ambient Light"}, {16, "Rib 1 XY"},
                                     {17, "Rib 2 XY"}, {18, "Rib 3 XY"}, {19, "Rib 4 XY"},     {20, "Rib 5 XY"},
                                     {21, "Rib 6 XY"}};
constexpr PlotEntry SpatialPlots[] = {{0, "all X"}, {1, "all Y"}, {2, "all Z"}, {3, "Ambient Light"}};
// The third number holds an entry back until the derived columns exist. A converted set has 61
// columns, too few for 63 or 75. With the 73 columns LengthCalcs expects, the two entries at 63
// are offered; the 18 length changes it adds make 91, which also admits those at 75. Values 28 to
// 33 are the XY plots and 34 to 39 the YZ plots of the same six ribs, and WorldSidOutlines and
// WorldSid5Outlines refer to them by these values.
constexpr PlotEntry WorldSidPlots[] = {
    {4, "ribs 1-3 X"},        {5, "ribs 4-6 X"},      {6, "ribs 1-3 Y"},      {7, "ribs 4-6 Y"},
    {8, "ribs 1-3 Z"},        {9, "ribs 4-6 Z"},      {10, "Ambient Light"},  {11, "Uncorr. SP/IRT", 63},
    {12, "X Corrected IRT", 63}, {13, "Shldr Len Chg", 75}, {14, "T1-T3 Len Chg", 75}, {15, "A1-A2 Len Chg", 75},
    {28, "Shoulder XY"},      {29, "Thorax 1 XY"},    {30, "Thorax 2 XY"},    {31, "Thorax 3 XY"},
    {32, "Abdomen 1 XY"},     {33, "Abdomen 2 XY"},   {34, "Shoulder YZ"},    {35, "Thorax 1 YZ"},
    {36, "Thorax 2 YZ"},      {37, "Thorax 3 YZ"},    {38, "Abdomen 1 YZ"},   {39, "Abdomen 2 YZ"}};

// ---- "Range" outlines of the rib's travel

constexpr OutlinePoint Hybrid50Range[] = {{93.5, 90}, {88.7, 55}, {29, 36}, {-29, 36}, {-88.7, 55}, {-93.5, 90}};
constexpr OutlinePoint Hybrid5Range[] = {{68.3, 95}, {65, 40}, {-65, 40}, {-68.3, 95}};
// Serves all six XY plots of the WorldSid profile; the smaller WorldSid5th has separate upper and
// lower shapes instead.
constexpr OutlinePoint WorldSidXy[] = {{-110, 131}, {-25, 29}, {-25, -29}, {-110, -131}};
// Used for values 34 to 36, so it covers the Thorax 1 and Thorax 2 YZ plots as well as the
// shoulder. Unlike the XY outline it is not symmetric about 0: it reaches 88 one way and -134 the
// other.
constexpr OutlinePoint WorldSidShoulderYz[] = {{-110, 88},  {-65, 88},   {-45, 80},   {-25, 33},
                                               {-25, -74},  {-45, -110}, {-70, -134}, {-110, -134}};
// Used for values 37 to 39, which are Thorax 3 and both abdomen ribs.
constexpr OutlinePoint WorldSidAbdomenYz[] = {{-110, 85}, {-88, 85},   {-45, 70},   {-25, 50},
                                              {-25, -50}, {-45, -80},  {-80, -110}, {-110, -110}};
// "Upper" here means the shoulder, Thorax 1 and Thorax 2 (values 28 to 30); the lower shape takes
// Thorax 3 and the abdomen ribs (31 to 33).
constexpr OutlinePoint WorldSid5UpperXy[] = {{-100, 110}, {-25, 28}, {-25, -28}, {-100, -110}};
constexpr OutlinePoint WorldSid5LowerXy[] = {{-100, 120}, {-25, 28}, {-25, -28}, {-100, -120}};
constexpr OutlinePoint WorldSid5UpperYz[] = {{-100, 65}, {-70, 65}, {-25, 30}, {-25, -70}, {-70, -120}, {-100, -120}};
constexpr OutlinePoint WorldSid5LowerYz[] = {{-100, 105}, {-25, 33}, {-25, -33}, {-100, -105}};

constexpr RangeOutline Hybrid50Outlines[] = {{16, 21, Hybrid50Range}};
constexpr RangeOutline Hybrid5Outlines[] = {{16, 21, Hybrid5Range}};
// The ranges include both ends, do not overlap and together cover 28 to 39, so each rib plot has
// exactly one outline. Value 36, "Thorax 2 YZ", falls in the second. Renumbering WorldSidPlots
// means changing these bounds too.
constexpr RangeOutline WorldSidOutlines[] = {{28, 33, WorldSidXy}, {34, 36, WorldSidShoulderYz}, {37, 39, WorldSidAbdomenYz}};
constexpr RangeOutline WorldSid5Outlines[] = {
    {28, 30, WorldSid5UpperXy}, {31, 33, WorldSid5LowerXy}, {34, 36, WorldSid5UpperYz}, {37, 39, WorldSid5LowerYz}};

// Also the default of the Polar profile, although that one is mounted on a side.
constexpr std::string_view CentreLine = "CENTER in X Dir";
// Contains "Left", the word lengthChangeSide looks for when it returns +1.
constexpr std::string_view LeftSide = "Left Side";

// In the order of DeviceType.
const InstrumentProfile Profiles[] = {
    {
        .type = Polar, .name = "Polar",
        .ledCount = 6, .coordsPerLed = 2, .ambientCount = 2, .convertedColumns = 15, .samplePeriodMs = 0.1,
        .dummyLetters = "PE", .codeAxes = "X/Y", .ledCodes = LedCodeSource::Ribs,
        .designations = PolarLeds, .ambient = LeftRight,
        .sides = true, .fileSide = CentreLine, .sideConversion = SideConversion::Rotate41,
        .testObjectEntry = 2, .positionEntry = 0, .linearBufferMaxMs = 30000, .postTriggerMaxMs = 30000,
        .triggerSetting = false, .rawWords = false, .derivedChannels = false, .shoulderCorrected = false,
        .alternateNames = AlternateNames::None, .amplitudeClasses = {},
        .plotEntries = PlanarPlots, .outlines = {}, .adjustableKey = {},
        .identity = {0, {"Polar"}}, .fileType = {0, {"Polar"}},
        .summary = {.deflectionAxis = 0, .sideRibs = false},
    },
    {
        .type = Hybrid5th, .name = "5th Female",
        .ledCount = 12, .coordsPerLed = 2, .ambientCount = 2, .convertedColumns = 27, .samplePeriodMs = 0.1,
        .dummyLetters = "HF", .codeAxes = "X/Y", .ledCodes = LedCodeSource::HybridConfig,
        .designations = HybridLeds, .ambient = LeftRight,
        .sides = false, .fileSide = CentreLine, .sideConversion = SideConversion::None,
        .testObjectEntry = 0, .positionEntry = 1, .linearBufferMaxMs = 30000, .postTriggerMaxMs = 30000,
        .triggerSetting = true, .rawWords = false, .derivedChannels = false, .shoulderCorrected = false,
        .alternateNames = AlternateNames::Hybrid, .amplitudeClasses = {75, 150, 0},
        .plotEntries = HybridPlots, .outlines = Hybrid5Outlines, .adjustableKey = {},
        // An instrument that names no known installation is taken for a 5th female.
        .identity = {7, {""}}, .fileType = {4, {"5th"}},
        .summary = {.deflectionAxis = 0, .sideRibs = false, .vcScale = 1.3, .vcD0M = 0.187},
    },
    {
        .type = Hybrid50th, .name = "50th Male",
        .ledCount = 12, .coordsPerLed = 2, .ambientCount = 2, .convertedColumns = 27, .samplePeriodMs = 0.1,
        .dummyLetters = "H3", .codeAxes = "X/Y", .ledCodes = LedCodeSource::HybridConfig,
        .designations = HybridLeds, .ambient = LeftRight,
        .sides = false, .fileSide = CentreLine, .sideConversion = SideConversion::None,
        .testObjectEntry = 0, .positionEntry = 1, .linearBufferMaxMs = 30000, .postTriggerMaxMs = 30000,
        .triggerSetting = true, .rawWords = false, .derivedChannels = false, .shoulderCorrected = false,
        .alternateNames = AlternateNames::Hybrid, .amplitudeClasses = {90, 196, 0},
        .plotEntries = HybridPlots, .outlines = Hybrid50Outlines, .adjustableKey = "50th ADJ",
        .identity = {2, {"50th"}}, .fileType = {5, {"50th"}},
        .summary = {.deflectionAxis = 0, .sideRibs = false, .vcScale = 1.3, .vcD0M = 0.229},
    },
    {
        .type = SidIIs, .name = "SIDIIs",
        .ledCount = 6, .coordsPerLed = 3, .ambientCount = 3, .convertedColumns = 22, .samplePeriodMs = 0.1,
        .dummyLetters = "S2", .codeAxes = "XYZ", .ledCodes = LedCodeSource::SidIIsRibs,
        .designations = SixRibLeds, .ambient = TopBottomMiddle,
        .sides = true, .fileSide = LeftSide, .sideConversion = SideConversion::MirrorAxis,
        .testObjectEntry = 0, .positionEntry = 1, .linearBufferMaxMs = 30000, .postTriggerMaxMs = 30000,
        .triggerSetting = true, .rawWords = false, .derivedChannels = false, .shoulderCorrected = false,
        .alternateNames = AlternateNames::None, .amplitudeClasses = {},
        .plotEntries = SpatialPlots, .outlines = {}, .adjustableKey = {},
        .identity = {3, {"SIDIIs"}}, .fileType = {6, {"SIDIIs"}},
        .summary = {.deflectionAxis = 1, .sideRibs = true, .vcScale = 1.0, .vcD0M = 0.138},
    },
    {
        .type = Ballistic, .name = "Ballistic",
        .ledCount = 3, .coordsPerLed = 3, .ambientCount = 3, .convertedColumns = 13, .samplePeriodMs = 0.05,
        .dummyLetters = "BA", .codeAxes = "XYZ", .ledCodes = LedCodeSource::Ribs,
        .designations = std::span<const LedDesignation>(SixRibLeds).first(3), .ambient = TopBottomMiddle,
        .sides = false, .fileSide = CentreLine, .sideConversion = SideConversion::None,
        .testObjectEntry = 0, .positionEntry = 1, .linearBufferMaxMs = 30000, .postTriggerMaxMs = 30000,
        .triggerSetting = true, .rawWords = false, .derivedChannels = false, .shoulderCorrected = false,
        .alternateNames = AlternateNames::None, .amplitudeClasses = {},
        .plotEntries = SpatialPlots, .outlines = {}, .adjustableKey = {},
        .identity = {4, {"Ballistic"}}, .fileType = {7, {"Ballistic"}},
        .summary = {.deflectionAxis = 1, .sideRibs = false},
    },
    {
        .type = WorldSid, .name = "WorldSID",
        .ledCount = 18, .coordsPerLed = 3, .ambientCount = 6, .convertedColumns = 61, .samplePeriodMs = 0.1,
        .dummyLetters = "WS", .codeAxes = "XYZ", .ledCodes = LedCodeSource::WorldSidConfig,
        .designations = WorldSidLeds, .ambient = RedBlue,
        .sides = true, .fileSide = LeftSide, .sideConversion = SideConversion::MirrorAxis,
        .testObjectEntry = 0, .positionEntry = 1, .linearBufferMaxMs = 25000, .postTriggerMaxMs = 25000,
        .triggerSetting = true, .rawWords = true, .derivedChannels = true, .shoulderCorrected = true,
        .alternateNames = AlternateNames::WorldSid, .amplitudeClasses = {240, 75, 80},
        .plotEntries = WorldSidPlots, .outlines = WorldSidOutlines, .adjustableKey = {},
        .identity = {6, {"WorldSID"}}, .fileType = {3, {"WorldSID"}},
        .summary = {.deflectionAxis = 1, .sideRibs = true, .vcScale = 1.0, .vcD0M = 0.170},
    },
    {
        .type = Hybrid50th3D, .name = "50th 3D",
        .ledCount = 6, .coordsPerLed = 3, .ambientCount = 3, .convertedColumns = 22, .samplePeriodMs = 0.1,
        .dummyLetters = "H3", .codeAxes = "XYZ", .ledCodes = LedCodeSource::Sternum,
        .designations = SternumLeds, .ambient = LeftRightMiddle,
        .sides = false, .fileSide = CentreLine, .sideConversion = SideConversion::None,
        .testObjectEntry = 0, .positionEntry = 1, .linearBufferMaxMs = 30000, .postTriggerMaxMs = 30000,
        .triggerSetting = true, .rawWords = false, .derivedChannels = false, .shoulderCorrected = false,
        .alternateNames = AlternateNames::None, .amplitudeClasses = {90, 196, 0},
        .plotEntries = SpatialPlots, .outlines = {}, .adjustableKey = {},
        .identity = {1, {"50th 3D"}}, .fileType = {1, {"50th 3D"}},
        .summary = {.deflectionAxis = 0, .sideRibs = false, .vcScale = 1.3, .vcD0M = 0.229},
    },
    {
        .type = WorldSid5th, .name = "WorldSID 5th",
        .ledCount = 18, .coordsPerLed = 3, .ambientCount = 6, .convertedColumns = 61, .samplePeriodMs = 0.1,
        .dummyLetters = "WF", .codeAxes = "XYZ", .ledCodes = LedCodeSource::WorldSidConfig,
        .designations = WorldSidLeds, .ambient = RedBlue,
        .sides = true, .fileSide = LeftSide, .sideConversion = SideConversion::MirrorAxis,
        .testObjectEntry = 0, .positionEntry = 1, .linearBufferMaxMs = 25000, .postTriggerMaxMs = 30000,
        .triggerSetting = true, .rawWords = true, .derivedChannels = true, .shoulderCorrected = false,
        .alternateNames = AlternateNames::WorldSid, .amplitudeClasses = {200, 65, 80},
        .plotEntries = WorldSidPlots, .outlines = WorldSid5Outlines, .adjustableKey = {},
        .identity = {5, {"WorldSID Female", "WorldSID 5th"}}, .fileType = {2, {"WorldSID"}, "5th"},
        .summary = {.deflectionAxis = 1, .sideRibs = true, .vcScale = 1.0, .vcD0M = 0.138},
    },
};

// The first profile, in the order of `rank`, whose match says yes.
template <class Match>
const InstrumentProfile* firstMatch(std::string_view text, Match match)
{
    const InstrumentProfile* best = nullptr;
    for (const InstrumentProfile& p : Profiles) {
        const TextMatch& m = match(p);
        // A negative rank takes the profile out of the search. The whole table is scanned because
        // rank, not table position, decides. For the identity "50th 3D", Hybrid50th matches with
        // rank 2 and Hybrid50th3D later replaces it with rank 1. The strict comparison would leave
        // the earlier entry in place on equal ranks.
        if (m.rank >= 0 && m.matches(text) && (!best || m.rank < match(*best).rank))
            best = &p;
    }
    return best;
}

}  // namespace

bool TextMatch::matches(std::string_view text) const
{
    // The extra key is a further condition, not an alternative: the file type "WorldSID" alone
    // fails here for WorldSid5th, which also needs "5th", and is left to the WorldSid entry.
    if (!alsoNeeds.empty() && !contains(text, alsoNeeds))
        return false;
    return std::any_of(anyOf.begin(), anyOf.end(), [&](std::string_view key) {
        // A slot of anyOf that was not filled is a default string_view with null data. It must be
        // turned away before the empty() test, since it is empty too and would otherwise match
        // every text. {"Polar"} leaves such a second slot.
        return !key.data() ? false : key.empty() || contains(text, key);
    });
}

LedDesignation InstrumentProfile::designation(int led) const
{
    // The bound is the size of the designation span, not ledCount. The test for less than 1 has to
    // stand on its own: 0 would pass the size comparison and then index position -1. For
    // Ballistic, whose span has three rows, LED 4 gives blank cells.
    if (led < 1 || static_cast<std::size_t>(led) > designations.size())
        return {};
    return designations[static_cast<std::size_t>(led - 1)];
}

bool InstrumentProfile::isAdjustable(std::string_view identityText) const
{
    // The empty test comes first because a substring search finds an empty key in any text, which
    // would make every profile without a variant adjustable. Only Hybrid50th sets a key; "50th
    // ADJ" also contains its identity key "50th", so profileForIdentity leads to the profile that
    // can recognise the variant.
    return !adjustableKey.empty() && contains(identityText, adjustableKey);
}

// The span views the static table, so it stays valid for the whole run and its length follows the
// number of entries.
std::span<const InstrumentProfile> instrumentProfiles() { return Profiles; }

const InstrumentProfile& profileOf(DeviceType type)
{
    const int index = static_cast<int>(type);
    // The lookup is by position and does not compare the entry's own type field, so Profiles must
    // stay in DeviceType order. The range check covers numbers cast to the enum from elsewhere.
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(Profiles))
        return Profiles[Hybrid5th];
    return Profiles[index];
}

const InstrumentProfile& profileForIdentity(std::string_view identityText)
{
    // Ranks settle texts that fit several entries: "WorldSID Female" matches WorldSid at rank 6
    // and WorldSid5th at rank 5, and the latter wins.
    const InstrumentProfile* p = firstMatch(identityText, [](const InstrumentProfile& q) -> const TextMatch& {
        return q.identity;
    });
    return p ? *p : Profiles[Hybrid5th];
}

const InstrumentProfile* profileForFileType(std::string_view typeText)
{
    // The fileType ranks are separate from the identity ranks. "WorldSID 5th" fits Hybrid5th (4),
    // WorldSid (3) and WorldSid5th (2), so the last is returned. There is no fallback as in
    // profileForIdentity: the null is passed on, and callers must test it before use.
    return firstMatch(typeText, [](const InstrumentProfile& q) -> const TextMatch& { return q.fileType; });
}

std::string_view typeDisplayName(int type)
{
    // Takes a plain int, so an unknown number can be shown as such rather than under the name of
    // the 5th female, as going through profileOf would do.
    if (type < 0 || static_cast<std::size_t>(type) >= std::size(Profiles))
        return "undefined";
    return Profiles[type].name;
}

}  // namespace torvan
