// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What each kind of installation is, in one table: its channels, LEDs and their
// designations, the dummy letters and ambient sensors of its channel codes, how
// its coordinates turn into the dummy frame, the plots it offers, and the texts
// that name it. Everything that differs between installations is read from
// here; adding an installation is adding an entry (and its screen pictures, see
// ui/ScreenProfile.h).

#include <array>
#include <span>
#include <string_view>

#include "processing/DeviceType.h"

namespace torvan {

// The cells "RIB" and "POSITION" of one LED table row.
struct LedDesignation {
    std::string_view rib;
    std::string_view position;
};

// One ambient-light channel: fine locations 1 and 2 of its code ("LE" "99",
// "TO" "RE") and its name in the alternate CSV layout.
struct AmbientChannel {
    std::string_view fine1;
    std::string_view fine2;
    std::string_view alternateName;
};

// Where characters 4 to 13 of an LED's code (main location and fine locations 1
// and 2) come from.
enum class LedCodeSource {
    WorldSidConfig,  // the configuration's WorldSID fragments of the mounting side
    HybridConfig,    // the configuration's Hybrid III fragments
    SidIIsRibs,      // shoulder, thorax and abdomen ribs by the "RIB" number
    Sternum,         // "STRN", upper / middle / lower, left / right
    Ribs,            // "RIBS", '0' and the "RIB" digit, the "POSITION" cell
};

// How the instrument's coordinates are turned into the dummy frame for a side.
enum class SideConversion {
    None,
    Rotate41,    // the LED pairs are turned by 41 degrees about the origin
    MirrorAxis,  // X (right side) or Y (left side) negated
};

// Column names of the alternate CSV layout.
enum class AlternateNames { None, Hybrid, WorldSid };

struct PlotEntry {
    int value;
    std::string_view entry;
    int minColumns = 0;  // offered only when the data set has this many columns
};

struct OutlinePoint {
    double horizontal;
    double vertical;
};

// The "Range" outline drawn with the trajectory plots firstValue .. lastValue.
struct RangeOutline {
    int firstValue;
    int lastValue;
    std::span<const OutlinePoint> points;
};

// How a text names the installation: it contains one of anyOf (an empty first
// key matches any text) and, when given, alsoNeeds. The profiles are tried in
// the order of rank; the first that matches wins.
struct TextMatch {
    int rank = -1;  // -1: never named this way
    std::array<std::string_view, 2> anyOf{};
    std::string_view alsoNeeds{};
    bool matches(std::string_view text) const;
};

// Channel amplitude classes of the LED channels (0: the general class).
struct AmplitudeClasses {
    int x = 0;
    int y = 0;
    int z = 0;
};

// What the test summary takes of the installation.
struct SummaryTraits {
    // The LED coordinate compression moves (0 X, 1 Y), where the installation has
    // no derived deflections; compression lowers it in the instrument's frame.
    int deflectionAxis = 0;
    // Its ribs are the shoulder, thorax 1 to 3 and abdomen 1 and 2, one row each.
    bool sideRibs = false;
    // The viscous criterion VC = vcScale * V * D / vcD0M (D in m); vcScale 0: none.
    double vcScale = 0.0;
    double vcD0M = 0.0;
};

struct InstrumentProfile {
    DeviceType type;
    std::string_view name;  // the type as the files name it
    int ledCount;
    int coordsPerLed;
    int ambientCount;
    int convertedColumns;  // time included, before derived channels
    double samplePeriodMs;

    std::string_view dummyLetters;  // fine location 3 of the LED codes
    std::string_view codeAxes;      // the LED table's axis field: "X/Y" or "XYZ"
    LedCodeSource ledCodes;
    std::span<const LedDesignation> designations;  // LED 1 first
    std::span<const AmbientChannel> ambient;

    bool sides;                      // mounted on the left or the right; else on the centre line
    std::string_view fileSide;       // the side of a file that names none
    SideConversion sideConversion;
    int testObjectEntry;             // first entries of the ISO rings
    int positionEntry;
    int linearBufferMaxMs;           // longest linear recording
    int postTriggerMaxMs;            // what the instrument's arm refusal names
    bool triggerSetting;             // the trigger input can be set
    bool rawWords;                   // above serial 100: raw sensor words, a calibration file and a reported side
    bool derivedChannels;            // IR-TRACC style and length-change channels
    bool shoulderCorrected;          // the shoulder rib has a corrected deflection too
    AlternateNames alternateNames;
    AmplitudeClasses amplitudeClasses;
    std::span<const PlotEntry> plotEntries;
    std::span<const RangeOutline> outlines;
    std::string_view adjustableKey;  // identity text of the variant whose LED table the instrument keeps

    TextMatch identity;  // the instrument's answer to WHO_ARE_YOU
    TextMatch fileType;  // the "Torvan Type" line of a data file
    SummaryTraits summary;

    // The LED designation of LED `led` (1-based); blank cells outside the table.
    LedDesignation designation(int led) const;
    // The value of `text` has the variant's adjustable LED table.
    bool isAdjustable(std::string_view identityText) const;
};

// Every installation, in the order of its DeviceType.
std::span<const InstrumentProfile> instrumentProfiles();
// The profile of a type; a value outside the table gives the Hybrid III 5th's.
const InstrumentProfile& profileOf(DeviceType type);
// The installation an identity text names (any unknown text: the 5th female).
const InstrumentProfile& profileForIdentity(std::string_view identityText);
// The installation a file's type text names; null when it names none.
const InstrumentProfile* profileForFileType(std::string_view typeText);
// The name of a type; "undefined" outside the table.
std::string_view typeDisplayName(int type);

}  // namespace torvan
