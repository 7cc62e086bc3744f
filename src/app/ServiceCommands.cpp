// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ServiceCommands.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "device/Device.h"
#include "ui/LedTable.h"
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

namespace {

int setLedValue(AppState& app, Operator& op, std::string_view name, int led, int value)
{
    std::string buffer = formatCommand(name, {led, value});
    if (sendRcv(app, op, buffer) != 0)
        return -1;
    std::string first, second;
    if (Parser(name, buffer, first, second) != 0)
        return -1;
    const std::optional<int> echoedLed = decimalValue(first);
    const std::optional<int> echoedValue = decimalValue(second);
    return echoedLed == led && echoedValue == value ? 0 : -1;
}

constexpr const char* CommTitle = "Communication Error";

}  // namespace

int SetLedRib(AppState& app, Operator& op, int led, int rib) { return setLedValue(app, op, "LED_RIB", led, rib); }
int SetLedPosn(AppState& app, Operator& op, int led, int posn) { return setLedValue(app, op, "LED_POSN", led, posn); }

int SaveLeds(AppState& app, Operator& op)
{
    std::string buffer(commands::Save);
    if (sendRcv(app, op, buffer) != 0)
        return -1;
    std::string first, second;
    if (Parser("SAVE", buffer, first, second) != 0) {
        op.message("COMM ERROR", "Error saving led information to Torvan");
        return -1;
    }
    return 0;
}

void SetLedInfo(ui::GuiContext& gui)
{
    ui::MainWindow& w = gui.window;
    ui::LedTable* t = w.ledTable();
    auto tries = [](auto command) {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (command() == 0)
                return true;
        return false;
    };
    for (int r = 1; r <= 12; ++r) {
        const int rib = t->cellText(r, ui::ledcol::Rib).toInt();
        if (!tries([&] { return SetLedRib(gui.app, gui.op, r, rib); })) {
            gui.op.message(CommTitle,
                           "Could not set LED RIB information in Torvan.  Dsconnect and check communication cables");
            return;
        }
        gui.ledRib[static_cast<std::size_t>(r - 1)] = rib;
        const int posn = t->cellIndex(r, ui::ledcol::Position);
        if (!tries([&] { return SetLedPosn(gui.app, gui.op, r, posn); })) {
            gui.op.message(
                CommTitle, "Could not set LED POSITION information in Torvan.  Dsconnect and check communication cables");
            return;
        }
        gui.ledPosn[static_cast<std::size_t>(r - 1)] = posn;
    }
    if (!tries([&] { return SaveLeds(gui.app, gui.op); })) {
        gui.op.message(CommTitle, "Could not save LED information in Torvan.  Dsconnect and check communication cables");
        return;
    }
    w.setShown(ui::Ctl::SAVE_LED_INFO, false);
    w.setShown(ui::Ctl::CANCEL_LED_CHANGES, false);
    w.setDimmed(ui::Ctl::DOWNLOAD_BUT, false);
}

void Table_Event(ui::GuiContext& gui, int row, int column)
{
    ui::MainWindow& w = gui.window;
    ui::LedTable* t = w.ledTable();
    if (row < 1 || row > t->rows())
        return;
    QString code = t->cellText(row, ui::ledcol::IsoCodes).leftJustified(25, ' ');
    bool changed = false;
    const std::size_t led = static_cast<std::size_t>(row - 1);
    if (column == ui::ledcol::Rib) {
        QString rib = t->cellText(row, ui::ledcol::Rib);
        if (rib.isEmpty())
            rib = "9";
        code[10] = rib[0];
        changed = led < gui.ledRib.size() && rib.toInt() != gui.ledRib[led];
    } else {
        const QString text = t->cellText(row, column).leftJustified(2, ' ');
        int index = t->cellIndex(row, column);
        if (index < 0)
            index = 100;
        code.replace(12, 2, text.left(2));
        code.replace(4, 4, text.contains("RIB") ? "RIBS" : "STRN");
        changed = column == ui::ledcol::Position && led < gui.ledPosn.size() && index != gui.ledPosn[led];
    }
    t->setCellText(row, ui::ledcol::IsoCodes, code);
    if (changed) {
        w.setShown(ui::Ctl::SAVE_LED_INFO, true);
        w.setShown(ui::Ctl::CANCEL_LED_CHANGES, true);
        w.setDimmed(ui::Ctl::DOWNLOAD_BUT, true);
    }
}

namespace {

// A slow answer gets its own timeout; every way out restores the ordinary one.
struct SlowReply {
    AppState& app;
    SlowReply(AppState& a, int ms) : app(a)
    {
        if (app.instrumentSession)
            app.instrumentSession->setTimeoutMs(ms);
    }
    ~SlowReply()
    {
        if (app.instrumentSession)
            app.instrumentSession->setTimeoutMs(linkdefaults::TimeoutMs);
    }
};

// One self-test exchange; the fields of a valid reply, or nullopt.
std::optional<std::pair<std::string, std::string>> selfTest(AppState& app, Operator& op, std::string_view command,
                                                            std::string_view name, int timeoutMs,
                                                            std::string_view badReply, bool& failed)
{
    const SlowReply slow(app, timeoutMs);
    failed = false;
    std::string buffer(command);
    if (sendRcv(app, op, buffer) != 0) {
        failed = true;
        return std::nullopt;
    }
    std::string first, second;
    if (Parser(name, buffer, first, second) != 0) {
        op.message("COMM ERROR", badReply);
        failed = true;
        return std::nullopt;
    }
    return std::make_pair(first, second);
}

}  // namespace

int RamTest(AppState& app, Operator& op)
{
    bool failed = false;
    const auto r = selfTest(app, op, commands::RamTest, "RAMTEST", 30000,
                            "Error getting ram test result from the Torvan", failed);
    return failed ? -1 : leadingValue(r->first);
}

int FlashTest(AppState& app, Operator& op)
{
    bool failed = false;
    const auto r = selfTest(app, op, commands::FlashTest, "FLASHTEST", 240000,
                            "Error getting flash test result from the Torvan", failed);
    if (failed)
        return -1;
    return leadingValue(r->first) == 0 ? 0 : leadingValue(r->second);
}

int SDCardTest(AppState& app, Operator& op)
{
    bool failed = false;
    const auto r = selfTest(app, op, commands::SdCardTest, "SDCARDTEST", 30000,
                            "Error getting SD Card test result from the Torvan", failed);
    return failed ? -1 : leadingValue(r->first);
}

int TriggerSet(AppState& app, Operator& op, int mode)
{
    std::string buffer = formatCommand("TRIGGERSET", {mode});
    if (sendRcv(app, op, buffer) != 0)
        return -1;
    std::string first, second;
    if (Parser("TRIGGERSET", buffer, first, second) != 0 || first.find("BAD") != std::string::npos) {
        op.message("COMM ERROR", "Error setting Torvan Trigger");
        return -1;
    }
    return 0;
}

void SetTestComment(AppState& app, Operator& op, const std::string& comment)
{
    const SlowReply slow(app, 5000);
    std::string buffer(commands::SetTestComment);
    if (sendRcv(app, op, buffer) == 0 && buffer.find("COMMENT") != std::string::npos) {
        std::string text = comment + '\r';
        for (char& c : text)
            if (c == '#')
                c = '\x03';
        sendRcv(app, op, text);
        return;
    }
    op.message("COMM ERROR", "ATD not set in Torvan");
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
