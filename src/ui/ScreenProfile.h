// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's pictures of each installation: what the screens show beyond the
// instrument profile (processing/InstrumentProfile.h), one entry per type.

#include <span>
#include <string_view>

#include "processing/DeviceType.h"

namespace torvan::ui {

// The Diagnostics page's switches and lamps.
enum class DiagnosticsLayout {
    Hybrid,    // multiplexer fixed on, sensors 1 and 3 switchable
    Plain,     // arm output and raw download
    WorldSid,  // red / blue, and the newer board's controls above serial 100
};

// Where a live marker's coordinates go.
enum class LiveMarkers {
    PolarRotated,  // vertical X, horizontal Y, turned into the dummy frame in view 0
    Planar,        // vertical X, horizontal Y
    SternumViews,  // vertical X, horizontal Y (view 0) or Z (view 1)
    SideViews,     // vertical Y, horizontal X (view 0) or Z (view 1)
};

// The live display's colour list and legend.
enum class LivePalette {
    PerLed,      // democolors::List1 by LED
    PerRib,      // democolors::List1 by rib number of the designation
    RibTriples,  // democolors::List2: a rib's three LEDs share its colour
};

struct ScreenProfile {
    DeviceType type;
    // LED table: the 3-D sternum has no "RIB" column and long "POSITION" texts.
    bool sternumColumns;
    // Live Display page.
    bool liveSideSwitch;                // DEMO_DIR_SW
    std::string_view viewOff, viewOn;   // COORD_SYS_SW texts; empty: the switch is hidden
    std::string_view liveHorizontal, liveVertical;
    std::string_view viewAxis[2];       // horizontal axis per view while live; empty: unchanged
    LiveMarkers liveMarkers;
    LivePalette livePalette;
    int liveLedLimit;                   // LEDs shown at most; 0: as many as the palette colours
    std::span<const std::string_view> liveLegend;  // fixed legend texts; empty: "RIB n" per rib
    // Diagnostics page.
    DiagnosticsLayout diagnostics;
    // Plot page: the legend names channels without their main location.
    bool legendWithoutMainLocation;
    // "Show Current XY's": the instrument reports Y before X.
    bool currentPositionsYFirst;
};

const ScreenProfile& screenProfileOf(DeviceType type);

}  // namespace torvan::ui
