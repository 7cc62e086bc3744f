// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ServicePanel.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <bit>
#include <cstdlib>

#include "device/Device.h"
#include "device/Service.h"
#include "processing/Calibration.h"
#include "processing/CalibrationLayout.h"
#include "session/LedCodes.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/WaitPanel.h"
#include "ui/Widgets.h"

namespace torvan::ui {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

constexpr std::size_t CodeFieldsAt = LedCodeCell::MainLocationAt;  // main location .. fine location 2
constexpr std::size_t CodeFieldsLength = 10;

// The row's ISO code text, at least as long as its layout (a blank row reads as blanks).
std::string rowCode(LedTable* t, int row)
{
    std::string code = t->cellText(row, ledcol::IsoCodes).toStdString();
    if (code.size() < session::LedCodeLength)
        code.resize(session::LedCodeLength, ' ');
    return code;
}

void putCodeFields(LedTable* t, int row, const std::string& fields)
{
    std::string code = rowCode(t, row);
    for (std::size_t i = 0; i < CodeFieldsLength; ++i)
        code[CodeFieldsAt + i] = i < fields.size() ? fields[i] : ' ';
    t->setCellText(row, ledcol::IsoCodes, q(code));
}

int serialOf(MainWindow& w) { return leadingValue(w.string(Ctl::SERNUM)->text().toStdString()); }

// Little-endian bytes of the calibration values, as the file holds them.
std::string calibrationBytes(const std::vector<float>& values)
{
    std::string bytes(values.size() * 4, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto u = std::bit_cast<std::uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + static_cast<std::size_t>(b)] = static_cast<char>((u >> (8 * b)) & 0xFF);
    }
    return bytes;
}

std::size_t calibrationValueCount(DeviceType type) { return calibrationLayout(type).valueCount; }

}  // namespace

// ---------------------------------------------------------------- direction

