// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's panel callback and the control callbacks of the Connect page:
// the acquisition workflow (connect, erase, arm, trigger, buffer mode, download,
// the status timer and the "Dummy Cable Disconnect" panel), the ISO rings, the LED
// table and its buttons, the test comment and trigger setting, and the Diagnostics
// page's self-test, flash-only and raw download buttons. Each acts on its
// control's commit only (Qt's clicked/activated signals), the timer on every tick.

#include <QObject>
#include <QPointer>
#include <array>
#include <filesystem>
#include <functional>

#include "device/Download.h"
#include "ui/CablePanel.h"
#include "ui/GuiContext.h"

namespace torvan::app {

// Functions of other parts the workflow calls; an empty hook is skipped.
struct WorkflowHooks {
    // Network discovery for the Connect page ("Find Torvans").
    std::function<void(ui::GuiContext&)> findTorvan;
    // Download and process the recording; 0 when the data set is ready. Empty: the driver.
    std::function<int(ui::GuiContext&)> getTorvanData;
    // Current LED positions (count values, LED after LED); 0 or -1. A failed query
    // leaves the values at 0. Empty: the instrument's CURRENT_POSITIONS.
    std::function<int(ui::GuiContext&, int& count, std::array<double, 54>& values)> getPoints;
    // The raw dump file of a diagnostic raw download.
    std::function<int(ui::GuiContext&, const RawDump& dump)> dumpFileSave;
};

class TnMain : public QObject {
    Q_OBJECT
public:
    TnMain(ui::GuiContext& gui, std::filesystem::path folder);
    ~TnMain() override;

    // Connects the controls to the callbacks and shows the disconnected state.
    void wire();

    // PANELCB.
    int panelClose();
    int panelGotFocus();
    // Asked before the window closes: a downloaded or re-processed data set that
    // no export has written is discarded only when the operator says so.
    bool closeConfirmed();

    // Callbacks, named after their controls.
    int CONNECT_TYPE();
    int CONNECT_BUT();
    int LISTEN_BUT();
    int IPSELECT();
    int ERASE_BUT();
    int ARM_BUT();
    int TRIGGER_BUT();
    int CIRC_LIN_BUT();
    int DOWNLOAD_BUT();
    int RAWDOWNLOAD();
    int TIMER_TICK();
    int DISC_BUTTON();
    int STAY_CONN_BUTT();
    // The transparent button over the notice line: the one way to the Diagnostics page.
    int COPYWRITEBUT();
    // The ISO rings: a new choice rewrites the LED codes; a right click on the
    // test object ring adds an object to the list and to "isotestobject.txt".
    int TESTOBJECT();
    int TESTOBJECT_RIGHT_CLICK();
    int POSITION();
    // The LED table and its buttons.
    int LED_TABLE(int row, int column);
    int SAVE_LED_INFO();
    int CANCEL_LED_CHANGES();
    int GET_CUR_POS();
    // Test comment, trigger setting and the Diagnostics page's buttons.
    int TESTINFO();
    int TRIGGER_SET();
    int RAMTEST();
    int FLASHTEST();
    int SDCARDTEST();
    int DISABLE_SD();
    int REPROCESS_BUTTON();

    // The cable panel while it is shown (cablePanel of the window's handles).
    ui::CablePanel* cablePanel() const { return cablePanel_; }

    WorkflowHooks hooks;
    int erasePollMs = 1000;  // between erase progress queries
    int stayWaitMs = 1000;   // "STAY CONNECTED" pauses before polling again
    bool quitOnClose = true; // end the event loop when the window closes

    // The download request the Connect page describes.
    DownloadRequest downloadRequest(int mode) const;

    // The Connect page's port ring with the device of each entry beside its name
    // ("COM 1 — /dev/ttyUSB0"), where the system has one for it.
    void labelComPorts();

private:
    void discardCablePanel();
    // The erase question; for a recording not downloaded since it was made it
    // says so and No is the default answer.
    bool eraseConfirmed();
    // What the status box says while the link is being opened.
    std::string connectingText() const;
    void stopIoCheck();
    // Asks the instrument's status (a lost link lays the screens out as
    // disconnected) and says whether it is idle or holds a recording (0 or 3).
    bool idleOrRecorded();
    // The RAM and flash self-tests: the test, then its popup ("... at address" in hex).
    int memoryTest(int (*test)(AppState&, Operator&), const char* title, const char* ok, const char* failedAt);
    int ledErrorCount();

    // Marks a callback as running: the status timer must not run inside one (a
    // modal popup turns the event loop while the callback waits for its answer).
    struct Busy {
        explicit Busy(int& n) : n_(n) { ++n_; }
        ~Busy() { --n_; }
        int& n_;
    };

    ui::GuiContext& gui_;
    std::filesystem::path folder_;
    int busy_ = 0;
    // The recording the instrument holds has been downloaded by this program
    // since it was made (a new recording or a new connection clears it).
    bool recordingDownloaded_ = false;
    QPointer<ui::CablePanel> cablePanel_;
};

// Texts of the workflow's popups.
namespace workflowtext {
inline constexpr const char* EraseTitle = "Erase Request";
inline constexpr const char* EraseQuestion = "Are you sure you want to Erase memory";
inline constexpr const char* EraseNotDownloaded =
    "\n\nThe recording in the Torvan has not been downloaded: erasing it loses the test.";
inline constexpr const char* UnexportedTitle = "Data Not Exported";
inline constexpr const char* Unexported = "The data set in memory has not been exported:\n";
inline constexpr const char* UnexportedQuestion = "\n\nClose Torvan and discard it?";
inline constexpr const char* Connecting = "Connecting to ";
inline constexpr const char* EraseFailedTitle = "ERASE FAILED";
inline constexpr const char* EraseFailed = "At least one Sector didn't erase";
inline constexpr const char* CanNotArmTitle = "Can Not Arm";
inline constexpr const char* CanNotArm = "Fix Trigger Setting";
inline constexpr const char* SaveLedsTitle = "NOTE:";
inline constexpr const char* SaveLeds = "Save or Cancel the LED settings";
}  // namespace workflowtext

}  // namespace torvan::app
