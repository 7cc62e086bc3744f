// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The download-and-process driver: fetches the recording from the connected
// instrument and turns it into a plot-ready data set in one go.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Operator.h"
#include "device/AppState.h"
#include "processing/DataSet.h"
#include "processing/Triangulation.h"
#include "processing/Workspace.h"

namespace torvan {
class ThreadPool;
}

namespace torvan::session {

// What the driver reads from the Connect page and the configuration, as plain
// values. The window's own GetTorvanData fills it from the controls.
struct DownloadInputs {
    // The connected instrument (DeviceInfo): its installation, calibration date
    // and trigger mode.
    DeviceType deviceType = Polar;
    std::string calDate;
    int triggerMode = 0;
    std::string directionValue;  // TN_DIRECTION value: "LE", "RI" or "CX"
    std::string directionLabel;  // its label: "Left Side", "Right Side", "CENTER in X Dir"
    std::string serialNumber;    // SERNUM text
    std::string testComment;     // TESTINFO text
    int startTimeMs = 0;         // DL_START_TIME
    int stopTimeMs = 0;          // DL_STOP_TIME
    std::string dataStartText;   // DATA_STRT
    std::string dataStopText;    // DATA_STOP
    // LED_TABLE column 4, row n + 1 at index n: the spaced-out ISO code of LED n.
    std::vector<std::string> ledCodeCells;

    int connectSerialValue = 0;       // serial number as read at connect (DeviceInfo::serialValue)
    bool useMmeIrtChannelNames = false;  // Config::useMmeIrtChannelNames
    std::string calibrationFolder;    // where the calibration files lie ("" = working directory)
    std::string testDate;             // MM-DD-YYYY; empty: today's date
    ThreadPool* pool = nullptr;       // workers of the raw conversion; null: a pool for the run

    // Called once the download succeeded, before the conversion: the window shows
    // "Downloaded Torvan Data in Memory", enables the export button and brings the
    // Plot page to the front.
    std::function<void()> downloaded;
};

// Raw download (2) for a WorldSID type whose serial number is above 100, else converted (1).
int downloadModeFor(DeviceType type, int connectSerialValue);

// Downloads the window, names every channel, converts the words to millimetres
// (raw words with the calibration file, or the instrument's own hundredths of a
// millimetre), adds the time column and, for the WorldSID types, the IR-TRACC
// style and length-change channels, and computes the pre-trigger offsets. The
// type is the connected instrument's. `state` holds the triangulation's starting
// points, kept from one conversion to the next; the conversion and the derived
// channels work in `workspace`.
//
// 0 when the record is ready; the window then sets up the plot and export pages.
// -1 when the download failed or the conversion could not load its calibration
// file (their popups were shown), or when the data would not fit the record
// (popup "Download Error" naming the limit). The new data set is built aside
// and moved into `record` at the end: on -1 `record` is exactly as it was.
int GetTorvanData(AppState& app, Operator& op, DataSet& record, ConversionState& state,
                  const DownloadInputs& inputs, Workspace& workspace);

// ---- steps, also used by other fillers --------------------------------------

// Today's date as MM-DD-YYYY.
std::string currentTestDate();

}  // namespace torvan::session
