// SPDX-License-Identifier: GPL-3.0-or-later
// The "Find Torvans" button as the operator uses it: the real main window and
// panels (offscreen), the network replaced by the fake datagram network.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FakeTransport.h"
#include "support/FakeOperator.h"
#include "ui/FinderPanel.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

using namespace torvan;
using namespace torvan::discovery;
using namespace torvan::discovery::testing;
using torvan::testing::FakeOperator;
using torvan::ui::FinderCtl;

namespace {

// Qt allows one application object per process, so the tests share this one, created on first use.
// Its arguments are static too, because QApplication keeps referring to them for as long as it
// lives.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_finder_panel";
    static char* argv[] = {name, nullptr};
    // Has to be set before the instance is built, since Qt picks its platform plugin at that
    // moment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication instance(argc, argv);
    return instance;
}

// Main window, operator and finder wired together around a fake network. The order of the members
// matters: they are created from top to bottom and destroyed in reverse.
struct Fixture {
    Fixture()
    {
        config.widgetType = 0;
        config.nicToUse = "Default";
        // Built here, after the window, the operator and the configuration it is given. As the
        // last of these to be declared, it is also destroyed before them.
        finder = std::make_unique<ui::TorvanFinder>(&window, op, config, folder);
        auto fake = std::make_unique<FakeTransport>();
        // The finder takes the transport over in the next step, so the plain pointer is fetched
        // first. It does not own the network and is of use only while the finder keeps it.
        net = fake.get();
        finder->setTransport(std::move(fake));
        finder->findOptions().announceWaitMs = 20;
        finder->changeOptions().rebootStepMs = 1;
        std::filesystem::create_directories(folder);
    }
    // Removes the adapter file a test may have written, together with its folder.
    ~Fixture() { std::filesystem::remove_all(folder); }

    ui::Ring* ipselect() { return window.ring(ui::Ctl::IPSELECT); }
    std::vector<QString> ringValues()
    {
        std::vector<QString> out;
        for (int i = 0; i < ipselect()->count(); ++i)
            out.push_back(ipselect()->valueAt(i).toString());
        return out;
    }

    // As the first member it is set before window is constructed; a QWidget made without an
    // application object ends the program.
    bool appReady = (app(), true);  // before any widget
    // The fixture's own address goes into the name, so two fixtures alive at once in this process
    // do not share a folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("torvan_finder_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    ui::MainWindow window;
    FakeOperator op;
    Config config;
    std::unique_ptr<ui::TorvanFinder> finder;
    FakeTransport* net = nullptr;
};

// With TORVAN_SCREENSHOT_DIR set, the panels are saved there to be looked at.
void screenshot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("TORVAN_SCREENSHOT_DIR");
    // Unset and empty are treated alike: no picture is taken.
    if (dir.isEmpty())
        return;
    w->adjustSize();
    w->grab().save(QString::fromUtf8(dir) + "/" + name);
}

// The first key byte is fixed, so the devices of one test need different values of k29 or they
// would count as sharing a key.
FakeDevice torvanAt(const std::string& address, std::uint8_t k29)
{
    return {address, identifyReply(0x4A, k29), setupReply(), {}};
}

}  // namespace

TEST(FinderPanel, SearchListsTheDevicesAndOkAddsThemToTheAddressRing)
{
    Fixture f;
    f.net->devices = {torvanAt("10.1.2.11", 1), torvanAt("10.1.2.12", 2), {"10.1.2.13", {}, {}, announcement(30)}};
    f.ipselect()->clear();
    // One address the search will find and one it will not, so the ring must neither double the
    // first nor lose the second.
    f.ipselect()->append("10.1.2.12", "10.1.2.12");
    f.ipselect()->append("192.168.0.99", "192.168.0.99");

    QPushButton* listen = f.window.button(ui::Ctl::LISTEN);
    QString busyLabel;
    QColor busyColor;
    // Called while the search waits for announcements, the only time the busy text can be seen:
    // findTorvan has already restored the button when it returns.
    f.op.onProcessEvents = [&] {
        busyLabel = listen->text();
        busyColor = listen->palette().color(QPalette::ButtonText);
    };
    EXPECT_EQ(f.finder->findTorvan(f.window), 3);
    EXPECT_EQ(busyLabel, "Finding Torvans, Please Wait\n this may take 15 seconds");
    EXPECT_EQ(busyColor, QColor(255, 0, 0));
    EXPECT_EQ(listen->text(), "Find Torvans");
    EXPECT_EQ(listen->palette().color(QPalette::ButtonText), QColor(0, 0, 0));

    ui::FinderPanel* panel = f.finder->finderPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    screenshot(panel, "finder-panel.png");
    EXPECT_EQ(panel->windowTitle(), "Torvan Finder");
    // Only one of the two panels opens: the finder when something was found, the adapter choice
    // when nothing was.
    EXPECT_EQ(f.finder->nicPanel(), nullptr);
    EXPECT_EQ(panel->message(), "Found 3 Torvans on the network\r\n10.1.2.11\r\n10.1.2.12\r\n10.1.2.13\r\n");
    auto* list = qobject_cast<QComboBox*>(panel->control(FinderCtl::IP_LIST));
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), "10.1.2.13");
    EXPECT_EQ(list->itemData(2).toString(), "10.1.2.13");
    // The field is filled up to the last dot from the PC's own address, so only the last number
    // has to be typed.
    EXPECT_EQ(qobject_cast<QLineEdit*>(panel->control(FinderCtl::FINDER_NEWIP))->text(), "10.1.2.");
    EXPECT_EQ(qobject_cast<QLabel*>(panel->control(FinderCtl::FINDER_TEXTMSG_3))->text(),
              "Fill in the new IP address and click  the \"Change IP\" Button");

    // The click closes the panel, so panel and the controls taken from it are not used after this.
    qobject_cast<QPushButton*>(panel->control(FinderCtl::FINDER_OK))->click();
    EXPECT_EQ(f.finder->finderPanel(), nullptr);
    EXPECT_EQ(f.ringValues(), (std::vector<QString>{"10.1.2.11", "10.1.2.12", "10.1.2.13", "192.168.0.99"}));
}

