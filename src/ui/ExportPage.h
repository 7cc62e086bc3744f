// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Export page: which of the three rings are open for the data set in
// memory and why not, the picture of an ISO test folder, and the export button.

#include <QObject>
#include <QPixmap>
#include <functional>

#include "ui/GuiContext.h"

class QProgressDialog;

namespace torvan::ui {

// Sets the rings, the three indicator texts and ISOpic for the data set. 0.
int SetupExportScreen(GuiContext& gui);
// Commit of ExportFormat: ISOpic shown with the ISO MME format only.
int ExportFormatChange(GuiContext& gui);

// Called on every turn of the event loop while an export runs (tests watch the
// progress dialog with it).
using ExportProgressHook = std::function<void(QProgressDialog&)>;
// Commit of BtnExport: the export with the page's choices, then
// "Export Successful" or "Export Failed" (with the system's reason when a write
// failed). The file is written while a progress dialog stays painted; the status
// timer is held meanwhile.
int CB_BtnExport(GuiContext& gui, const ExportProgressHook& hook = {});

// The schematic of an ISO MME test folder shown by ISOpic.
QPixmap isoFolderPicture(qreal devicePixelRatio);

namespace exporttext {
inline constexpr const char* FailedTitle = "ERROR";
inline constexpr const char* DoneTitle = "Export Status";
inline constexpr const char* Done = "Export Successful";
inline constexpr const char* ProgressTitle = "Exporting Data";
inline constexpr const char* ProgressLabel = "Writing the export file - Please Wait";
}  // namespace exporttext

// The page's rings and button wired to their callbacks; installs the picture.
class ExportPage : public QObject {
    Q_OBJECT
public:
    explicit ExportPage(GuiContext& gui);
    void wire();

private:
    GuiContext& gui_;
};

}  // namespace torvan::ui
