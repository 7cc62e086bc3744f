// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The constants of the main window's controls. Every control is addressed by its
// constant; the constant's text is also the widget's objectName, so a widget can
// be found by name from tests and tools.

#include <array>
#include <string_view>

namespace torvan::ui {

// Defines the identifiers of the controls, the pages they sit on, and the tab and table column
// numbers. TORVAN_MAIN_CONTROLS is the single list of the main window's controls: it is expanded
// here into the Ctl enumeration and in the source file into the table behind ctlName and ctlPage,
// so both stay in the same order. To add a control, add one X entry with a page from this
// enumeration; the count and the table follow. The cable panel has its own enumeration, whose
// names are written out by hand.
enum class Page { Main, Con_Tab, Plot_Tab, Curr_Tab, Diag_Tab, Export_Tab };

// X(constant, page)
#define TORVAN_MAIN_CONTROLS(X)                                                                  \
    X(PANEL, Main) X(TAB, Main)                                                                  \
    X(Con_Tab, Main) X(Plot_Tab, Main) X(Curr_Tab, Main) X(Diag_Tab, Main) X(Export_Tab, Main)   \
    /* Connect/Setup */                                                                          \
    X(LED_TABLE, Con_Tab) X(CONNECT, Con_Tab) X(LISTEN, Con_Tab) X(CONNECTION, Con_Tab)          \
    X(COMPORT, Con_Tab) X(ERASE_BUT, Con_Tab) X(ARM_BUT, Con_Tab) X(DATA_STRT, Con_Tab)          \
    X(DOWNLOAD_BUT, Con_Tab) X(SPLITTER_3, Con_Tab) X(CIRC_LIN_BUT, Con_Tab)                     \
    X(DATA_STOP, Con_Tab) X(STATUSBOX, Con_Tab) X(TPOST, Con_Tab) X(TSTOP, Con_Tab)              \
    X(TRIGGER_BUT, Con_Tab) X(DL_START_TIME, Con_Tab) X(DL_STOP_TIME, Con_Tab)                   \
    X(IPADDRESS, Con_Tab) X(IPSELECT, Con_Tab) X(TNtype, Con_Tab) X(FIRMWARE, Con_Tab)           \
    X(CALDATE, Con_Tab) X(SERNUM, Con_Tab) X(POSITION, Con_Tab) X(TESTOBJECT, Con_Tab)           \
    X(TN_DIRECTION, Con_Tab) X(TIMER, Con_Tab) X(GET_CUR_POS, Con_Tab)                           \
    X(SAVE_LED_INFO, Con_Tab) X(TEXTMSG, Con_Tab) X(TEXTMSG_2, Con_Tab)                          \
    X(LIN_BUF_LABEL, Con_Tab) X(TESTINFO, Con_Tab) X(COPYWRITEBUT, Con_Tab)                      \
    X(TEXTMSG_3, Con_Tab) X(TRIGGER_SET, Con_Tab) X(CANCEL_LED_CHANGES, Con_Tab)                 \
    X(REPROCESS_BUTTON, Con_Tab)                                                                 \
    /* Plot */                                                                                   \
    X(DATAPLOT, Plot_Tab) X(FILEBOX, Plot_Tab) X(FILESELECT, Plot_Tab) X(PLOTHELP, Plot_Tab)     \
    X(PLOTDATA, Plot_Tab) X(PLOTFILTER, Plot_Tab) X(TN_DIR_MSG, Plot_Tab)                        \
    X(REL_ABS_SWITCH, Plot_Tab)                                                                  \
    /* Live Display */                                                                           \
    X(GRAPH1, Curr_Tab) X(DEMO_BUT, Curr_Tab) X(DEMO_DIR_SW, Curr_Tab)                           \
    X(COORD_SYS_SW, Curr_Tab) X(DEMOHELP, Curr_Tab)                                              \
    /* Diagnostics */                                                                            \
    X(MUX_SW, Diag_Tab)                                                                          \
    X(S1KILL, Diag_Tab) X(S2KILL, Diag_Tab) X(S3KILL, Diag_Tab)                                  \
    X(S4KILL, Diag_Tab) X(S5KILL, Diag_Tab) X(S6KILL, Diag_Tab)                                  \
    X(S1A, Diag_Tab) X(S1B, Diag_Tab) X(S2A, Diag_Tab) X(S2B, Diag_Tab)                          \
    X(S3A, Diag_Tab) X(S3B, Diag_Tab) X(S4A, Diag_Tab) X(S4B, Diag_Tab)                          \
    X(S5A, Diag_Tab) X(S5B, Diag_Tab) X(S6A, Diag_Tab) X(S6B, Diag_Tab)                          \
    X(LEDSEL, Diag_Tab) X(LEDDRIVE, Diag_Tab)                                                    \
    X(TRIGGEROUT_SW, Diag_Tab) X(ARMOUT_SW, Diag_Tab) X(OTHEROUT_SW, Diag_Tab)                   \
    X(BatteryOn_SW, Diag_Tab) X(REDBLUE, Diag_Tab)                                               \
    X(TRIGIN_LED, Diag_Tab) X(ARMIN_LED, Diag_Tab) X(OTHERIN_LED, Diag_Tab)                      \
    X(CHARGEON_LED, Diag_Tab) X(CHECKIOBUT, Diag_Tab) X(LOADERMSG, Diag_Tab)                     \
    X(RAWDOWNLOAD, Diag_Tab) X(LOADER, Diag_Tab) X(DISABLE_SD, Diag_Tab)                         \
    X(SDCARDTEST, Diag_Tab) X(RAMTEST, Diag_Tab) X(FLASHTEST, Diag_Tab)                          \
    /* Export */                                                                                 \
    X(StrStatus, Export_Tab) X(BtnExport, Export_Tab) X(ExportAbsRel, Export_Tab)                \
    X(ExportFilter, Export_Tab) X(ExportFormat, Export_Tab) X(AlreadyFiltered, Export_Tab)       \
    X(NotEnoughPreT0, Export_Tab) X(DataAlreadyRel, Export_Tab) X(ISOpic, Export_Tab)

// Values count from 0 in list order: PANEL is 0, TAB is 1, Con_Tab is 2. An entry inserted in the
// middle shifts all later values, so a stored number is not a lasting identifier; the name is.
enum class Ctl : int {
// Only the name is used here; the page takes effect in the table of the source file. The macro is
// undefined right after its use, so that it does not leak into files that include this header.
#define TORVAN_CTL_ENUM(name, page) name,
    TORVAN_MAIN_CONTROLS(TORVAN_CTL_ENUM)
#undef TORVAN_CTL_ENUM
    Count_
};

// Count_ stands after the last control, so its value is the number of controls. It must stay last,
// because it sizes the lookup table and bounds the range checks.
inline constexpr int ControlCount = static_cast<int>(Ctl::Count_);

// The controls of the "Dummy Cable Disconnect" panel (a resource of its own).
enum class CableCtl : int { PANEL, TEXTBOX, DISC_BUTTON, STAY_CONN_BUTT };

// The constant's name, e.g. "ARM_BUT".
std::string_view ctlName(Ctl c);
// The page that holds the control (Main for the panel, the tab control and the pages).
Page ctlPage(Ctl c);
// Needed beside ctlName because the two enumerations overlap in value and partly in name: PANEL
// exists in both and is 0 in both. A new CableCtl constant needs its own case there, otherwise its
// name is empty.
std::string_view cableCtlName(CableCtl c);

// Tab page indices of TAB.
namespace tabs {
// These count from 0 and are not the values of Page, where Main comes first: Connect is 0 here,
// while Page::Con_Tab is 1. Casting one to the other selects the neighbouring page.
inline constexpr int Connect = 0;
inline constexpr int Plot = 1;
inline constexpr int Live = 2;
inline constexpr int Diagnostics = 3;
// The five indices follow the order of the page entries in the control list, from Con_Tab to
// Export_Tab; a page that moves there has to be renumbered here by hand.
inline constexpr int Export = 4;
}  // namespace tabs

// LED_TABLE columns, counted from 1 as the callbacks address them.
namespace ledcol {
// Code that counts columns from 0 has to subtract 1: IsoCodes is 4 here and has the index 3 there.
inline constexpr int Led = 1;
inline constexpr int Rib = 2;
inline constexpr int Position = 3;
inline constexpr int IsoCodes = 4;
inline constexpr int X = 5;
inline constexpr int Y = 6;
inline constexpr int Z = 7;
// Equal to the last column number because counting starts at 1, so a loop over the columns runs
// from 1 up to and including Count. A column added at the end has to raise it too.
inline constexpr int Count = 7;
}  // namespace ledcol

}  // namespace torvan::ui
