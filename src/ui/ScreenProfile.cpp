// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ScreenProfile.h"

#include <iterator>

namespace torvan::ui {

namespace {

// Holds one constant row of screen settings per instrument type and hands out the row for a given
// type. The lookup goes by position, not by the row's type field, so a row's place in the table
// must equal its DeviceType number, and a new type needs its row at the matching place. The legend
// texts stand before the table because the three-dimensional sternum row keeps only a view of
// them. Texts, table and views are all static, so a returned reference stays valid for the whole
// run.
constexpr std::string_view SternumLegend[] = {"UP LE", "MI LE", "LO LE", "UP RI", "MI RI", "LO RI"};

// In the order of DeviceType.
const ScreenProfile Screens[] = {
    {.type = Polar, .sternumColumns = false,
     .liveSideSwitch = true, .viewOff = "Dummy", .viewOn = "Torvan", .liveHorizontal = "Y-axis (mm)", .liveVertical = "X (mm)",
     .viewAxis = {}, .liveMarkers = LiveMarkers::PolarRotated, .livePalette = LivePalette::PerRib, .liveLedLimit = 6,
     .liveLegend = {}, .diagnostics = DiagnosticsLayout::Plain, .legendWithoutMainLocation = false,
     .currentPositionsYFirst = false},
    {.type = Hybrid5th, .sternumColumns = false,
     .liveSideSwitch = false, .viewOff = {}, .viewOn = {}, .liveHorizontal = "Y-axis (mm)", .liveVertical = "X (mm)",
     .viewAxis = {}, .liveMarkers = LiveMarkers::Planar, .livePalette = LivePalette::PerLed, .liveLedLimit = 0,
     .liveLegend = {}, .diagnostics = DiagnosticsLayout::Hybrid, .legendWithoutMainLocation = false,
     .currentPositionsYFirst = false},
    {.type = Hybrid50th, .sternumColumns = false,
     .liveSideSwitch = false, .viewOff = {}, .viewOn = {}, .liveHorizontal = "Y-axis (mm)", .liveVertical = "X (mm)",
     .viewAxis = {}, .liveMarkers = LiveMarkers::Planar, .livePalette = LivePalette::PerLed, .liveLedLimit = 0,
     .liveLegend = {}, .diagnostics = DiagnosticsLayout::Hybrid, .legendWithoutMainLocation = false,
     .currentPositionsYFirst = false},
    {.type = SidIIs, .sternumColumns = false,
     .liveSideSwitch = false, .viewOff = "XY", .viewOn = "ZY", .liveHorizontal = "X", .liveVertical = "Y",
     .viewAxis = {"X", "Z"}, .liveMarkers = LiveMarkers::SideViews, .livePalette = LivePalette::PerLed,
     .liveLedLimit = 0, .liveLegend = {}, .diagnostics = DiagnosticsLayout::Plain,
     .legendWithoutMainLocation = false, .currentPositionsYFirst = false},
    {.type = Ballistic, .sternumColumns = false,
     .liveSideSwitch = false, .viewOff = "XY", .viewOn = "XZ", .liveHorizontal = "Y-axis (mm)", .liveVertical = "X",
     .viewAxis = {"Y", "Z"}, .liveMarkers = LiveMarkers::SideViews, .livePalette = LivePalette::PerLed,
     .liveLedLimit = 0, .liveLegend = {}, .diagnostics = DiagnosticsLayout::Plain,
     .legendWithoutMainLocation = false, .currentPositionsYFirst = true},
    {.type = WorldSid, .sternumColumns = false,
     .liveSideSwitch = false, .viewOff = "XY", .viewOn = "ZY", .liveHorizontal = "X", .liveVertical = "Y",
     .viewAxis = {"X", "Z"}, .liveMarkers = LiveMarkers::SideViews, .livePalette = LivePalette::RibTriples,
     .liveLedLimit = 0, .liveLegend = {}, .diagnostics = DiagnosticsLayout::WorldSid,
     .legendWithoutMainLocation = false, .currentPositionsYFirst = false},
    {.type = Hybrid50th3D, .sternumColumns = true,
     .liveSideSwitch = false, .viewOff = "XY", .viewOn = "XZ", .liveHorizontal = "Y-axis (mm)", .liveVertical = "X",
     .viewAxis = {"Y", "Z"}, .liveMarkers = LiveMarkers::SternumViews, .livePalette = LivePalette::PerLed,
     .liveLedLimit = 0, .liveLegend = SternumLegend, .diagnostics = DiagnosticsLayout::Plain,
     .legendWithoutMainLocation = true, .currentPositionsYFirst = false},
    {.type = WorldSid5th, .sternumColumns = false,
     .liveSideSwitch = false, .viewOff = "XY", .viewOn = "ZY", .liveHorizontal = "X", .liveVertical = "Y",
     .viewAxis = {"X", "Z"}, .liveMarkers = LiveMarkers::SideViews, .livePalette = LivePalette::RibTriples,
     .liveLedLimit = 0, .liveLegend = {}, .diagnostics = DiagnosticsLayout::WorldSid,
     .legendWithoutMainLocation = false, .currentPositionsYFirst = false},
};

}  // namespace

// Takes the enum value as an index into Screens and returns the row by reference, without a copy.
// A number outside the table gets the Hybrid5th row, so a caller receives a usable profile for
// each input and has no error to test for.
const ScreenProfile& screenProfileOf(DeviceType type)
{
    // Kept signed so that a negative value can be tested as such before the cast to an unsigned
    // size.
    const int index = static_cast<int>(type);
    // With the eight rows above, 0 to 7 are accepted; -1 and 8 both take the fallback.
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(Screens))
        return Screens[Hybrid5th];
    // Nothing compares the row's type with the argument here: swapping two rows would silently
    // give both types the wrong screens.
    return Screens[index];
}

}  // namespace torvan::ui
