// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvan {

// Colours are 24-bit RGB values, as the screens use them.
using Rgb = unsigned int;
namespace colors {
inline constexpr Rgb Black = 0x000000;
inline constexpr Rgb White = 0xFFFFFF;
inline constexpr Rgb Red = 0xFF0000;
inline constexpr Rgb DarkRed = 0x800000;
inline constexpr Rgb Green = 0x00FF00;
inline constexpr Rgb DarkGreen = 0x008000;
inline constexpr Rgb Blue = 0x0000FF;
inline constexpr Rgb DarkBlue = 0x000080;
inline constexpr Rgb Yellow = 0xFFFF00;
inline constexpr Rgb Gray = 0x808080;
inline constexpr Rgb Magenta = 0xFF00FF;
inline constexpr Rgb Cyan = 0x00FFFF;
}  // namespace colors

struct FileDialogRequest {
    bool save = false;                 // save dialog (true) or open dialog (false)
    std::string title;                 // dialog title, e.g. " Select Torvan Firmware File"
    std::string defaultDirectory;      // starting folder ("" = current)
    std::string defaultFileSpec;       // default name or pattern, e.g. "*.ldr"
    std::string fileTypeList;          // semicolon-separated patterns, e.g. "*.csv;*.dat"
    bool restrictToTypes = false;      // only files of fileTypeList can be chosen
};

// The one way core code reaches the operator. The GUI implements it with Qt
// dialogs; tests implement it with a scripted fake that records every popup.
// Core code never opens a window itself.
class Operator {
public:
    virtual ~Operator() = default;

    // Modal message with an OK button.
    virtual void message(std::string_view title, std::string_view text) = 0;
    // Yes/No question; true for Yes.
    virtual bool confirm(std::string_view title, std::string_view text) = 0;
    // Question with two named buttons; returns 1 for the first, 2 for the second.
    // defaultButton (1 or 2) is the one that Enter and Escape take.
    virtual int twoButtons(std::string_view title, std::string_view text,
                           std::string_view button1, std::string_view button2,
                           int defaultButton) = 0;
    // Text prompt; std::nullopt when cancelled. The answer is cut to maxLength.
    virtual std::optional<std::string> prompt(std::string_view title, std::string_view text,
                                              std::size_t maxLength) = 0;
    // File selection; std::nullopt when cancelled, else the chosen path.
    virtual std::optional<std::string> selectFile(const FileDialogRequest& request) = 0;

    // One modal progress dialog at a time.
    virtual void progressOpen(std::string_view title, std::string_view label) = 0;
    virtual void progressUpdate(int percent) = 0;
    virtual void progressClose() = 0;

    // The Connect page's status box.
    virtual void statusText(std::string_view text, Rgb color) = 0;

    // Let the user interface handle what is pending (repaints, clicks).
    virtual void processEvents() = 0;
    // Waits about `milliseconds` before the caller goes on. The window keeps
    // repainting and answering clicks meanwhile; a headless face simply sleeps.
    virtual void wait(int milliseconds) = 0;
};

}  // namespace torvan
