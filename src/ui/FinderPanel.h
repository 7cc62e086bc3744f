// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Find Torvans": the search, the "Torvan Finder" panel that lists what was
// found and changes an address, and the adapter panel shown when nothing was.

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "common/Operator.h"
#include "config/Config.h"
#include "discovery/FindTorvan.h"
#include "ui/Widgets.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace torvan::ui {

class MainWindow;

// Controls of the two panels, named as their objectName.
enum class FinderCtl {
    FINDER_MSG, IP_LIST, FINDER_NEWIP, FINDER__CHANGEIP, FINDER_OK,
    FINDER_TEXTMSG_2, FINDER_TEXTMSG_3, FINDER_TEXTMSG_4, FINDER_TEXTMSG_5,
    MNICRINGSLIDE, NICTEXTBOX, OKBUTTON,
};

// "Torvan Finder" (ChangeIP): the devices found, and the IP change.
class FinderPanel : public QDialog {
    Q_OBJECT
public:
    FinderPanel(QWidget* parent, const discovery::DiscoveryState& state);
    QWidget* control(FinderCtl c) const;
    QString message() const { return message_; }  // FINDER_MSG as composed, line ends included
    int selectedDevice() const;                   // IP_LIST
    QString newAddress() const;                   // FINDER_NEWIP

signals:
    void okPressed();
    void changePressed();

protected:
    void reject() override;  // the close box acts as "OK"

private:
    QString message_;
    QLabel* msg_;
    QComboBox* list_;
    QLineEdit* newIp_;
    QPushButton* change_;
    QPushButton* ok_;
    QLabel* texts_[4];
};

// "Torvan Finder" (multiNIC): the PC's adapters, when nothing was found.
class NicPanel : public QDialog {
    Q_OBJECT
public:
    NicPanel(QWidget* parent, const discovery::MultiNicOffer& offer);
    QWidget* control(FinderCtl c) const;
    QString selectedAddress() const;  // label of the MNICRINGSLIDE entry; "" when there is none

signals:
    void okPressed();

private:
    QComboBox* ring_;
    QPlainTextEdit* text_;
    QPushButton* ok_;
};

// The IPSELECT ring as the discovery adds to it.
class RingAddressList : public discovery::AddressList {
public:
    explicit RingAddressList(Ring* ring) : ring_(ring) {}
    bool containsValue(std::string_view value) const override;
    std::size_t count() const override;
    void insert(std::size_t index, std::string_view label, std::string_view value) override;

private:
    QPointer<Ring> ring_;
};

// The discovery as the window runs it. main creates one and calls
// findTorvan from the LISTEN_BUT callback; it owns the found-device table and
// the two panels (both modeless).
class TorvanFinder : public QObject {
    Q_OBJECT
public:
    using ListenLabel = std::function<void(std::string_view label, Rgb color)>;

    // `folder` is where "MultipleNICs.ini" is written (the working directory).
    TorvanFinder(QWidget* window, Operator& op, const Config& config, std::filesystem::path folder = ".");
    ~TorvanFinder() override;

    // LISTEN_BUT for the main window: relabels LISTEN, adds to IPSELECT.
    int findTorvan(MainWindow& window);
    // The same with plain access: the LISTEN label and the address ring.
    // `ipSelect` must outlive the "Torvan Finder" panel.
    int findTorvan(const ListenLabel& setListenLabel, discovery::AddressList& ipSelect);

    // The panels' callbacks (also connected to their buttons).
    int FINDER_OK();
    int FINDER__CHANGEIP();
    int OKBUTTON();

    FinderPanel* finderPanel() const { return finderPanel_; }
    NicPanel* nicPanel() const { return nicPanel_; }
    discovery::DiscoveryState& state() { return state_; }

    // For tests and special set-ups: another network layer, other timings.
    void setTransport(std::unique_ptr<discovery::DatagramTransport> transport);
    discovery::FindOptions& findOptions() { return findOptions_; }
    discovery::ChangeOptions& changeOptions() { return changeOptions_; }

private:
    void showFinder();
    void showNics(const discovery::MultiNicOffer& offer);
    void discardPanels();

    QWidget* window_;
    Operator& op_;
    std::filesystem::path folder_;
    discovery::DiscoveryState state_;
    discovery::FindOptions findOptions_;
    discovery::ChangeOptions changeOptions_;
    std::unique_ptr<discovery::DatagramTransport> transport_;
    std::unique_ptr<discovery::AddressList> windowList_;
    discovery::AddressList* ipSelect_ = nullptr;
    QPointer<FinderPanel> finderPanel_;
    QPointer<NicPanel> nicPanel_;
    bool busy_ = false;
};

}  // namespace torvan::ui
