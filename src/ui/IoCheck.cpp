// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O check of the Diagnostics page: a loop on the user-interface thread that
// sets the instrument's outputs from the switches, shows its inputs and the
// signals of its position sensors, and processes the window's events each pass.

#include <QGridLayout>
#include <QTimer>
#include <array>
#include <chrono>

#include "device/Device.h"
#include "device/Service.h"
#include "ui/MainWindow.h"
#include "ui/ScreenProfile.h"
#include "ui/ServicePanel.h"
#include "ui/Widgets.h"

namespace torvan::ui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr Ctl KillSwitches[6] = {Ctl::S1KILL, Ctl::S2KILL, Ctl::S3KILL, Ctl::S4KILL, Ctl::S5KILL, Ctl::S6KILL};
constexpr Ctl SignalsA[6] = {Ctl::S1A, Ctl::S2A, Ctl::S3A, Ctl::S4A, Ctl::S5A, Ctl::S6A};
constexpr Ctl SignalsB[6] = {Ctl::S1B, Ctl::S2B, Ctl::S3B, Ctl::S4B, Ctl::S5B, Ctl::S6B};
// The LED drive the instrument takes is the brightness slide times 40.
constexpr int DrivePerStep = 40;

// A switch the set-up hid for this instrument drives nothing: it reads as on a
// freshly loaded page (0), whatever an earlier instrument left it at.
int switchValue(MainWindow& w, Ctl c) { return w.isShown(c) ? w.switchCtl(c)->value() : 0; }

void showIndicators(MainWindow& w, const IoIndicators& i, bool chargeOn)
{
    w.lamp(Ctl::TRIGIN_LED)->setOn(i.triggerIn);
    w.lamp(Ctl::ARMIN_LED)->setOn(i.armIn);
    w.lamp(Ctl::OTHERIN_LED)->setOn(i.otherIn);
    if (chargeOn)
        w.lamp(Ctl::CHARGEON_LED)->setOn(i.chargeOn);
}

// Remembers whether the Connect page's status timer ran and switches it off;
// gives it back its state when the check ends.
class StatusTimerPause {
public:
    StatusTimerPause(QTimer* timer, const AppState& app) : timer_(timer), app_(app), wasActive_(timer->isActive())
    {
        timer_->stop();
    }
    ~StatusTimerPause()
    {
        // A link closed meanwhile has stopped the timer for good.
        if (wasActive_ && app_.linkStatus >= 0)
            timer_->start();
    }
    StatusTimerPause(const StatusTimerPause&) = delete;
    StatusTimerPause& operator=(const StatusTimerPause&) = delete;

private:
    QTimer* timer_;
    const AppState& app_;
    bool wasActive_;
};

// Says when the signal numerics are due for a refresh.
class RefreshClock {
public:
    bool due()
    {
        const auto now = Clock::now();
        if (first_ || now - last_ >= std::chrono::milliseconds(IoRefreshMs)) {
            first_ = false;
            last_ = now;
            return true;
        }
        return false;
    }

private:
    bool first_ = true;
    Clock::time_point last_{};
};

// The loop runs while the flag is set and the link is open.
// The row of the sensor grid that holds a control (-1 when it is not in one).
int rowOf(MainWindow& w, Ctl c)
{
    QWidget* widget = w.widget(c);
    auto* grid = widget->parentWidget() ? qobject_cast<QGridLayout*>(widget->parentWidget()->layout()) : nullptr;
    const int at = grid ? grid->indexOf(widget) : -1;
    if (at < 0)
        return -1;
    int r = 0, c2 = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(at, &r, &c2, &rowSpan, &columnSpan);
    return r;
}

// Moves a sensor switch to a row of the sensor grid: the older generation's second
// switch belongs beside the second channel pair, the newer one's third beside the third.
void moveToRow(QWidget* w, int row)
{
    auto* grid = w->parentWidget() ? qobject_cast<QGridLayout*>(w->parentWidget()->layout()) : nullptr;
    const int at = grid ? grid->indexOf(w) : -1;
    if (at < 0 || row < 0)
        return;
    int r = 0, c = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(at, &r, &c, &rowSpan, &columnSpan);
    if (r == row)
        return;
    grid->removeWidget(w);
    grid->addWidget(w, row, c, rowSpan, columnSpan);
}

bool keepRunning(GuiContext& gui) { return gui.app.ioCheckRunning && gui.app.instrumentSession; }

