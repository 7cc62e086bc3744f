// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TnMain.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cctype>
#include <charconv>
#include <fstream>

#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "session/Connect.h"
#include "session/TestObjects.h"
#include "device/Device.h"
#include "device/Service.h"
#include "files/DumpFileSave.h"
#include "files/FileSave.h"
#include "processing/ConvertWorldsidData.h"
#include "ui/CablePanel.h"
#include "ui/DownloadData.h"
#include "ui/LedTable.h"
#include "ui/MainWindow.h"
#include "ui/ScreenProfile.h"
#include "ui/Screens.h"
#include "ui/Widgets.h"

namespace torvan::app {

using ui::Ctl;
namespace text = workflowtext;

namespace {
// The pointer shows that the program is busy while an operation blocks the window.
class BusyCursor {
public:
    // Qt stacks override cursors: the constructor pushes one and the destructor pops it, so every
    // early return of the enclosing function restores the pointer.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor stack a second time for a single push.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
}  // namespace

// Nothing is connected here; the controls reach these callbacks only after wire().
TnMain::TnMain(ui::GuiContext& gui, std::filesystem::path folder) : gui_(gui), folder_(std::move(folder)) {}

// The window and the application state hold lambdas that capture this object, so both are emptied
// before it goes. The signal connections need no such step: Qt drops them with their context
// object.
TnMain::~TnMain()
{
    gui_.window.closeGuard = nullptr;
    gui_.app.linkClosed = nullptr;
    discardCablePanel();
}

void TnMain::wire()
{
    ui::MainWindow& w = gui_.window;
    // Any closure of the link stops the status timer, but only the operator's own choice to
    // disconnect also switches to the Connect page and redraws the screens.
    gui_.app.linkClosed = [this, &w](LinkClosure why) {
        w.timer()->stop();
        if (why == LinkClosure::OperatorChoseDisconnect) {
            gui_.window.setActivePage(ui::tabs::Connect);
            ui::CtrlScreens(gui_);
        }
    };

    // The guard only answers whether closing may go on; the clean-up is left to panelClose, which
    // asks nothing.
    w.closeGuard = [this] { return closeConfirmed(); };
    connect(&w, &ui::MainWindow::closeRequested, this, [this] { panelClose(); });
    connect(&w, &ui::MainWindow::gotFocus, this, [this] { panelGotFocus(); });
    connect(w.ring(Ctl::CONNECTION), &ui::Ring::committed, this, [this] { CONNECT_TYPE(); });
    connect(w.ring(Ctl::IPSELECT), &ui::Ring::committed, this, [this] { IPSELECT(); });
    connect(w.button(Ctl::CONNECT), &QPushButton::clicked, this, [this] { CONNECT_BUT(); });
    connect(w.button(Ctl::LISTEN), &QPushButton::clicked, this, [this] { LISTEN_BUT(); });
    connect(w.button(Ctl::ERASE_BUT), &QPushButton::clicked, this, [this] { ERASE_BUT(); });
    connect(w.button(Ctl::ARM_BUT), &QPushButton::clicked, this, [this] { ARM_BUT(); });
    connect(w.button(Ctl::TRIGGER_BUT), &QPushButton::clicked, this, [this] { TRIGGER_BUT(); });
    connect(w.switchCtl(Ctl::CIRC_LIN_BUT), &ui::Switch::committed, this, [this] { CIRC_LIN_BUT(); });
    connect(w.button(Ctl::DOWNLOAD_BUT), &QPushButton::clicked, this, [this] { DOWNLOAD_BUT(); });
    connect(w.button(Ctl::RAWDOWNLOAD), &QPushButton::clicked, this, [this] { RAWDOWNLOAD(); });
    connect(w.timer(), &QTimer::timeout, this, [this] { TIMER_TICK(); });
    connect(w.button(Ctl::COPYWRITEBUT), &QPushButton::clicked, this, [this] { COPYWRITEBUT(); });
    connect(w.ring(Ctl::TESTOBJECT), &ui::Ring::committed, this, [this] { TESTOBJECT(); });
    connect(w.ring(Ctl::TESTOBJECT), &ui::Ring::rightClicked, this, [this] { TESTOBJECT_RIGHT_CLICK(); });
    connect(w.ring(Ctl::POSITION), &ui::Ring::committed, this, [this] { POSITION(); });
    connect(w.ledTable(), &ui::LedTable::cellCommitted, this, [this](int row, int column) { LED_TABLE(row, column); });
    connect(w.button(Ctl::SAVE_LED_INFO), &QPushButton::clicked, this, [this] { SAVE_LED_INFO(); });
    connect(w.button(Ctl::CANCEL_LED_CHANGES), &QPushButton::clicked, this, [this] { CANCEL_LED_CHANGES(); });
    connect(w.button(Ctl::GET_CUR_POS), &QPushButton::clicked, this, [this] { GET_CUR_POS(); });
    connect(w.string(Ctl::TESTINFO), &ui::StringField::committed, this, [this] { TESTINFO(); });
    connect(w.ring(Ctl::TRIGGER_SET), &ui::Ring::committed, this, [this] { TRIGGER_SET(); });
    connect(w.button(Ctl::RAMTEST), &QPushButton::clicked, this, [this] { RAMTEST(); });
    connect(w.button(Ctl::FLASHTEST), &QPushButton::clicked, this, [this] { FLASHTEST(); });
    connect(w.button(Ctl::SDCARDTEST), &QPushButton::clicked, this, [this] { SDCARDTEST(); });
    connect(w.button(Ctl::DISABLE_SD), &QPushButton::clicked, this, [this] { DISABLE_SD(); });
    connect(w.button(Ctl::REPROCESS_BUTTON), &QPushButton::clicked, this, [this] { REPROCESS_BUTTON(); });

    // No commit has happened yet, so the starting state is set by hand. The port labels need their
    // own call because CONNECT_TYPE refreshes them only when a serial link is chosen.
    labelComPorts();
    CONNECT_TYPE();
    ui::CtrlScreens(gui_);
}

// ---------------------------------------------------------------- PANELCB

int TnMain::panelClose()
{
    Disconnect(gui_.app);
    discardCablePanel();
    // The I/O check runs until its flag is cleared, so the running activities are told to end
    // before the program quits.
    gui_.app.demoRunning = 0;
    gui_.app.ioCheckRunning = 0;
    saveAddressList(gui_.window, folder_);
    if (quitOnClose)
        QCoreApplication::quit();
    return 0;
}

// Asks only while a data set is still unexported. The status text is set between the two halves of
// the question, and only the first button, result 1, lets the window close.
bool TnMain::closeConfirmed()
{
    if (!gui_.dataSetUnexported)
        return true;
    const std::string text = std::string(text::Unexported) +
                             gui_.window.string(Ctl::StrStatus)->text().toStdString() + text::UnexportedQuestion;
    return gui_.op.twoButtons(text::UnexportedTitle, text, "Yes", "No", 2) == 1;
}

int TnMain::panelGotFocus()
{
    ui::MainWindow& w = gui_.window;
    // The button's label tells whether a link is up. The test needs the longer word, since
    // "DISCONNECT" also contains "CONNECT". Without a link, each return of the focus hides the
    // pages that need one and forgets the last file path.
    if (w.label(Ctl::CONNECT).contains("DISCONNECT"))
        return 0;
    w.button(Ctl::COPYWRITEBUT)->setFlat(true);
    w.setPageShown(ui::tabs::Live, false);
    w.setPageShown(ui::tabs::Diagnostics, false);
    w.string(Ctl::DATA_STRT)->setTextBackground(colors::White);
    w.string(Ctl::DATA_STOP)->setTextBackground(colors::White);
    gui_.record.filePath.clear();
    return 0;
}

// Opens the Diagnostics page only while connected; panelGotFocus hides it again once the link is
// down.
int TnMain::COPYWRITEBUT()
{
    ui::MainWindow& w = gui_.window;
    if (w.label(Ctl::CONNECT).contains("DISCONNECT"))
        w.setPageShown(ui::tabs::Diagnostics, true);
    return 0;
}

int TnMain::TESTOBJECT()
{
    ui::TestObjectChange(gui_);
    return 0;
}

int TnMain::POSITION()
{
    ui::IsoPosnChange(gui_);
    return 0;
}

int TnMain::TESTOBJECT_RIGHT_CLICK()
{
    // Busy holds busy_ above zero for its scope, so a TIMER_TICK that arrives while the dialog is
    // open returns without querying the instrument.
    const Busy busy(busy_);
    const std::optional<std::string> text =
        gui_.op.prompt("ADD ISO TEST OBJECT", "Enter a new test object in the form:\n 1 - Vehicle 1", 40);
    // The file is written first: a cancelled prompt or an entry that could not be added leaves the
    // ring as it was.
    if (!text || !session::addTestObject(folder_ / session::TestObjectFile, *text))
        return 0;
    ui::Ring* objects = gui_.window.ring(Ctl::TESTOBJECT);
    // The value is the code of the first character, as in restoreTestObjects, so the entry behaves
    // the same now and after a restart: "1 - Vehicle 1" gives 49.
    objects->append(QString::fromStdString(*text), static_cast<int>(static_cast<unsigned char>((*text)[0])));
    objects->setIndex(objects->count() - 1);
    ui::TestObjectChange(gui_);
    return 0;
}

// ---------------------------------------------------------------- LED table

int TnMain::LED_TABLE(int row, int column)
{
    Table_Event(gui_, row, column);
    return 0;
}

// Gate for the commands that need an instrument at rest: it asks for a fresh status and passes 0
// and 3 only. Armed or recording (1 and 2) and failures are refused without a message of its own.
// The status is not stored, so linkStatus still holds the value of the last tick.
bool TnMain::idleOrRecorded()
{
    const int status = CheckStatus(gui_.app, gui_.op);
    // -2 is the status TIMER_TICK treats as the end of the link, so the screens are redrawn here
    // as well.
    if (status == -2)
        ui::CtrlScreens(gui_);
    return status == 0 || status == 3;
}

int TnMain::SAVE_LED_INFO()
{
    const Busy busy(busy_);
    if (idleOrRecorded())
        SetLedInfo(gui_);
    return 0;
}

int TnMain::CANCEL_LED_CHANGES()
{
    const Busy busy(busy_);
    ui::MainWindow& w = gui_.window;
    if (!idleOrRecorded())
        return 0;
    // The assignment is read from the instrument again rather than taken from memory, and then
    // overwrites the edited cells.
    GetLedInfo(gui_);
    ui::LedTable* t = w.ledTable();
    for (int n = 1; n <= 12 && n <= t->rows(); ++n) {
        t->setCellText(n, ui::ledcol::Rib, QString::number(gui_.ledRib[static_cast<std::size_t>(n - 1)]));
        // Setting a cell does not rebuild the row's code, so Table_Event runs after each one; it
        // reads the cell, which must therefore be set first.
        Table_Event(gui_, n, ui::ledcol::Rib);
        t->setCellIndex(n, ui::ledcol::Position, gui_.ledPosn[static_cast<std::size_t>(n - 1)]);
        Table_Event(gui_, n, ui::ledcol::Position);
    }
    // Hidden after the loop, because Table_Event can show these buttons but does not take them
    // away.
    w.setShown(Ctl::SAVE_LED_INFO, false);
    w.setShown(Ctl::CANCEL_LED_CHANGES, false);
    w.setDimmed(Ctl::DOWNLOAD_BUT, false);
    return 0;
}

int TnMain::GET_CUR_POS()
{
    const Busy busy(busy_);
    ui::MainWindow& w = gui_.window;
    if (!idleOrRecorded())
        return 0;
    std::array<double, MaxLivePositions> values{};
    int count = 0;
    if (hooks.getPoints)
        hooks.getPoints(gui_, count, values);
    else
        getPoints(gui_.app, gui_.op, count, values);
    const DeviceType type = gui_.info.deviceType;
    const InstrumentProfile& profile = gui_.info.profile();
    // Conversion comes before the swap below and uses the side the direction ring shows at this
    // moment.
    CoordConvert(count, values.data(), type,
                 sideFromDirection(w.ring(Ctl::TN_DIRECTION)->value().toString().toStdString()));
    // For these types the first two values of each triple change places: the first LED swaps
    // values[0] and values[1], the second values[3] and values[4]. MaxLivePositions / 3 keeps the
    // last triple inside the array.
    if (ui::screenProfileOf(type).currentPositionsYFirst)
        for (int led = 0; led < profile.ledCount && led < MaxLivePositions / 3; ++led)
            std::swap(values[static_cast<std::size_t>(led * 3)], values[static_cast<std::size_t>(led * 3 + 1)]);
    ui::LedTable* t = w.ledTable();
    const int per = profile.coordsPerLed;
    // Runs through the values without gaps. With two coordinates per LED, row 3 takes values[4]
    // and values[5], and the third coordinate column is left alone.
    std::size_t next = 0;
    for (int row = 1; row <= profile.ledCount && row <= t->rows(); ++row)
        for (int c = 0; c < per && c < 3; ++c)
            t->setCellText(row, ui::ledcol::X + c, QString::number(values[next++], 'f', 2));
    return 0;
}

// ---------------------------------------------------------------- comment, trigger, self-tests

int TnMain::TESTINFO()
{
    const Busy busy(busy_);
    ui::StringField* field = gui_.window.string(Ctl::TESTINFO);
    const std::string text = cleanTestComment(field->text().toStdString());
    // The cleaned text goes back into the field, so the operator sees exactly the string that is
    // sent.
    field->setText(QString::fromStdString(text));
    SetTestComment(gui_.app, gui_.op, text);
    gui_.op.message("note", "ATD information changed in Torvan");
    return 0;
}

int TnMain::TRIGGER_SET()
{
    const Busy busy(busy_);
    // The note appears only on success, while the read-back below runs in both cases and so also
    // undoes a refused choice on the ring.
    if (TriggerSet(gui_.app, gui_.op, gui_.window.ring(Ctl::TRIGGER_SET)->value().toInt()) == 0)
        gui_.op.message("note", "Trigger Setting changed in Torvan");
    // The ring shows what the instrument now holds.
    ui::GetTNinfo(gui_);
    return 0;
}

// Clearing the flag is the request to stop; the check ends itself when it sees it. When no check
// is running, the button's label is not touched.
void TnMain::stopIoCheck()
{
    if (gui_.app.ioCheckRunning) {
        gui_.app.ioCheckRunning = 0;
        gui_.window.setLabel(Ctl::CHECKIOBUT, "Check I/O");
    }
}

namespace {
std::string hexAddress(const char* prefix, int address)
{
    char digits[16];
    // The cast to unsigned prints a negative value as its bit pattern instead of with a minus
    // sign. to_chars writes no terminator, so the string is built from the range up to end.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(address), 16);
    std::string hex(digits, end);
    // to_chars gives lower-case digits: 6699 comes out as "1a2b" and is shown as "1A2B".
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return prefix + hex;
}
}  // namespace

// Shared by the RAM and flash tests. The test function returns 0 for a pass, and any other value
// is shown as the failing address. The I/O check is stopped first so that it does not go on using
// the link.
int TnMain::memoryTest(int (*test)(AppState&, Operator&), const char* title, const char* ok, const char* failedAt)
{
    const Busy busy(busy_);
    stopIoCheck();
    const int a = test(gui_.app, gui_.op);
    gui_.op.message(title, a == 0 ? std::string(ok) : hexAddress(failedAt, a));
    return 0;
}

int TnMain::RAMTEST() { return memoryTest(RamTest, "Ram Check", "Ram is OK", "Ram Failed at address "); }

int TnMain::FLASHTEST()
{
    return memoryTest(FlashTest, "Flash Check", "Flash is OK", "Flash Failed at address ");
}

int TnMain::SDCARDTEST()
{
    const Busy busy(busy_);
    stopIoCheck();
    // Stays null for a result not listed below, and then no message is shown.
    const char* text = nullptr;
    switch (SDCardTest(gui_.app, gui_.op)) {
    case 0: text = "SD Card is OK"; break;
    case 1: text = "Failed Status Check "; break;
    case 2: text = "Block Erase Failed"; break;
    case 3: text = "Block Write Failed"; break;
    case 4: text = "Block Read Failed"; break;
    case -1: text = "Bad check response from Torvan"; break;
    default: break;
    }
    if (text)
        gui_.op.message("SD Card Check", text);
    return 0;
}

int TnMain::DISABLE_SD()
{
    const Busy busy(busy_);
    NORFLASH(gui_.app, gui_.op, gui_.info);
    ui::showDataSpan(gui_);
    return 0;
}

int TnMain::REPROCESS_BUTTON()
{
    // Only raises a flag; no processing is started from this callback.
    gui_.app.reprocessContinue = 1;
    return 0;
}

// ---------------------------------------------------------------- connection

void TnMain::labelComPorts()
{
    ui::Ring* ports = gui_.window.ring(Ctl::COMPORT);
    const std::vector<std::string> devices = serialPortNames();
    for (int i = 0; i < ports->count(); ++i) {
        // The first entry is "COM 1". Spaces are ignored in the comparison, so a device "COM1"
        // leaves the plain name, while "ttyUSB0" is appended to it after a dash.
        const QString name = QString("COM %1").arg(i + 1);
        const std::optional<std::string> device = serialPortDevice(i, devices);
        // The index stays the entry's value: the configuration and the link use it.
        const bool other = device && QString::fromStdString(*device).remove(' ') != QString(name).remove(' ');
        ports->setLabelAt(i, other ? name + QString::fromUtf8(" \u2014 ") + QString::fromStdString(*device) : name);
    }
}

int TnMain::CONNECT_TYPE()
{
    ui::MainWindow& w = gui_.window;
    // Index 0 of the ring means Ethernet and any other entry a serial port; CONNECT_BUT and
    // connectingText apply the same rule.
    const bool ethernet = w.ring(Ctl::CONNECTION)->index() == 0;
    // Devices come and go (a USB adapter plugged in): the list is read again.
    if (!ethernet)
        labelComPorts();
    w.setShown(Ctl::IPADDRESS, ethernet);
    w.setShown(Ctl::IPSELECT, ethernet);
    w.setShown(Ctl::LISTEN, ethernet);
    w.setShown(Ctl::COMPORT, !ethernet);
    return 0;
}

// Connecting reads the address field, not this ring, so a choice takes effect only by being copied
// there.
int TnMain::IPSELECT()
{
    ui::MainWindow& w = gui_.window;
    w.string(Ctl::IPADDRESS)->setText(w.ring(Ctl::IPSELECT)->value().toString());
    return 0;
}

int TnMain::LISTEN_BUT()
{
    const Busy busy(busy_);
    if (hooks.findTorvan)
        hooks.findTorvan(gui_);
    return 0;
}

int TnMain::CONNECT_BUT()
{
    const Busy busy(busy_);
    ui::MainWindow& w = gui_.window;
    AppState& app = gui_.app;
    Operator& op = gui_.op;

    // 1. Connected: this is the "DISCONNECT" button.
    if (session::connected(app)) {
        // The panel belongs to the link just closed, so it goes too, and CtrlScreens redraws the
        // page for the unconnected state.
        Disconnect(app);
        discardCablePanel();
        ui::CtrlScreens(gui_);
        return 0;
    }

    // 2. Open the link chosen and synchronise with the instrument. Until the
    // outcome the page says so and the pointer is busy.
    const BusyCursor busyCursor;
    // The new link may reach another instrument or another recording, so an earlier download no
    // longer counts and ERASE_BUT warns again.
    recordingDownloaded_ = false;
    op.statusText(connectingText(), colors::DarkRed);
    session::LinkChoice link;
    if (w.ring(Ctl::CONNECTION)->index() == 0) {
        link.kind = session::LinkChoice::Tcp;
        link.address = w.string(Ctl::IPADDRESS)->text().toStdString();
    } else {
        link.kind = session::LinkChoice::SerialPort;
        link.portIndex = w.ring(Ctl::COMPORT)->index();
    }
    const int status = session::openLink(app, op, link);
    // A negative status means no link: the redraw ends the connecting display, and the timer is
    // not started.
    if (status < 0) {
        ui::CtrlScreens(gui_);
        return 0;
    }

    // 3. Idle instrument: identity and screens now.
    if (session::idle(status)) {
        // Passed to readIdentity as a callback, so the identity and the data span can be shown
        // while that call is still at work.
        const auto shown = [this] {
            ui::showIdentity(gui_);
            ui::showDataSpan(gui_);
        };
        // If the identity cannot be read, the routine ends before the timer starts, so no status
        // polling begins.
        if (!session::readIdentity(app, op, gui_.info, shown, [this] { ui::CtrlScreens(gui_); }))
            return 0;
        ui::SetupScreens(gui_, 1);
        ui::CtrlScreens(gui_);
        w.timer()->start();
        return 0;
    }

    // 4. Recording (or an unknown status): the identity is read once it is idle.
    ui::CtrlScreens(gui_);
    // From here on TIMER_TICK follows the status and redraws the screens at each usable reply.
    w.timer()->start();
    return 0;
}

// ---------------------------------------------------------------- recording

std::string TnMain::connectingText() const
{
    // Names the target as the operator sees it: the trimmed address, or the port's label with the
    // device name that labelComPorts may have added.
    const ui::MainWindow& w = gui_.window;
    const QString where = w.ring(Ctl::CONNECTION)->index() == 0 ? w.string(Ctl::IPADDRESS)->text().trimmed()
                                                                 : w.ring(Ctl::COMPORT)->label();
    return text::Connecting + where.toStdString();
}

// linkStatus 3 means the instrument holds a recording. Unless DOWNLOAD_BUT has fetched it over
// this link, the question carries an extra warning. RAWDOWNLOAD does not count as such a download.
bool TnMain::eraseConfirmed()
{
    Operator& op = gui_.op;
    if (gui_.app.linkStatus == 3 && !recordingDownloaded_)
        return op.twoButtons(text::EraseTitle, std::string(text::EraseQuestion) + text::EraseNotDownloaded, "Yes",
                             "No", 2) == 1;
    return op.confirm(text::EraseTitle, text::EraseQuestion);
}

int TnMain::ERASE_BUT()
{
    const Busy busy(busy_);
    AppState& app = gui_.app;
    Operator& op = gui_.op;
    if (!eraseConfirmed())
        return 0;
    // Checked after the question, because the dialog may stay open for long and the status must be
    // current when the erase is sent.
    if (!idleOrRecorded())
        return 0;
    // The polling starts only if the instrument accepted the command; result then carries the
    // failure of either step to the one message below.
    int result = Erase(app, op);
    if (result == 0)
        result = EraseStatus(app, op, gui_.info, erasePollMs);
    ui::showDataSpan(gui_);
    if (result != 0)
        op.message(text::EraseFailedTitle, text::EraseFailed);
    // Timer ticks are held off during the erase, so the status is asked for here; otherwise the
    // screens would be drawn from the one before it.
    app.linkStatus = CheckStatus(app, op);
    ui::CtrlScreens(gui_);
    return 0;
}

// Reads the positions from the same source as GET_CUR_POS but counts them as read, without
// converting or swapping coordinates.
int TnMain::ledErrorCount()
{
    std::array<double, MaxLivePositions> values{};
    int count = 0;
    if (hooks.getPoints)
        hooks.getPoints(gui_, count, values);
    else
        getPoints(gui_.app, gui_.op, count, values);
    return session::ledErrorCount(gui_.info.profile(), values);
}

int TnMain::ARM_BUT()
{
    const Busy busy(busy_);
    ui::MainWindow& w = gui_.window;
    AppState& app = gui_.app;
    Operator& op = gui_.op;

    // 1. Armed: this is the "DISARM" button.
    if (w.label(Ctl::ARM_BUT).contains("DISARM")) {
        // Disarming comes before the status check on purpose: idleOrRecorded refuses an armed
        // instrument, so the button could not undo what it did.
        w.setLabel(Ctl::ARM_BUT, "ARM");
        Disarm(app, op);
        return 0;
    }
    // 2.
    if (app.triggerInvalid) {
        // Refused from the stored flag alone, before anything is asked of the instrument.
        op.message(text::CanNotArmTitle, text::CanNotArm);
        return 0;
    }
    // 3.
    if (!idleOrRecorded())
        return 0;
    // 4. LEDs the sensors do not see report all coordinates equal.
    if (const int errors = ledErrorCount(); errors != 0) {
        // Unseen LEDs do not forbid arming; the operator decides, and with a count of 0 nothing is
        // asked.
        if (!op.confirm(session::connecttext::LedErrorsTitle, session::ledErrorQuestion(errors)))
            return 0;
    }
    // 5.
    w.setShown(Ctl::TRIGGER_BUT, true);
    w.setDimmed(Ctl::TRIGGER_BUT, false);
    // The controls switch to the armed state before the command is sent, and the failure branch
    // below puts them back.
    w.setLabel(Ctl::ARM_BUT, "DISARM");
    ArmSettings settings;
    settings.linear = w.switchCtl(Ctl::CIRC_LIN_BUT)->isOn();
    // Both times are read in either buffer mode; the linear flag travels with them, and Arm gets
    // the device type as well.
    settings.stopMs = w.numeric(Ctl::TSTOP)->value();
    settings.postMs = w.numeric(Ctl::TPOST)->value();
    if (Arm(app, op, settings, gui_.info.deviceType) != 0) {
        w.setShown(Ctl::TRIGGER_BUT, false);
        w.setLabel(Ctl::ARM_BUT, "ARM");
    }
    return 0;
}

// No status check here: a trigger is meant for an armed instrument, which idleOrRecorded would
// refuse.
int TnMain::TRIGGER_BUT()
{
    const Busy busy(busy_);
    Trigger(gui_.app, gui_.op);
    return 0;
}

int TnMain::CIRC_LIN_BUT()
{
    const Busy busy(busy_);
    ui::MainWindow& w = gui_.window;
    if (!idleOrRecorded())
        return 0;
    // Only the display follows the switch; the mode reaches the instrument when ARM_BUT reads the
    // switch again. TSTOP belongs to the linear buffer, so it is hidden for the circular one.
    const bool linear = w.switchCtl(Ctl::CIRC_LIN_BUT)->isOn();
    w.setShown(Ctl::TSTOP, linear);
    w.setShown(Ctl::LIN_BUF_LABEL, linear);
    if (linear)
        w.setDimmed(Ctl::TSTOP, false);
    return 0;
}

// ---------------------------------------------------------------- download

DownloadRequest TnMain::downloadRequest(int mode) const
{
    ui::MainWindow& w = gui_.window;
    DownloadRequest r;
    // The caller chooses the mode and the rest is copied from the controls, the two data limits as
    // plain text, so the download works on values and not on the window.
    r.mode = mode;
    r.startMs = w.numeric(Ctl::DL_START_TIME)->value();
    r.stopMs = w.numeric(Ctl::DL_STOP_TIME)->value();
    r.dataStartText = w.string(Ctl::DATA_STRT)->text().toStdString();
    r.dataStopText = w.string(Ctl::DATA_STOP)->text().toStdString();
    return r;
}

int TnMain::DOWNLOAD_BUT()
{
    const Busy busy(busy_);
    ui::MainWindow& w = gui_.window;
    if (!idleOrRecorded())
        return 0;
    // The visible save button is the mark of a pending LED edit: Table_Event shows it, and a
    // successful save or a cancel hides it.
    if (w.isShown(Ctl::SAVE_LED_INFO)) {
        gui_.op.message(text::SaveLedsTitle, text::SaveLeds);
        return 0;
    }
    // The raw words are converted with the calibration of one side: a side the
    // instrument did not report is not taken for it.
    if (gui_.sideUnread && session::downloadModeFor(gui_.info.deviceType, gui_.info.serialValue) == RawDownload) {
        // Only the raw mode stops here; with another download mode an unread side does not block
        // the transfer.
        gui_.op.message(linktext::BadReplyTitle, std::string(DirectionErrorText) + " - download aborted");
        return 0;
    }
    const int result = hooks.getTorvanData ? hooks.getTorvanData(gui_) : ui::GetTorvanData(gui_);
    // Only a complete download lifts the warning in eraseConfirmed and opens the Export page;
    // after a failure both stay as they were.
    if (result == 0) {
        recordingDownloaded_ = true;
        w.setActivePage(ui::tabs::Export);
    }
    return 0;
}

int TnMain::RAWDOWNLOAD()
{
    const Busy busy(busy_);
    ui::MainWindow& w = gui_.window;
    AppState& app = gui_.app;
    if (!idleOrRecorded())
        return 0;
    // The check must not go on using the link while the dump is transferred.
    if (app.ioCheckRunning) {
        app.ioCheckRunning = 0;
        w.setLabel(Ctl::CHECKIOBUT, "Check I/O");
    }
    RawDump dump;
    if (Download(app, gui_.op, gui_.record, downloadRequest(DiagnosticRawDownload), &dump) != 0)
        return 0;
    // A set hook takes over the whole saving step, including the file path and error messages.
    if (hooks.dumpFileSave) {
        hooks.dumpFileSave(gui_, dump);
        return 0;
    }
    // The dump file is written from a record of its own: the data set in memory stays as it is.
    DataSet words;
    // The move empties dump.data only; the record count and the words per record are still valid
    // for the call below.
    words.rawWords = std::move(dump.data);
    std::string chosen;
    std::string failure;
    // Success stores the chosen path. A non-zero result with an empty failure text ends quietly,
    // without an error message.
    if (DumpFileSave(words, gui_.op, dump.records, dump.wordsPerRecord, w.string(Ctl::TNtype)->text().toStdString(),
                     w.numeric(Ctl::DL_START_TIME)->value(), &chosen, &failure) == 0)
        gui_.record.filePath = chosen;
    else if (!failure.empty())
        // A file that could not be written is not passed over in silence (a full disk, say).
        gui_.op.message("ERROR", exportFailedText(failure));
    return 0;
}

// ---------------------------------------------------------------- status timer

int TnMain::TIMER_TICK()
{
    AppState& app = gui_.app;
    ui::MainWindow& w = gui_.window;
    // A negative linkStatus means there is no link to ask. busy_ covers ticks delivered while
    // another callback waits in a dialog, where a status query would cut into its exchange with
    // the instrument.
    if (app.linkStatus < 0 || busy_ > 0)
        return 0;
    const Busy busy(busy_);
    const int status = CheckStatus(app, gui_.op);
    if (status == -2) {
        // Set before CtrlScreens so that the screens are drawn as unconnected; it also makes a
        // late tick return at once.
        app.linkStatus = -1;
        discardCablePanel();
        ui::CtrlScreens(gui_);
        w.timer()->stop();
        return 0;
    }
    // No usable status this time: the last one is kept, the link stays open and the next tick asks
    // again.
    if (status == -1)
        return 0;
    // Kept before the overwrite because the panel below depends on the change, not on the status
    // itself.
    const int previous = app.linkStatus;
    app.linkStatus = status;
    // Armed or recording: whatever the instrument holds next is a new recording.
    if (status == 1 || status == 2)
        recordingDownloaded_ = false;
    ui::CtrlScreens(gui_);
    // Only the step from idle to armed opens the panel: the statuses 0, 1, 1 open it once, at the
    // first 1, while 3 followed by 1 does not. The pointer test prevents a second panel while one
    // is open.
    if (previous == 0 && status == 1 && !cablePanel_) {
        // The page is the Qt parent and owns the panel; discardCablePanel can still remove it
        // earlier.
        cablePanel_ = new ui::CablePanel(w.page(ui::tabs::Connect));
        connect(cablePanel_, &ui::CablePanel::disconnectNow, this, [this] { DISC_BUTTON(); });
        connect(cablePanel_, &ui::CablePanel::stayConnected, this, [this] { STAY_CONN_BUTT(); });
        cablePanel_->show();
        cablePanel_->raise();
    }
    return 0;
}

// ---------------------------------------------------------------- cable panel

void TnMain::discardCablePanel()
{
    if (cablePanel_) {
        cablePanel_->hide();
        // The call can come from the panel's own signal, so the object must outlive the current
        // handler: it is hidden now and deleted later by the event loop. Clearing the pointer lets
        // TIMER_TICK create a new panel.
        cablePanel_->deleteLater();
        cablePanel_ = nullptr;
    }
}

int TnMain::DISC_BUTTON()
{
    const Busy busy(busy_);
    discardCablePanel();
    gui_.window.setActivePage(ui::tabs::Connect);
    Disconnect(gui_.app);
    // The negative status makes TIMER_TICK return at once from now on, and it is set before the
    // redraw that depends on it.
    gui_.app.linkStatus = -1;
    ui::CtrlScreens(gui_);
    return 0;
}

int TnMain::STAY_CONN_BUTT()
{
    const Busy busy(busy_);
    discardCablePanel();
    gui_.window.setActivePage(ui::tabs::Connect);
    // Busy is still held during this wait, so a tick that falls into it does not query the
    // instrument.
    if (stayWaitMs > 0)
        gui_.op.wait(stayWaitMs);
    // Starting a QTimer that is already running restarts its interval, so the next status query
    // comes one full period after the wait.
    gui_.window.timer()->start();
    return 0;
}

}  // namespace torvan::app
