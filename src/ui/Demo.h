// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Live Display page: one small coloured oval per LED on GRAPH1, redrawn from
// the instrument's current positions for as long as demoRunning stays set.

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/Operator.h"
#include "processing/DataSet.h"
#include "ui/GuiContext.h"

namespace torvan::ui {

inline constexpr int MaxDemoValues = 54;  // 18 LEDs x 3 coordinates

// The colour lists of the markers and legend entries.
namespace democolors {
inline constexpr std::array<Rgb, 12> List1 = {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF,
                                              0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF};
inline constexpr std::array<Rgb, 18> List2 = {0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF,
                                              0x00FF00, 0x00FF00, 0x00FF00, 0xFFFF00, 0xFFFF00, 0xFFFF00,
                                              0x00FFFF, 0x00FFFF, 0x00FFFF, 0xFF00FF, 0xFF00FF, 0xFF00FF};
inline constexpr std::array<Rgb, 12> List3 = {0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00,
                                              0xC0C0C0, 0x800000, 0x008000, 0x000080, 0x008080, 0x800080};
}  // namespace democolors

// Size of a live marker, mm.
inline constexpr double DemoMarkerWidth = 6.0;
inline constexpr double DemoMarkerHeight = 3.0;
// The scales DEMO_BUT starts with, mm.
inline constexpr double DemoVerticalMin = 0.0;
inline constexpr double DemoVerticalMax = 190.0;
inline constexpr double DemoHorizontalMin = -165.0;
inline constexpr double DemoHorizontalMax = 165.0;

// A Polar LED the sensors do not see reports x == y at a small code value.
bool isDemoErrorMarker(double x, double y);
// Rotation of a Polar LED from the instrument's frame into the dummy's: +41 degrees
// for the right side (side 1), -41 degrees for the left (side 0).
void polarToDummy(double& x, double& y, int side);

struct DemoMarker {
    double h = 0.0;  // horizontal centre, mm
    double v = 0.0;  // vertical centre, mm
    Rgb color = 0;
};

// The markers of one pass from `count` current values (LED after LED).
// view: COORD_SYS_SW (0 off, 1 on); side: DEMO_DIR_SW (1 "Right", 0 "Left").
std::vector<DemoMarker> demoMarkers(DeviceType type, bool adjustable, int view, int side, int count,
                                    const double* values);

struct DemoLegendEntry {
    std::string text;
    Rgb color = 0;
};
// The legend of a type; for the adjustable 50th the texts come from the LED
// table's ISO code cells (ledCode(n) for LED n = 1 .. 12).
std::vector<DemoLegendEntry> demoLegend(DeviceType type, bool adjustable,
                                        const std::function<std::string(int led)>& ledCode);
// Name of the horizontal axis for a view, or empty when the type keeps the name
// screen set-up gave it.
QString demoHorizontalAxisName(DeviceType type, int view);

// What the loop needs of the instrument commands.
struct DemoHooks {
    // getPoints: current positions; 0 or -1.
    std::function<int(int& count, std::array<double, MaxDemoValues>& values)> getPoints;
    // ManualArmCtrl(enable).
    std::function<int(int enable)> manualArmCtrl;
};

// Demo(): runs until demoRunning is cleared (or the link is closed).
void Demo(GuiContext& gui, const DemoHooks& hooks);
// The help popup of the page.
void demohelp(GuiContext& gui);

namespace demotext {
inline constexpr const char* HelpTitle = "Help";
inline constexpr const char* Help =
    "PLOT HELP\n"
    "Zoom the plot by holding the CTRL key and Left mouse button and draw a box around the area of interest\n"
    "PAN the plot by holding the CTRL and SHIFT keys and Left mouse button and moving the mouse\n"
    "You can Zoom Out by holding the CTRL key and clicking the Right mouse button\n"
    "\n"
    "To get back to the original plot scales click the Stop Button and then restart Live mode";
}  // namespace demotext

}  // namespace torvan::ui
