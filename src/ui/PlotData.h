// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the Plot page shows, worked out without drawing: the choices a data set
// offers, the channels and traces of each choice, the marker test and zeroing,
// the display filter, the legend texts, colours and "Range" outlines, and the
// states of the filter and zeroing controls. The window draws what these give.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Operator.h"
#include "processing/DataSet.h"
#include "processing/Workspace.h"

namespace torvan::ui {

struct PlotChoice {
    int value;
    const char* entry;
};

// The entries of PLOTDATA for this data set, in the order they are offered.
std::vector<PlotChoice> plotChoices(const DataSet& record);

inline bool isAmbientChoice(int value) { return value == 3 || value == 10; }
inline bool isYzChoice(int value) { return value >= 34 && value <= 39; }
inline bool isTrajectoryChoice(int value) { return (value >= 16 && value <= 21) || (value >= 28 && value <= 39); }

// Channels c = first, first + step, ... below end of a time plot; c + offset is
// the X channel of the LED that c belongs to.
struct TimeChannels {
    int first = 0;
    int end = 0;
    int step = 1;
    int offset = 0;
};
TimeChannels timeChannels(int value, const DataSet& record);

// One trace of a trajectory plot: horizontal and vertical channel, the X channel
// of the marker test, and the legend.
struct TrajectoryTrace {
    int horizontal;
    int vertical;
    int markerX;
    const char* legend;
};
std::vector<TrajectoryTrace> trajectoryTraces(int value, const DataSet& record);

// The zeroing weight of row `row` for LED X channel m: 0 for an error marker
// under the plot page's test (processing/Zeroing.h), else 1.
float markerWeight(const DataSet& record, int row, int m, bool threeCoords);

// Trace colours in the order of the traces of one plot.
inline constexpr std::array<Rgb, 14> TraceColors{0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF,
                                                 0xFF8000, 0x800000, 0x008000, 0x000080, 0x008080,
                                                 0x800080, 0x808000, 0xC0C0C0, 0x808080};
inline Rgb traceColor(int k) { return TraceColors[static_cast<std::size_t>(k) % TraceColors.size()]; }

// The "Range" outline of the rib's travel for this type and trajectory choice,
// mirrored for a right-side installation; empty when the type has none.
std::vector<OutlinePoint> rangeOutline(DeviceType type, int value, std::string_view directionLabel);

// A legend number: "%4.1f" below 999 in magnitude, else the integer part ("%d");
// a value that rounds to zero reads " 0.0", never "-0.0".
std::string legendNumber(float value);
// The columns of a legend text: the name's width, and where the maximum and the
// minimum end (their headings stand over these ends).
namespace legendcolumns {
inline constexpr std::size_t NameWidth = 13;
inline constexpr std::size_t MaxEnd = 21;
inline constexpr std::size_t MinEnd = 29;
}  // namespace legendcolumns
// Name padded to 13, maximum ending at column 21, minimum at column 29; both
// limited to +-65535.
std::string legendText(std::string_view name, float maximum, float minimum);
// Legend name of channel c in a time plot of choice `value`.
std::string channelLegendName(const DataSet& record, int c, int value);

// The Plot page's filter ring (PLOTFILTER) and zeroing switch (REL_ABS_SWITCH) as
// the plot leaves them.
struct PlotControls {
    int filterValue = 0;  // 0 = "No Filter", else the class
    bool filterDimmed = false;
    int relAbs = 0;       // 1 = "Relative"
    bool relAbsDimmed = false;
};

// Step 3 of both set-up and plot: an unfiltered set opens the ring, a filtered one
// shows its own class, dimmed.
void applyFilterRule(const DataSet& record, PlotControls& controls);
// Set-up's zeroing rule (relative: on and dimmed; too little pre-trigger data:
// off and dimmed; else open).
void applySetupZeroingRule(const DataSet& record, PlotControls& controls);
// The plot's zeroing rule for a choice (ambient light may always be zeroed).
void applyPlotZeroingRule(const DataSet& record, int value, PlotControls& controls);

// The frame of one plot.
struct PlotFrame {
    bool trajectory = false;
    bool showLabel = true;           // the legend header over the graph
    bool verticalReversed = false;   // the YZ plots show Z growing downwards
    std::string horizontalName;
    std::string verticalName;
    std::string valueUnit = "mm";    // of the values drawn ("counts" for ambient light)
};

// One trace handed to the drawing: `count` points (x[i], y[i]).
struct PlotTrace {
    std::string legend;
    Rgb color = 0;
    int thickness = 2;
    bool outline = false;     // the "Range" reference line
    bool trajectory = false;  // a curve (points in sample order), not a time history
    const float* x = nullptr;
    const float* y = nullptr;
    int count = 0;
};
using TraceSink = std::function<void(const PlotTrace&)>;

// Works out the plot of `value` for the data set: updates the controls as the
// plot does, fills the workspace's traceA / traceB trace by trace and hands each
// to `sink` (the buffers are overwritten by the next trace). The data set is
// only read.
PlotFrame producePlot(const DataSet& record, Workspace& workspace, int value, PlotControls& controls,
                      const TraceSink& sink);

}  // namespace torvan::ui
