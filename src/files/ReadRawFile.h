// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a raw data file (".RDF") back and converting it again, with the codes,
// mounting direction and calibration folder of the operator's choice.

#include <functional>
#include <string>
#include <string_view>

#include "common/Operator.h"
#include "config/Config.h"
#include "processing/DataSet.h"
#include "processing/Workspace.h"

namespace torvan {

struct ConversionState;

// What the window does during a re-processing. Empty hooks are skipped, so the
// core runs headless with only ledCodeCell and directionLabel set.
struct RawFileHooks {
    // Shows the file's type ("WorldSID" / "WorldSID 5th") in TNtype and its calibration
    // date in CALDATE, lays the Connect page out for the type without asking the
    // instrument (SetupScreens(0)), and un-dims LED_TABLE, POSITION, TESTOBJECT and
    // TN_DIRECTION.
    std::function<void(const DataSet&)> prepareConnectPage;
    // true: switch TAB to Con_Tab and show REPROCESS_BUTTON; false: hide it and
    // switch TAB to Plot_Tab.
    std::function<void(bool)> showReprocessButton;
    // Returns once the operator has set the codes and the direction and asked to
    // continue (the window keeps its callbacks live meanwhile). When empty, the
    // dialogue (popup and wait) is left out: the codes are taken as the hooks give them.
    std::function<void()> awaitCodes;
    // Text of the LED table's ISO code cell (column 4) of LED n = 0 .. 17 (row n + 1).
    std::function<std::string(int led)> ledCodeCell;
    // Label of the selected TN_DIRECTION item ("Left Side", "Right Side").
    std::function<std::string()> directionLabel;
    // Folder holding the calibration files (empty: the working directory).
    std::string calibrationFolder;
    // The triangulation's starting points, kept from one conversion to the next as
    // a download keeps them; null: a fresh state for this run.
    ConversionState* conversionState = nullptr;
    // The conversion's and the derived channels' scratch; null: memory of its own.
    Workspace* workspace = nullptr;
};

// Channel codes of a re-processed raw recording (60 slots: 54 LED codes compacted from
// the LED table cells, 6 ambient codes) and columnCount 60.
void setRawFileCodes(DataSet& record, const std::function<std::string(int led)>& ledCodeCell);

// Reads the raw data file named by record.filePath into a new data set and
// converts it again: -1 when the file cannot be read or is refused, otherwise
// ConvertWSIDdata's result (0 success, 1 calibration file missing). The new data
// set is moved into `record` only on 0.
int ReadRawFile(DataSet& record, Operator& op, const RawFileHooks& hooks);

}  // namespace torvan
