// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Plot page: set-up for a loaded data set, the plot of the current choice,
// the help popup, and the callbacks of its controls.

#include <QObject>

#include "files/GetFileData.h"
#include "ui/GuiContext.h"

namespace torvan::ui {

class PlotPageView;

// Fills PLOTDATA for the data set in memory and sets the filter ring and the
// zeroing switch. 0.
int SetupPlotScreen(GuiContext& gui);
// Draws the choice of PLOTDATA into DATAPLOT (nothing while no data set is loaded).
void PlotData(GuiContext& gui);
// PlotData for another filter class or zeroing of the same choice: the traces keep
// the looks the operator gave them, and a zoom or pan of the operator stays.
void PlotDataAgain(GuiContext& gui);
// The plot help popup.
void help(GuiContext& gui);

// FILESELECT: reads a data file and, when that worked, plots it.
int FILESELECT(GuiContext& gui, const FileReadHooks& hooks);
// What a file read does to the window: the connection ends, the Connect page is
// redrawn, FILEBOX and StrStatus show the path, BtnExport opens, the Plot and
// Export pages are set up; a raw data file goes through windowRawFileHooks.
FileReadHooks windowFileReadHooks(GuiContext& gui);
// The re-processing dialogue of a raw data file on the window: the Connect page
// laid out for the file's type with its calibration date, the Connect page shown
// with "Continue Reprocessing" until REPROCESS_BUTTON sets reprocessContinue, then
// the Plot page; the codes come from the LED table's ISO code column and the side
// from TN_DIRECTION. Calibration files are looked for where a download looks
// for them (session/CalibrationFolder.h).
RawFileHooks windowRawFileHooks(GuiContext& gui);

namespace plottext {
inline constexpr const char* HelpTitle = "Help";
inline constexpr const char* Help =
    "PLOT HELP\n"
    "Zoom the plot by holding the CTRL key and Left mouse button and draw a box around the area of interest\n"
    "PAN the plot by holding the CTRL and SHIFT keys and Left mouse button and moving the mouse\n"
    "Undo Zoom and Pan operations by pressing CTRL and SPACEBAR \n"
    "You can UNDO the last 25 operations\n"
    "You can Zoom Out by holding the CTRL key and clicking the Right mouse button\n"
    "\n"
    "Right click on a trace name in the Legend Box to change colors, line thickness, and plot style";
// What the graph offers beyond the lines above.
inline constexpr const char* HelpMore =
    "\n\nRight click elsewhere on the plot to save the picture as PNG or PDF.\n"
    "Turn the mouse wheel to zoom about the pointer; drag to pan.\n"
    "Click a trace name in the Legend Box to hide or show the trace.\n"
    "The time under the mouse and the value of the nearest trace are shown at the top left of the plot.";
inline constexpr const char* NothingLoaded = "Nothing to Export";
inline constexpr const char* LegendFont = "Courier New";
}  // namespace plottext

// The page's controls wired to their callbacks (PLOTDATA, PLOTFILTER,
// REL_ABS_SWITCH, PLOTHELP, FILESELECT) and the graph's interaction.
class PlotPage : public QObject {
    Q_OBJECT
public:
    explicit PlotPage(GuiContext& gui);
    void wire();
    PlotPageView* view() const { return view_; }
    // Hooks of FILESELECT's file read (windowFileReadHooks unless changed).
    FileReadHooks readHooks;

private:
    GuiContext& gui_;
    PlotPageView* view_ = nullptr;
};

}  // namespace torvan::ui
