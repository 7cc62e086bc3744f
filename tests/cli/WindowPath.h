// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's own road for the same data set, as the reference the command
// line must match: the real main window (offscreen) connects with its CONNECT
// button, lays its screens out for the instrument, downloads with its DOWNLOAD
// button and exports with the export driver.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "config/ReadINIfile.h"
#include "device/Device.h"
#include "files/FileSave.h"
#include "support/FakeOperator.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace torvan::clitest {

// The window reads its files from the working directory (the calibration files
// of a raw download among them); this moves the test there for a while.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(before_, ec);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path before_;
};

struct Window {
    AppState app;
    Config config;
    DataSet record;
    DeviceInfo info;
    torvan::testing::FakeOperator op;
    ui::MainWindow w;
    ui::GuiContext gui{w, app, config, record, info, op, {}};
    std::filesystem::path folder;
    app::TnMain tn{gui, folder};

    // Starts as the program starts in `folder`: its configuration, its test
    // objects, the address typed in.
    Window(const std::filesystem::path& workFolder, const std::string& address) : folder(workFolder)
    {
        EXPECT_EQ(ReadINIfileAt(config, op, (folder / "Torvan_6_0.ini").string()), 0);
        app::restoreTestObjects(w, folder);
        app::wireServiceHooks(gui);
        tn.quitOnClose = false;
        tn.stayWaitMs = 0;
        tn.wire();
        w.string(ui::Ctl::IPADDRESS)->setText(QString::fromStdString(address));
    }
    ~Window() { Disconnect(app); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    ::testing::AssertionResult connect()
    {
        tn.CONNECT_BUT();
        if (app.linkStatus < 0)
            return ::testing::AssertionFailure() << "the window did not connect";
        return ::testing::AssertionSuccess();
    }

    // The Connect page's side ring ("LE" or "RI"), as the operator picks it.
    void chooseSide(const char* value) { w.ring(ui::Ctl::TN_DIRECTION)->selectValue(QString(value)); }

    // Download with the window's DOWNLOAD button; true when the data set is new.
    ::testing::AssertionResult download(int startMs, int stopMs)
    {
        w.numeric(ui::Ctl::DL_START_TIME)->setValue(startMs);
        w.numeric(ui::Ctl::DL_STOP_TIME)->setValue(stopMs);
        record.sampleCount = 0;
        tn.DOWNLOAD_BUT();
        if (record.sampleCount <= 0)
            return ::testing::AssertionFailure() << "the window's download gave no data";
        return ::testing::AssertionSuccess() << record.sampleCount << " samples";
    }

    // The Export page's export to `path` (as its save dialog returns it).
    int exportTo(const std::filesystem::path& path, int filter, bool relative, const LocalTime& now)
    {
        ExportChoice choice;
        choice.filter = filter;
        choice.absRel = relative ? 1 : 0;
        return FileSaveTo(op, config, record, choice, std::filesystem::absolute(path).string(), now);
    }
};

}  // namespace torvan::clitest
