// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DownloadData.h"

#include <QPushButton>

#include "session/CalibrationFolder.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/SummaryPanel.h"
#include "ui/Widgets.h"

namespace torvan::ui {

// Gathers the window's fields, the instrument info and the configuration into one plain struct,
// hands it to the session driver, and moves the window to its downloaded state only when the
// driver returns 0. GetTorvanData runs these steps in order: downloadInputs only reads, the driver
// works on the data set, then showDownloaded and the page hooks change what the user sees.
session::DownloadInputs downloadInputs(GuiContext& gui)
{
    MainWindow& w = gui.window;
    session::DownloadInputs in;
    const Ring* direction = w.ring(Ctl::TN_DIRECTION);
    in.directionValue = direction->value().toString().toStdString();
    in.directionLabel = direction->label().toStdString();
    in.serialNumber = w.string(Ctl::SERNUM)->text().toStdString();
    in.testComment = w.string(Ctl::TESTINFO)->text().toStdString();
    in.startTimeMs = w.numeric(Ctl::DL_START_TIME)->value();
    in.stopTimeMs = w.numeric(Ctl::DL_STOP_TIME)->value();
    in.dataStartText = w.string(Ctl::DATA_STRT)->text().toStdString();
    in.dataStopText = w.string(Ctl::DATA_STOP)->text().toStdString();
    const LedTable* table = w.ledTable();
    // Table rows count from 1, so the code of LED n ends up at index n - 1.
    for (int r = 1; r <= table->rows(); ++r)
        in.ledCodeCells.push_back(table->cellText(r, ledcol::IsoCodes).toStdString());
    in.deviceType = gui.info.deviceType;
    in.calDate = gui.info.calDate;
    in.triggerMode = gui.info.triggerMode;
    in.connectSerialValue = gui.info.serialValue;
    in.useMmeIrtChannelNames = gui.config.useMmeIrtChannelNames != 0;
    in.calibrationFolder = session::calibrationFolder(gui.config);
    // The pages say "downloaded" only once the new data set is in memory (below):
    // a conversion that fails leaves them naming the data set they still show.
    return in;
}

void showDownloaded(GuiContext& gui)
{
    MainWindow& w = gui.window;
    w.string(Ctl::StrStatus)->setText(DownloadedText);
    w.string(Ctl::FILEBOX)->setText(DownloadedText);
    w.setDimmed(Ctl::BtnExport, false);
    w.setActivePage(tabs::Plot);
}

int GetTorvanData(GuiContext& gui)
{
    const session::DownloadInputs in = downloadInputs(gui);
    if (session::downloadDataSet(gui.app, gui.op, gui.record, gui.conversion, in, gui.workspace, gui.config,
                                 showSummary(gui)) != 0)
        return -1;
    // Stays set until CB_BtnExport finishes an export with result 0.
    gui.dataSetUnexported = true;
    showDownloaded(gui);
    if (gui.hooks.setupPlotScreen)
        gui.hooks.setupPlotScreen(gui);
    // Must follow showDownloaded: SetupExportScreen reads StrStatus, and with "Nothing to Export"
    // still there it would return before setting the zeroing and filter rings.
    if (gui.hooks.setupExportScreen)
        gui.hooks.setupExportScreen(gui);
    return 0;
}

}  // namespace torvan::ui
