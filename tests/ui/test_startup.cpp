// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the address list and the test-object list against real files, the
// configured defaults, and the panel callback's close and got-focus events.

#include <gtest/gtest.h>

#include <QTimer>

#include "TempFolder.h"
#include "app/Startup.h"
#include "app/TnMain.h"
#include "support/FakeOperator.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

using namespace torvan;
using torvan::testing::TempFolder;
using ui::Ctl;

namespace {

// Keeps the ring's own order, so comparing the result with a list checks the sequence of the
// entries as well as their presence.
QStringList ringLabels(const ui::Ring* r)
{
    QStringList out;
    for (int i = 0; i < r->count(); ++i)
        out << r->labelAt(i);
    return out;
}

// One reinit.txt and what a start makes of it: entries is the expected ring from top to bottom,
// address the expected text of the address field and the selected entry.
struct AddressCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    QStringList entries;
    QString address;
};

// The case as test listings name it (the default would be its bytes).
void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddressList : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressList, RestoresEntriesAndAddress)
{
    const AddressCase& c = GetParam();
    TempFolder dir;
    // A case without file content leaves the folder empty, which keeps a missing file distinct
    // from an existing empty one.
    if (c.file)
        dir.write("reinit.txt", *c.file);
    ui::MainWindow w;
    app::restoreAddressList(w, dir.path);
    EXPECT_EQ(ringLabels(w.ring(Ctl::IPSELECT)), c.entries);
    EXPECT_EQ(w.string(Ctl::IPADDRESS)->text(), c.address);
    EXPECT_EQ(w.ring(Ctl::IPSELECT)->label(), c.address);
    // The ring's value must be the address itself, since a choice in the ring is read by value and
    // not by its label.
    for (int i = 0; i < w.ring(Ctl::IPSELECT)->count(); ++i)
        EXPECT_EQ(w.ring(Ctl::IPSELECT)->valueAt(i).toString(), w.ring(Ctl::IPSELECT)->labelAt(i));
}

// Each expected list below ends with this address: it stays available whatever the file holds, and
// new addresses are placed before it.
const QString preset = ui::FactoryAddress;

