// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The firmware loader: puts the connected instrument into its loader mode, streams
// a firmware file (".ldr") to it unit by unit under a progress popup, waits for
// the instrument to process the new program and tells the operator the outcome.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "common/Operator.h"
#include "device/AppState.h"

namespace torvan {

// What the loader needs of the window and of the other instrument commands.
// Empty hooks are skipped.
struct LoaderHooks {
    // ManualArmCtrl(enable): 0 disables the instrument's arm push-button, 1 re-enables it.
    std::function<int(int enable)> manualArmCtrl;
    // The Connect page's status timer.
    std::function<bool()> timerEnabled;
    std::function<void(bool enabled)> setTimerEnabled;
    // Shows (true) or hides (false) LOADERMSG on the Diagnostics page and redraws it.
    std::function<void(bool shown)> showLoaderMessage;
};

// Times of the exchange; tests shorten the waits.
struct LoaderTiming {
    int unitPauseMs = 1;            // after each unit sent, through the operator's wait
    int processTimeoutMs = 500000;  // for the instrument's answer after the upload
    int drainReads = 4;             // replies read at most while waiting for "LOADER_DONE"
};

namespace loadertext {
inline constexpr std::string_view DialogTitle = " Select Torvan Firmware File";
inline constexpr std::string_view FilePattern = "*.ldr";
inline constexpr std::string_view Ready = "Start Sending Program File";
inline constexpr std::string_view Failed = "failed";
inline constexpr std::string_view Done = "LOADER_DONE";
inline constexpr std::string_view NoAnswerTitle = "Error";
inline constexpr std::string_view NoAnswer = "No resonse to Loader Command - code not loaded";
inline constexpr std::string_view ProgressTitle = "File Upload Status";
inline constexpr std::string_view ProgressLabel = "Percent Complete";
inline constexpr std::string_view OutcomeTitle = "File Loader";
inline constexpr std::string_view NotLoaded = "  New Program Not Loaded";
inline constexpr std::string_view LoadedOk =
    "Code Load Ok - Reboot Torvan to start new program, Close this program and restart";
inline constexpr std::string_view OpenFailedTitle = "Error";
inline constexpr std::string_view OpenFailed = "Could not open the firmware file ";
}  // namespace loadertext

// The units of a firmware file: lines of at most 253 characters, line feed
// included; a longer line gives several units. CR LF and CR-less line ends both
// come out as a single line feed, on every platform.
class FirmwareUnits {
public:
    static constexpr std::size_t MaxUnit = 253;
    explicit FirmwareUnits(const std::filesystem::path& file);
    bool isOpen() const { return in_.is_open(); }
    // The next unit into `unit`; false at the end of the file.
    bool next(std::string& unit);
    // Back to the first unit.
    void rewind();

private:
    std::ifstream in_;
};

// Loader(panel): the whole exchange. 0 when a file was chosen and the sequence
// ran (its outcome shown to the operator), -1 when no file was chosen or it could
// not be opened. The arm push-button is disabled and the status timer stopped
// while it runs; both are restored on every way out.
int Loader(AppState& app, Operator& op, const LoaderHooks& hooks, const LoaderTiming& timing = {});

}  // namespace torvan