void DirChange(GuiContext& gui, const std::filesystem::path& calFolder)
{
    MainWindow& w = gui.window;
    Ring* ring = w.ring(Ctl::TN_DIRECTION);
    LedTable* t = w.ledTable();
    const Config& config = gui.config;
    // 1.
    const QString value = ring->value().toString();
    // The "unknown" entry says what the instrument holds; choosing it changes nothing.
    if (value == UnknownSideValue)
        return;
    const bool left = value.contains("LE");
    const DeviceType type = gui.info.deviceType;
    const int serial = serialOf(w);

    // 2. An instrument that converts on board: the table follows the side at once.
    // (The WorldSID 5th's older boards leave the table as it is.)
    if (type == WorldSid && serial < 100) {
        for (int k = 0; k < 6; ++k) {
            const int first = 3 * k + 1;
            t->setCellText(first, ledcol::Position, left ? "REAR" : "FRONT");
            t->setCellText(first + 2, ledcol::Position, left ? "FRONT" : "REAR");
            for (int i = 0; i < 3; ++i) {
                const int row = first + i;
                // On the right side the rib's LEDs are met in the reverse order.
                const std::size_t entry = left ? static_cast<std::size_t>(row - 1) : static_cast<std::size_t>(3 * k + 2 - i);
                putCodeFields(t, row, left ? config.wsidLeftCodes[entry] : config.wsidRightCodes[entry]);
            }
        }
    }
    // 3.
    if (!profileOf(type).rawWords || serial <= 100)
        return;

    // 4. A real change of side on an instrument that takes its calibration from the PC.
    const std::string& label = gui.info.directionLabel;
    const char now = label.empty() ? '\0' : label[0];
    const char chosen = value.isEmpty() ? '\0' : value[0].toLatin1();
    auto restoreRing = [&] {
        if (now == '?' && ring->indexOfValue(QString(UnknownSideValue)) >= 0)
            ring->selectValue(QString(UnknownSideValue));
        else
            ring->selectValue(QString(now == 'L' ? "LE" : "RI"));
    };
    if (!w.isShown(Ctl::REPROCESS_BUTTON) && now != chosen) {
        std::string text = "This will load a calibration file into the Torvan\n\r";
        text += left ? "If the Torvan is installed for LEFT side impact, click on Load File\n\r"
                     : "If the Torvan is installed for RIGHT side impact, click on the Load File button\n\r";
        text += "Otherwise click on the Cancel button";
        if (gui.op.twoButtons("Torvan Direction Change", text, "Cancel", "Load Cal File", 1) != 2) {
            restoreRing();
            return;
        }
        const std::string name =
            calibrationFileName(cutText(gui.info.serialNumber, limits::SerialNumberLength),
                                cutText(gui.info.calDate, limits::CalDateLength), left ? "Left Side" : "Right Side");
        std::vector<float> values;
        const std::size_t wanted = calibrationValueCount(type);
        // Only the whole file is sent: a part of one would leave the instrument miscalibrated.
        if (!isPlainFileName(name) || !loadCalibrationValues((calFolder / name).string(), values, wanted) ||
            values.size() != wanted) {
            gui.op.message("Calibration File Error", "Could not find calibration file, Load aborted");
            restoreRing();
            return;
        }
        const std::string bytes = calibrationBytes(values);

        // The status timer must not put a query into the data stream.
        QTimer* timer = w.timer();
        const bool timerWasActive = timer->isActive();
        timer->stop();
        WaitPanel panel(&w);
        torvan::WaitPanel wait{[&panel] { panel.showNow(); }, [&panel] { panel.hide(); }};
        const int result = SendCal(gui.app, gui.op, bytes, left ? 0 : 1, wait);
        if (timerWasActive && gui.app.linkStatus >= 0)
            timer->start();

        if (result != 0) {
            if (ring->indexOfValue(QString(UnknownSideValue)) < 0)
                ring->append(UnknownSideLabel, QString(UnknownSideValue));
            ring->selectValue(QString(UnknownSideValue));
            // Until a later upload succeeds, every choice of side offers the upload again.
            gui.info.directionLabel = UnknownSideLabel;
        } else {
            if (ring->count() > 2)
                ring->combo()->removeItem(2);
            // The side the instrument now reports.
            if (gui.hooks.direction)
                gui.hooks.direction(gui);
        }
    }

    // The side on the ring is now the operator's choice, not a default.
    gui.sideUnread = false;

    // 5.
    for (int row = 1; row <= 18; ++row) {
        const std::size_t entry = static_cast<std::size_t>(row - 1);
        putCodeFields(t, row, left ? config.wsidLeftCodes[entry] : config.wsidRightCodes[entry]);
    }
}

// ---------------------------------------------------------------- callbacks

ServicePanel::ServicePanel(GuiContext& gui, std::filesystem::path calFolder)
    : gui_(gui), calFolder_(std::move(calFolder))
{
}

void ServicePanel::wire()
{
    MainWindow& w = gui_.window;
    connect(w.ring(Ctl::TN_DIRECTION), &Ring::committed, this, [this] { TN_DIRECTION(); });
    connect(w.button(Ctl::CHECKIOBUT), &QPushButton::clicked, this, [this] { CHECKIOBUT(); });
}

int ServicePanel::TN_DIRECTION()
{
    DirChange(gui_, calFolder_);
    return 0;
}

void ServicePanel::stopIoCheck()
{
    if (gui_.app.ioCheckRunning) {
        gui_.app.ioCheckRunning = 0;
        gui_.window.setLabel(Ctl::CHECKIOBUT, "Check I/O");
    }
}

int ServicePanel::CHECKIOBUT()
{
    if (gui_.app.ioCheckRunning) {
        stopIoCheck();
        return 0;
    }
    gui_.app.ioCheckRunning = 1;
    gui_.window.setLabel(Ctl::CHECKIOBUT, "Stop");
    Checkio(gui_);
    return 0;
}

}  // namespace torvan::ui