INSTANTIATE_TEST_SUITE_P(
    Files, AddressList,
    ::testing::Values(
        AddressCase{"NoFile", std::nullopt, {preset}, preset},
        AddressCase{"EmptyFile", std::string(""), {preset}, preset},
        AddressCase{"NewAddressesComeFirstInFileOrder", std::string("10.0.0.5\r\n10.0.0.6\r\n"),
                    {"10.0.0.5", "10.0.0.6", preset}, "10.0.0.6"},
        AddressCase{"KnownAddressesAddNothingButTheLastIsTaken",
                    std::string("192.168.1.100\r\n192.168.1.100\r\n"), {preset}, preset},
        AddressCase{"RepeatedNewAddressIsListedOnce", std::string("10.0.0.7\r\n10.0.0.8\r\n10.0.0.7\r\n"),
                    {"10.0.0.7", "10.0.0.8", preset}, "10.0.0.7"},
        AddressCase{"AnyWhiteSpaceSeparates", std::string("  10.0.0.9\t10.0.0.10\n\n"),
                    {"10.0.0.9", "10.0.0.10", preset}, "10.0.0.10"},
        // Read as every address is read: "010" is 10, as the connection will take it.
        AddressCase{"ZeroPaddedAddressesAreListedAsRead", std::string("127.0.24.010\r\n192.168.001.100\r\n"),
                    {"127.0.24.10", preset}, preset}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressListFile, TypedAddressIsSavedLastAndListedAfterTheNextStart)
{
    TempFolder dir;
    {
        ui::MainWindow w;
        app::restoreAddressList(w, dir.path);
        w.string(Ctl::IPADDRESS)->setText("10.1.1.1");
        ASSERT_TRUE(app::saveAddressList(w, dir.path));
    }
    // The ring's entries are written first and the typed address last. Since the last line is the
    // one selected at the next start, the program comes back with the address used most recently.
    EXPECT_EQ(dir.read("reinit.txt"), "192.168.1.100\r\n10.1.1.1\r\n");
    ui::MainWindow next;
    app::restoreAddressList(next, dir.path);
    // The order is turned around compared with the file: the preset is already in the ring when
    // its line is read, and the new address goes above it.
    EXPECT_EQ(ringLabels(next.ring(Ctl::IPSELECT)), (QStringList{"10.1.1.1", preset}));
    EXPECT_EQ(next.string(Ctl::IPADDRESS)->text(), "10.1.1.1");
}

TEST(AddressListFile, UnwritableFileIsSkipped)
{
    TempFolder dir;
    std::filesystem::create_directory(dir.path / "reinit.txt");  // a folder cannot be opened as a file
    ui::MainWindow w;
    // The failure comes back as false and not as an exception.
    EXPECT_FALSE(app::saveAddressList(w, dir.path));
}

// One isotestobject.txt with the expected ring: each label is paired with the character code of
// its first letter, so "D - Driver" goes with 68.
struct ObjectCase {
    const char* name;
    std::optional<std::string> file;
    std::vector<std::pair<QString, int>> entries;
};

// The case as test listings name it (the default would be its bytes).
void PrintTo(const ObjectCase& c, std::ostream* os)
{
    *os << c.name;
}

class TestObjects : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(TestObjects, RingHoldsTheLongerLinesWithTheirFirstCharacterCode)
{
    const ObjectCase& c = GetParam();
    TempFolder dir;
    if (c.file)
        dir.write("isotestobject.txt", *c.file);
    ui::MainWindow w;
    // Gives the ring something to lose. The restore has to empty it first, even when there is no
    // file to fill it from.
    w.ring(Ctl::TESTOBJECT)->append("stale entry", 1);
    app::restoreTestObjects(w, dir.path);
    const ui::Ring* r = w.ring(Ctl::TESTOBJECT);
    // Asserted, not just expected, because the loop below uses the ring's count as an index into
    // the expected entries.
    ASSERT_EQ(r->count(), static_cast<int>(c.entries.size()));
    for (int i = 0; i < r->count(); ++i) {
        EXPECT_EQ(r->labelAt(i), c.entries[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(r->valueAt(i).toInt(), c.entries[static_cast<std::size_t>(i)].second);
    }
}

// Longer than the 48 characters a label may have. The cut is made with substr(0, 48) in the case
// below, and the code 86 is that of the leading V.
const std::string longLine = "V - Vehicle with a description that runs well past forty-eight characters";

// Line feed, carriage return and the pair of both end a line, and the last line counts without any
// line end, as "B - Barrier" shows. Blank lines and the short ones "X" and "AB" give no entry.
// After a line that is cut, reading goes on with the next line and not with the cut-off rest.
INSTANTIATE_TEST_SUITE_P(
    Files, TestObjects,
    ::testing::Values(
        ObjectCase{"NoFileLeavesTheRingEmpty", std::nullopt, {}},
        ObjectCase{"CrLfLines", std::string("D - Driver\r\nP - Passenger\r\n"), {{"D - Driver", 68}, {"P - Passenger", 80}}},
        ObjectCase{"ShortAndBlankLinesAreSkipped", std::string("\n\nD - Driver\nAB\nX\n\r\nB - Barrier"),
                   {{"D - Driver", 68}, {"B - Barrier", 66}}},
        ObjectCase{"CrOnlyLineEnds", std::string("S - Sled\rR - Rear\r"), {{"S - Sled", 83}, {"R - Rear", 82}}},
        ObjectCase{"LongLineIsCutTo48Characters", longLine + "\r\nD - Driver\r\n",
                   {{QString::fromStdString(longLine.substr(0, 48)), 86}, {"D - Driver", 68}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfiguredDefaults, FillTheFourConnectPageControls)
{
    Config config;
    config.bufferType = 1;
    config.dataAfterTrigger = 1500;
    config.downloadStartTime = -20;
    config.downloadStopTime = 250;
    ui::MainWindow w;
    app::applyConfigDefaults(w, config);
    EXPECT_TRUE(w.switchCtl(Ctl::CIRC_LIN_BUT)->isOn());
    EXPECT_EQ(w.numeric(Ctl::TPOST)->value(), 1500);
    EXPECT_EQ(w.numeric(Ctl::DL_START_TIME)->value(), -20);
    EXPECT_EQ(w.numeric(Ctl::DL_STOP_TIME)->value(), 250);
    // The second call starts with the switch on, so it proves that a buffer type of 0 actively
    // turns it off.
    config.bufferType = 0;
    app::applyConfigDefaults(w, config);
    EXPECT_FALSE(w.switchCtl(Ctl::CIRC_LIN_BUT)->isOn());
}

// The panel callback on a window with no instrument.
struct Shell {
    // The order of the members matters: gui is built from the ones declared above it, and tn from
    // gui and dir. Members are destroyed in reverse, so tn goes before the objects it works on.
    AppState app;
    Config config;
    DataSet record;
    DeviceInfo info;
    torvan::testing::FakeOperator op;
    ui::MainWindow window;
    ui::GuiContext gui{window, app, config, record, info, op, {}};
    TempFolder dir;
    app::TnMain tn{gui, dir.path};
    Shell()
    {
        // Set before any test closes the window, because the test program goes on with further
        // tests after that.
        tn.quitOnClose = false;
        tn.wire();
    }
};

TEST(PanelCallback, CloseWhileDisconnectedRewritesTheAddressList)
{
    Shell s;
    s.dir.write("reinit.txt", "old contents\r\n");
    // Pretends that a demo and an I/O check are under way. Closing must reset both flags, so that
    // no loop goes on behind a closed window.
    s.app.demoRunning = 1;
    s.app.ioCheckRunning = 1;
    s.window.string(Ctl::IPADDRESS)->setText("10.2.2.2");
    // close() delivers the close event before it returns, so the file and the flags can be checked
    // right away. The old contents must be replaced, not added to.
    s.window.close();
    EXPECT_EQ(s.dir.read("reinit.txt"), "192.168.1.100\r\n10.2.2.2\r\n");
    EXPECT_EQ(s.app.demoRunning, 0);
    EXPECT_EQ(s.app.ioCheckRunning, 0);
    EXPECT_EQ(s.app.linkStatus, -1);
}

TEST(PanelCallback, GotFocusWhileDisconnectedHidesLiveAndDiagnostics)
{
    Shell s;
    s.window.setPageShown(ui::tabs::Live, true);
    s.window.setPageShown(ui::tabs::Diagnostics, true);
    // The red background and the file path are left-overs of an earlier session; the focus event
    // must clear both along with hiding the two pages.
    s.window.string(Ctl::DATA_STRT)->setTextBackground(colors::Red);
    s.record.filePath = "C:\\data\\test.csv";
    s.tn.panelGotFocus();
    EXPECT_FALSE(s.window.isPageShown(ui::tabs::Live));
    EXPECT_FALSE(s.window.isPageShown(ui::tabs::Diagnostics));
    EXPECT_EQ(s.window.string(Ctl::DATA_STRT)->textBackground(), colors::White);
    EXPECT_TRUE(s.record.filePath.empty());
}

TEST(PanelCallback, GotFocusWhileConnectedChangesNothing)
{
    Shell s;
    // The shell has no instrument, and nothing but the button's label tells the callback that a
    // link exists. The label is therefore more than display text: changing its wording would
    // change what the callback does.
    s.window.setLabel(Ctl::CONNECT, "DISCONNECT");
    s.window.setPageShown(ui::tabs::Live, true);
    s.window.setPageShown(ui::tabs::Diagnostics, true);
    s.record.filePath = "kept";
    s.tn.panelGotFocus();
    EXPECT_TRUE(s.window.isPageShown(ui::tabs::Live));
    EXPECT_TRUE(s.window.isPageShown(ui::tabs::Diagnostics));
    EXPECT_EQ(s.record.filePath, "kept");
}

TEST(PanelCallback, StartsInTheDisconnectedState)
{
    Shell s;
    // No event has been sent yet, so these values are what construction and wiring alone leave
    // behind.
    EXPECT_EQ(s.window.statusText(), "Disconnected");
    EXPECT_EQ(s.window.statusColor(), colors::Black);
    EXPECT_EQ(s.window.label(Ctl::CONNECT), "CONNECT");
    EXPECT_TRUE(s.window.isDimmed(Ctl::ARM_BUT));
    EXPECT_FALSE(s.window.timer()->isActive());
}

}  // namespace