void IOCheckRevBC(GuiContext& gui)
{
    MainWindow& w = gui.window;
    AppState& app = gui.app;
    Operator& op = gui.op;
    // The red and blue sensor sets of a WorldSID have four A/D values each.
    const bool worldSid = screenProfileOf(gui.info.deviceType).diagnostics == DiagnosticsLayout::WorldSid;
    moveToRow(w.widget(Ctl::S3KILL), rowOf(w, Ctl::S2A));
    ManualArmCtrl(app, op, 0);
    RefreshClock refresh;
    std::array<int, MaxLedAdValues> values{};
    while (keepRunning(gui)) {
        RevBCSwitches s;
        s.muxOn = w.switchCtl(Ctl::MUX_SW)->isOn();
        s.s1Kill = switchValue(w, Ctl::S1KILL);
        s.s3Kill = switchValue(w, Ctl::S3KILL);
        s.triggerOut = switchValue(w, Ctl::TRIGGEROUT_SW);
        s.armOut = switchValue(w, Ctl::ARMOUT_SW);
        s.otherOut = switchValue(w, Ctl::OTHEROUT_SW);
        // The two channel pairs show sensors 1/2 or 3/4, as the multiplexer selects.
        const bool mux = s.muxOn;
        w.setLabel(Ctl::S1KILL, mux ? "SENSOR 1" : "SENSOR 3");
        w.setLabel(Ctl::S3KILL, mux ? "SENSOR 2" : "SENSOR 4");
        w.setLabel(Ctl::S1A, mux ? "SENSOR 1 A" : "SENSOR 3 A");
        w.setLabel(Ctl::S1B, mux ? "SENSOR 1 B" : "SENSOR 3 B");
        w.setLabel(Ctl::S2A, mux ? "SENSOR 2 A" : "SENSOR 4 A");
        w.setLabel(Ctl::S2B, mux ? "SENSOR 2 B" : "SENSOR 4 B");

        const OutputMasks m = revBCMasks(s);
        ClearOutputs(app, op, m.clear);
        SetOutputs(app, op, m.set);
        showIndicators(w, revBCIndicators(GetIO(app, op)), false);

        const int n = worldSid ? 8 : 4;
        LedAD(app, op, w.slide(Ctl::LEDSEL)->value(), w.slide(Ctl::LEDDRIVE)->value() * DrivePerStep, n, values);
        if (refresh.due()) {
            // The WorldSID types report the red set first, then the blue set.
            const std::size_t base = (!worldSid || w.switchCtl(Ctl::REDBLUE)->isOn()) ? 0 : 4;
            w.numeric(Ctl::S1A)->setValue(values[base]);
            w.numeric(Ctl::S1B)->setValue(values[base + 1]);
            w.numeric(Ctl::S2A)->setValue(values[base + 2]);
            w.numeric(Ctl::S2B)->setValue(values[base + 3]);
        }
        op.processEvents();
    }
    if (app.linkStatus >= 0 && app.instrumentSession)
        ManualArmCtrl(app, op, 1);
}

void IOCheckRevD(GuiContext& gui)
{
    MainWindow& w = gui.window;
    AppState& app = gui.app;
    Operator& op = gui.op;
    for (Ctl c : {Ctl::S2KILL, Ctl::S3A, Ctl::S3B, Ctl::S4KILL, Ctl::S4A, Ctl::S4B, Ctl::S5KILL, Ctl::S5A, Ctl::S5B,
                  Ctl::S6KILL, Ctl::S6A, Ctl::S6B, Ctl::CHARGEON_LED})
        w.setShown(c, true);
    w.setLabel(Ctl::OTHEROUT_SW, "Spare Out");
    w.setLabel(Ctl::OTHERIN_LED, "   Spare In");
    w.setShown(Ctl::MUX_SW, false);
    w.setShown(Ctl::REDBLUE, false);
    moveToRow(w.widget(Ctl::S3KILL), rowOf(w, Ctl::S3A));

    // The page starts from the instrument's present state. A word that could not
    // be read says nothing about the outputs: the switches then stay as they are,
    // rather than switching every output on.
    const int start = GetIO(app, op);
    if (start != -1) {
        const RevDSwitches s = revDSwitchesFromWord(start);
        for (std::size_t i = 0; i < 6; ++i)
            w.switchCtl(KillSwitches[i])->setValue(s.kill[i]);
        w.switchCtl(Ctl::TRIGGEROUT_SW)->setValue(s.triggerOut);
        w.switchCtl(Ctl::ARMOUT_SW)->setValue(s.armOut);
        w.switchCtl(Ctl::OTHEROUT_SW)->setValue(s.spareOut);
        w.switchCtl(Ctl::BatteryOn_SW)->setValue(s.batteryOn);
    }
    showIndicators(w, revDIndicators(start), true);

    RefreshClock refresh;
    std::array<int, MaxLedAdValues> values{};
    while (keepRunning(gui)) {
        RevDSwitches s;
        for (std::size_t i = 0; i < 6; ++i)
            s.kill[i] = switchValue(w, KillSwitches[i]);
        s.triggerOut = switchValue(w, Ctl::TRIGGEROUT_SW);
        s.armOut = switchValue(w, Ctl::ARMOUT_SW);
        s.spareOut = switchValue(w, Ctl::OTHEROUT_SW);
        s.batteryOn = switchValue(w, Ctl::BatteryOn_SW);
        SetOutputs(app, op, revDOutputWord(s));
        showIndicators(w, revDIndicators(GetIO(app, op)), true);
        LedAD(app, op, w.slide(Ctl::LEDSEL)->value(), w.slide(Ctl::LEDDRIVE)->value() * DrivePerStep, 12, values);
        if (refresh.due()) {
            for (std::size_t i = 0; i < 6; ++i) {
                w.numeric(SignalsA[i])->setValue(values[2 * i]);
                w.numeric(SignalsB[i])->setValue(values[2 * i + 1]);
            }
        }
        op.processEvents();
    }
}

}  // namespace

bool newerIoGeneration(DeviceType type, int serialNumber) { return profileOf(type).rawWords && serialNumber >= 101; }

void Checkio(GuiContext& gui)
{
    MainWindow& w = gui.window;
    const int serial = leadingValue(w.string(Ctl::SERNUM)->text().toStdString());
    const StatusTimerPause pause(w.timer(), gui.app);
    if (newerIoGeneration(gui.info.deviceType, serial))
        IOCheckRevD(gui);
    else
        IOCheckRevBC(gui);
}

}  // namespace torvan::ui
