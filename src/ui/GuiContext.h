// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window's functions work on: references to the one AppState, Config,
// DataSet (the data set in memory) and DeviceInfo (the connected instrument,
// which the screens are laid out for) that main owns, the window and the
// operator, the scratch memory, and the hooks through which screen set-up
// reaches the service functions.

#include <array>
#include <functional>

#include "common/Operator.h"
#include "config/Config.h"
#include "device/AppState.h"
#include "device/DeviceInfo.h"
#include "processing/DataSet.h"
#include "processing/Triangulation.h"
#include "processing/Workspace.h"

namespace torvan::ui {

class MainWindow;
struct GuiContext;

// Functions of other parts that screen set-up and screen control call. An empty
// hook means the function is not available in this build.
struct ScreenHooks {
    // Reads the LED assignment of the adjustable 50th into ledRib and ledPosn.
    std::function<void(GuiContext&)> getLedInfo;
    // Asks a WorldSID instrument for its mounting direction; sets directionLabel
    // and the TN_DIRECTION selection. 0 or -1.
    std::function<int(GuiContext&)> direction;
    // Lay the Plot and Export pages out for the data set just loaded.
    std::function<void(GuiContext&)> setupPlotScreen;
    std::function<void(GuiContext&)> setupExportScreen;
};

struct GuiContext {
    MainWindow& window;
    AppState& app;
    const Config& config;
    DataSet& record;
    DeviceInfo& info;
    Operator& op;
    ScreenHooks hooks;

    // The connected type is the adjustable 50th (its LED table can be edited).
    bool adjustable = false;
    // LED assignment of the adjustable 50th as last read from, or written to, the instrument.
    std::array<int, 12> ledRib{};
    std::array<int, 12> ledPosn{};
    // Starting points of the raw-word triangulation, kept from one download to the next.
    ConversionState conversion{};
    // Scratch of the conversion, the derived channels, the plot and the export.
    Workspace workspace{};
    // The mounting direction of an instrument that reports its own was asked for
    // and not answered: the ring shows the set-up's first side, not the
    // instrument's, until a later query answers or the operator chooses a side.
    bool sideUnread = false;
    // The data set in memory was downloaded or re-processed and no export has
    // written it yet: closing the window asks before it is lost.
    bool dataSetUnexported = false;
};

}  // namespace torvan::ui
