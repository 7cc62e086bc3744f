// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ServiceCommands.h"

#include <charconv>
#include <cmath>
#include <string>

#include "device/Device.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace torvan::app {

namespace {

constexpr const char* NoLedInfoTitle = "Communication Error";
constexpr const char* NoLedInfo =
    "Could not read LED RIB information from Torvan.  Dsconnect and check communication cables";

// n numbers of a reply field, each followed by one separator character.
int readNumbers(const std::string& field, int n, std::array<int, 12>& values)
{
    const char* p = field.data();
    const char* end = field.data() + field.size();
    for (int i = 0; i < n && i < static_cast<int>(values.size()); ++i) {
        while (p < end && *p == ' ')
            ++p;
        double v = 0.0;
        const auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc())
            return -1;
        values[static_cast<std::size_t>(i)] = static_cast<int>(std::trunc(v));
        p = next + 1;
    }
    return 0;
}

int showList(AppState& app, Operator& op, std::string_view command, std::string_view name, int n,
             std::array<int, 12>& values)
{
    std::string buffer(command);
    if (sendRcv(app, op, buffer) != 0)
        return -1;
    std::string first, second;
    if (Parser(name, buffer, first, second) != 0)
        return -1;
    return readNumbers(second, n, values);
}

}  // namespace

int ShowLedRib(AppState& app, Operator& op, int n, std::array<int, 12>& values)
{
    return showList(app, op, commands::ShowLedRib, "SHOW_LEDRIB", n, values);
}

int ShowLedPosn(AppState& app, Operator& op, int n, std::array<int, 12>& values)
{
    return showList(app, op, commands::ShowLedPosn, "SHOW_LEDPOSN", n, values);
}

void GetLedInfo(ui::GuiContext& gui)
{
    std::array<int, 12> values{};
    bool ok = false;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt)
        ok = ShowLedRib(gui.app, gui.op, 12, values) == 0;
    if (!ok) {
        gui.op.message(NoLedInfoTitle, NoLedInfo);
        gui.ledRib.fill(1);
        return;
    }
    gui.ledRib = values;
    ok = false;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt)
        ok = ShowLedPosn(gui.app, gui.op, 12, values) == 0;
    if (!ok) {
        gui.op.message(NoLedInfoTitle, NoLedInfo);
        gui.ledPosn.fill(0);
        return;
    }
    gui.ledPosn = values;
}

int Direction(ui::GuiContext& gui)
{
    std::string buffer(commands::Direction);
    if (sendRcv(gui.app, gui.op, buffer) != 0)
        return -1;
    std::string first, second;
    if (Parser("DIRECTION", buffer, first, second) != 0) {
        gui.op.message("COMM ERROR", "Communication error getting Torvan Direction");
        return -1;
    }
    const bool left = first.find("LEFT") != std::string::npos;
    gui.window.ring(ui::Ctl::TN_DIRECTION)->selectValue(QString(left ? "LE" : "RI"));
    gui.record.directionLabel = left ? "Left Side" : "Right Side";
    return 0;
}

void wireServiceHooks(ui::GuiContext& gui)
{
    gui.hooks.getLedInfo = [](ui::GuiContext& g) { GetLedInfo(g); };
    gui.hooks.direction = [](ui::GuiContext& g) { return Direction(g); };
}

}  // namespace torvan::app