TEST(FinderPanel, ChangeIpRefusesABadAddressThenChangesAndCloses)
{
    Fixture f;
    f.net->devices = {torvanAt("10.1.2.21", 1)};
    // Emptied so that the check at the end sees only what the change itself adds.
    f.ipselect()->clear();
    ASSERT_EQ(f.finder->findTorvan(f.window), 1);
    ui::FinderPanel* panel = f.finder->finderPanel();
    ASSERT_NE(panel, nullptr);
    auto* newIp = qobject_cast<QLineEdit*>(panel->control(FinderCtl::FINDER_NEWIP));
    auto* change = qobject_cast<QPushButton*>(panel->control(FinderCtl::FINDER__CHANGEIP));

    newIp->setText("10.1.2.1");
    // Announced to the operator before the click, because the popup is raised while the click is
    // being handled.
    f.op.expectMessage("BAD IP Address");
    change->click();
    EXPECT_EQ(f.finder->finderPanel(), panel);  // still open for another try
    EXPECT_TRUE(f.net->sent.size() == 2u);      // only the two queries of the search

    newIp->setText("10.1.2.30");
    change->click();
    // A change that went through closes the panel without a click on its OK button.
    EXPECT_EQ(f.finder->finderPanel(), nullptr);
    // The two queries of the search and the one change.
    ASSERT_EQ(f.net->sent.size(), 3u);
    EXPECT_EQ(f.net->sent.back().bytes.size(), QueryChangeLength);
    EXPECT_EQ(f.op.progressValues().size(), 10u);
    EXPECT_EQ(f.ringValues(), std::vector<QString>{"10.1.2.30"});
}

TEST(FinderPanel, NothingFoundShowsTheAdaptersAndOkWritesTheChoice)
{
    Fixture f;
    f.net->addresses = {"10.1.2.77", "192.168.0.10", "172.16.0.3", "10.5.5.5", "192.168.7.7"};
    EXPECT_EQ(f.finder->findTorvan(f.window), 0);
    EXPECT_EQ(f.finder->finderPanel(), nullptr);
    ui::NicPanel* nic = f.finder->nicPanel();
    ASSERT_NE(nic, nullptr);
    EXPECT_TRUE(nic->isVisible());
    screenshot(nic, "finder-adapters.png");
    auto* ring = qobject_cast<QComboBox*>(nic->control(FinderCtl::MNICRINGSLIDE));
    ASSERT_EQ(ring->count(), 5);  // every adapter, not only four
    EXPECT_EQ(ring->currentIndex(), 0);
    // The text box gives its line breaks back as a plain \n, although the message itself is
    // written with \r\n.
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(nic->control(FinderCtl::NICTEXTBOX))
                    ->toPlainText()
                    .startsWith("No Torvans found on Network Adaptor IP Address Default \n"));
    // The fifth adapter, one past the first four, to show that it can be chosen and not just
    // listed.
    ring->setCurrentIndex(4);
    qobject_cast<QPushButton*>(nic->control(FinderCtl::OKBUTTON))->click();
    EXPECT_EQ(f.finder->nicPanel(), nullptr);
    EXPECT_EQ(f.finder->state().nicToUse, "192.168.7.7");
    // The finder was given this folder by the fixture, and the choice is written there.
    std::ifstream in(f.folder / "MultipleNICs.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[MultipleNICs]\r\nNIC To Use = 192.168.7.7\r\n");

    // Only the sockets of the second search are of interest, as the first one ran before the
    // choice was made.
    f.net->opened.clear();
    f.finder->findTorvan(f.window);
    ASSERT_FALSE(f.net->opened.empty());
    EXPECT_EQ(f.net->opened.front().boundTo, "192.168.7.7");
}
