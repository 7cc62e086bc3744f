// SPDX-License-Identifier: GPL-3.0-or-later
// torvan: the operator program of the Torvan chest deflection instrument.

#include <QApplication>

#include "app/CommandLine.h"
#include "app/RemainingCallbacks.h"
#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "common/Version.h"
#include "config/ReadINIfile.h"
#include "config/StandardFolders.h"
#include "device/Device.h"
#include "processing/DataSet.h"
#include "ui/Widgets.h"  // FinderPanel.h needs Ring complete
#include "ui/FinderPanel.h"
#include "ui/MainWindow.h"
#include "ui/ExportPage.h"
#include "ui/PlotPage.h"
#include "ui/QtOperator.h"
#include "ui/ServicePanel.h"
#include "ui/Screens.h"
#include "ui/Style.h"

int main(int argc, char** argv)
{
    using namespace torvan;
    // --help and --version need no display.
    if (const auto answered = app::answerCommandLine(argc, argv, false))
        return *answered;
    // 1. The user-interface run time.
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName("torvan");
    QCoreApplication::setApplicationVersion(Version);
    if (const auto answered = app::answerCommandLine(argc, argv, true))
        return *answered;
    ui::applyStyle(application);
    application.setQuitOnLastWindowClosed(false);

    AppState state;
    Config config;
    DataSet record;
    DeviceInfo info;

    // 2-4. The main window with its five pages.
    ui::MainWindow window;
    window.show();
    ui::QtOperator op(&window, [&window](std::string_view text, Rgb color) {
        window.setStatus(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), color);
    });

    ui::GuiContext gui{window, state, config, record, info, op, {}};
    // The page shows the disconnected state from the first moment on.
    ui::CtrlScreens(gui);

    // 6. The configuration, from the working folder or the user's; its popup has
    // explained a failure. The lists of earlier sessions are kept beside it.
    const std::filesystem::path folder = configurationFolder(op);
    if (ReadINIfile(config, op, folder) != 0)
        return 0;

    // 7-9. The lists of earlier sessions and the configured defaults.
    app::restoreAddressList(window, folder);
    app::restoreTestObjects(window, folder);
    app::applyConfigDefaults(window, config);

    app::wireServiceHooks(gui);
    app::TnMain tnMain(gui, folder);
    ui::TorvanFinder finder(&window, op, config, folder);
    tnMain.hooks.findTorvan = [&finder](ui::GuiContext& g) { finder.findTorvan(g.window); };
    tnMain.wire();
    ui::PlotPage plotPage(gui);
    plotPage.wire();
    ui::ExportPage exportPage(gui);
    exportPage.wire();
    ui::ServicePanel servicePanel(gui);
    servicePanel.wire();
    app::RemainingCallbacks remaining(gui);
    remaining.hooks.checkio = [](ui::GuiContext& g) { ui::Checkio(g); };
    remaining.wire();

    // 10, 11.
    application.exec();
    return 0;
}
