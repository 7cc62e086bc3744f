// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real window, wired to TnMain as main wires it, with a simulated instrument
// on 127.0.0.n (or a whole loopback address): what the window tests drive. Derived rigs add their pages and
// call tn.wire() (and their own wire()) once their settings are made.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <functional>
#include <string>

#include "TempFolder.h"
#include "app/ServiceCommands.h"
#include "app/TnMain.h"
#include "device/Device.h"
#include "sim/Simulator.h"
#include "support/FakeOperator.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace torvan::testing {

struct WindowRig {
    using Configure = std::function<void(sim::SimulatorOptions&)>;

    sim::Simulator sim;
    AppState app;
    Config config;
    DataSet record;
    DeviceInfo info;
    FakeOperator op;
    ui::MainWindow w;
    ui::GuiContext gui{w, app, config, record, info, op, {}};
    TempFolder dir;
    app::TnMain tn{gui, dir.path};

    // The simulator on `address` at a hundred times real time, quiet, with the
    // rig's own settings and then the test's.
    static sim::SimulatorOptions options(const std::string& address, const Configure& rigSettings,
                                         const Configure& testSettings)
    {
        sim::SimulatorOptions o;
        o.address = address;
        o.log = false;
        o.timeScale = 100.0;
        if (rigSettings)
            rigSettings(o);
        if (testSettings)
            testSettings(o);
        return o;
    }

    // The simulator on 127.0.0.n.
    WindowRig(int n, const Configure& rigSettings, const Configure& testSettings)
        : WindowRig("127.0.0." + std::to_string(n), rigSettings, testSettings)
    {
    }
    WindowRig(const std::string& address, const Configure& rigSettings, const Configure& testSettings)
        : sim(options(address, rigSettings, testSettings))
    {
        app::wireServiceHooks(gui);
        tn.quitOnClose = false;
        w.string(ui::Ctl::IPADDRESS)->setText(QString::fromStdString(sim.initialOptions().address));
    }
    ~WindowRig()
    {
        Disconnect(app);
        sim.stop();
    }
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;

    // Starts the simulator and presses CONNECT.
    ::testing::AssertionResult connect()
    {
        if (!sim.start())
            return ::testing::AssertionFailure() << "simulator: " << sim.lastError();
        tn.CONNECT_BUT();
        if (app.linkStatus < 0)
            return ::testing::AssertionFailure() << "not connected";
        return ::testing::AssertionSuccess();
    }
};

// Chooses an entry of a drop-down cell of the LED table as the operator does:
// through its editor.
inline void chooseInCell(ui::LedTable* t, int row, int column, const QString& entry)
{
    QTableWidgetItem* item = t->item(row - 1, column - 1);
    ASSERT_NE(item, nullptr);
    t->setCurrentItem(item);
    t->editItem(item);
    auto* combo = t->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr) << "no drop-down editor in row " << row;
    const int i = combo->findText(entry);
    ASSERT_GE(i, 0) << entry.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    // The closed editor goes away now, so the next edit finds its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace torvan::testing
