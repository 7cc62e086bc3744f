// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The service functions of the window that run on their own: the change of the
// mounting direction with the calibration upload (Connect page) and the I/O check
// (Diagnostics page). They read the controls and pass plain values to the device
// commands (device/Service.h); ServicePanel connects them to their controls.

#include <QObject>
#include <filesystem>

#include "ui/GuiContext.h"

namespace torvan::ui {

// ---------------------------------------------------------------- direction

// A new TN_DIRECTION value: rewrites the LED codes for the side and, for a
// raw-capable WorldSID, offers to upload the side's calibration file from
// `calFolder` (the working directory of the program).
void DirChange(GuiContext& gui, const std::filesystem::path& calFolder = ".");
// Entry of TN_DIRECTION that says the instrument's calibration side is unknown.
inline constexpr const char* UnknownSideLabel = "????????";
inline constexpr const char* UnknownSideValue = "??";

// ---------------------------------------------------------------- I/O check

// Runs the I/O check of the Diagnostics page until gui.app.ioCheckRunning is
// cleared (or the link closes), with the older or newer hardware generation's
// layout by SERNUM and type. The tab control starts it when the Diagnostics page
// opens; CHECKIOBUT starts and stops it.
void Checkio(GuiContext& gui);
// The generation Checkio picks: true for the newer one (six sensors).
bool newerIoGeneration(DeviceType type, int serialNumber);
// Pause between two refreshes of the signal numerics.
inline constexpr int IoRefreshMs = 500;

// ---------------------------------------------------------------- callbacks

class ServicePanel : public QObject {
    Q_OBJECT
public:
    explicit ServicePanel(GuiContext& gui, std::filesystem::path calFolder = ".");

    // Connects the controls to the callbacks below.
    void wire();

    // Callbacks, named after their controls; each acts on its control's commit.
    int TN_DIRECTION();
    int CHECKIOBUT();

    // Clears ioCheckRunning and relabels CHECKIOBUT; the running loop then ends.
    void stopIoCheck();

private:
    GuiContext& gui_;
    std::filesystem::path calFolder_;
};

}  // namespace torvan::ui
