// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FinderPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "discovery/QtUdpTransport.h"
#include "ui/Controls.h"
#include "ui/MainWindow.h"
#include "ui/Widgets.h"

namespace torvan::ui {

namespace {

// The length is passed explicitly because a string_view need not end in a NUL.
QString fromStd(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The texts carry CR LF line ends; a label wants LF.
QString shown(const QString& text)
{
    // Works on a copy because remove() edits in place. A text "a\r\nb" comes back as "a\nb".
    QString out = text;
    out.remove('\r');
    return out;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- "Torvan Finder"

FinderPanel::FinderPanel(QWidget* parent, const discovery::DiscoveryState& state) : QDialog(parent)
{
    setObjectName("ChangeIP");
    setWindowTitle("Torvan Finder");
    // Modeless, so the main window stays usable and the code that shows the panel does not wait
    // for an answer.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(10);

    // The composed text is kept unchanged for message(); only the copy given to the label loses
    // its CR characters.
    message_ = fromStd(discovery::finderMessage(state));
    msg_ = new QLabel(shown(message_), this);
    msg_->setObjectName("FINDER_MSG");
    msg_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(msg_);

    const char* texts[4] = {"To change a Torvan IP Address, select it on the list.",
                            "Fill in the new IP address and click  the \"Change IP\" Button",
                            "To Exit without changing an IP address click \"OK\"",
                            "The Torvan Addresses found will be added to the address list"};
    // Object names run two ahead of the array index: texts_[0] is FINDER_TEXTMSG_2 and texts_[3]
    // is FINDER_TEXTMSG_5. control() maps them with the same offset, so change both together.
    for (int i = 0; i < 4; ++i) {
        texts_[i] = new QLabel(texts[i], this);
        texts_[i]->setObjectName(QString("FINDER_TEXTMSG_%1").arg(i + 2));
        texts_[i]->setWordWrap(true);
    }
    layout->addWidget(texts_[0]);
    layout->addWidget(caption("IP Address To Change", this));
    list_ = new QComboBox(this);
    list_->setObjectName("IP_LIST");
    // One entry per device, in table order. The row number therefore doubles as the index into
    // state.foundDevices that TorvanFinder::FINDER__CHANGEIP passes on; sorting the list or adding
    // a heading entry would make it change the wrong device.
    for (const auto& d : state.foundDevices)
        list_->addItem(fromStd(d.address), fromStd(d.address));
    layout->addWidget(list_);

    layout->addWidget(texts_[1]);
    layout->addWidget(caption("New IP Address", this));
    newIp_ = new QLineEdit(this);
    newIp_->setObjectName("FINDER_NEWIP");
    newIp_->setMaxLength(40);
    // Without a preset the field starts with an unfinished address, which the operator completes.
    const auto preset = discovery::newAddressPreset(state);
    newIp_->setText(preset ? fromStd(*preset) : QStringLiteral("192.168.0."));
    layout->addWidget(newIp_);

    layout->addWidget(texts_[2]);
    layout->addWidget(texts_[3]);
    auto* row = new QHBoxLayout;
    change_ = new QPushButton("Change IP", this);
    change_->setObjectName("FINDER__CHANGEIP");
    change_->setMinimumHeight(32);
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("FINDER_OK");
    ok_->setMinimumHeight(32);
    // As the dialog's default button, OK also answers Enter typed in the address field, so that
    // key does not start an address change.
    ok_->setDefault(true);
    row->addWidget(change_);
    row->addStretch(1);
    row->addWidget(ok_);
    layout->addLayout(row);

    // The panel does no network work itself. It only emits signals, which TorvanFinder::showFinder
    // connects to the functions that act on them.
    connect(change_, &QPushButton::clicked, this, &FinderPanel::changePressed);
    connect(ok_, &QPushButton::clicked, this, &FinderPanel::okPressed);
    setMinimumWidth(420);
}

// Gives null for a control that belongs to the adapter panel, so check the result when the id may
// come from either panel.
QWidget* FinderPanel::control(FinderCtl c) const
{
    switch (c) {
    case FinderCtl::FINDER_MSG: return msg_;
    case FinderCtl::IP_LIST: return list_;
    case FinderCtl::FINDER_NEWIP: return newIp_;
    case FinderCtl::FINDER__CHANGEIP: return change_;
    case FinderCtl::FINDER_OK: return ok_;
    case FinderCtl::FINDER_TEXTMSG_2: return texts_[0];
    case FinderCtl::FINDER_TEXTMSG_3: return texts_[1];
    case FinderCtl::FINDER_TEXTMSG_4: return texts_[2];
    case FinderCtl::FINDER_TEXTMSG_5: return texts_[3];
    default: return nullptr;
    }
}

int FinderPanel::selectedDevice() const
{
    // This is -1 when no device is listed; test for that before using it as an index.
    return list_->currentIndex();
}

QString FinderPanel::newAddress() const
{
    return newIp_->text();
}

// QDialog sends both Escape and the close box here. The base version is not called, so nothing is
// hidden at this point: the receiver of okPressed has to take the panel down, as FINDER_OK does.
void FinderPanel::reject()
{
    emit okPressed();
}

// ---------------------------------------------------------------- adapter panel

NicPanel::NicPanel(QWidget* parent, const discovery::MultiNicOffer& offer) : QDialog(parent)
{
    setObjectName("MultiNIC_P");
    setWindowTitle("Torvan Finder");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(10);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("NICTEXTBOX");
    text_->setReadOnly(true);
    text_->setPlainText(shown(fromStd(offer.text)));
    text_->setMinimumHeight(170);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(text_);
    layout->addWidget(caption("Select the Network Interface to use", this));
    ring_ = new QComboBox(this);
    ring_->setObjectName("MNICRINGSLIDE");
    for (std::size_t i = 0; i < offer.addresses.size(); ++i)
        ring_->addItem(fromStd(offer.addresses[i]), static_cast<int>(i));
    // With no adapters the index is -1, which selectedAddress() turns into an empty string and
    // OKBUTTON takes as no choice.
    ring_->setCurrentIndex(offer.addresses.empty() ? -1 : 0);
    layout->addWidget(ring_);
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("OKBUTTON");
    ok_->setMinimumHeight(32);
    ok_->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok_);
    layout->addLayout(row);
    connect(ok_, &QPushButton::clicked, this, &NicPanel::okPressed);
    setMinimumWidth(520);
}

QWidget* NicPanel::control(FinderCtl c) const
{
    switch (c) {
    case FinderCtl::MNICRINGSLIDE: return ring_;
    case FinderCtl::NICTEXTBOX: return text_;
    case FinderCtl::OKBUTTON: return ok_;
    default: return nullptr;
    }
}

QString NicPanel::selectedAddress() const
{
    return ring_->currentIndex() < 0 ? QString() : ring_->currentText();
}

// ---------------------------------------------------------------- IPSELECT

bool RingAddressList::containsValue(std::string_view value) const
{
    // ring_ is a QPointer and becomes null when the ring is destroyed. From then on this list
    // holds no value, counts 0 and ignores inserts.
    return ring_ && ring_->indexOfValue(fromStd(value)) >= 0;
}

std::size_t RingAddressList::count() const
{
    return ring_ ? static_cast<std::size_t>(ring_->count()) : 0;
}

void RingAddressList::insert(std::size_t index, std::string_view label, std::string_view value)
{
    if (ring_)
        ring_->insert(static_cast<int>(index), fromStd(label), fromStd(value));
}

// ---------------------------------------------------------------- the search

TorvanFinder::TorvanFinder(QWidget* window, Operator& op, const Config& config, std::filesystem::path folder)
    : window_(window), op_(op), folder_(std::move(folder)),
      transport_(std::make_unique<discovery::QtUdpTransport>())
{
    state_.nicToUse = config.nicToUse;
    findOptions_.widgetType = config.widgetType;
}

TorvanFinder::~TorvanFinder()
{
    // The panels are children of the window, not of this object, so they would stay on screen with
    // their buttons connected to nothing.
    discardPanels();
}

void TorvanFinder::setTransport(std::unique_ptr<discovery::DatagramTransport> transport)
{
    // The previous transport is destroyed here, and both the search and the address change
    // dereference the new one without a test. Pass a non-null transport, and not while either of
    // them is running.
    transport_ = std::move(transport);
}

int TorvanFinder::findTorvan(MainWindow& window)
{
    windowList_ = std::make_unique<RingAddressList>(window.ring(Ctl::IPSELECT));
    QPushButton* listen = window.button(Ctl::LISTEN);
    QPointer<QPushButton> guard(listen);
    // The label is set from inside the search, while window events are handled, so the button may
    // be gone by then. The guarded pointer turns such a call into a no-op.
    const ListenLabel label = [guard](std::string_view text, Rgb color) {
        if (!guard)
            return;
        guard->setText(fromStd(text));
        QPalette p = guard->palette();
        p.setColor(QPalette::ButtonText, toQColor(color));
        guard->setPalette(p);
        guard->update();
    };
    return findTorvan(label, *windowList_);
}

// Control passes to discovery::findTorvan, which reports through the callbacks: the label text
// during the search, then whichever panel it asks for. The panels are only shown, not waited for,
// so this can return with one still open.
int TorvanFinder::findTorvan(const ListenLabel& setListenLabel, discovery::AddressList& ipSelect)
{
    // The wait keeps the window running: a second click must not start a
    // second search on the same ports.
    if (busy_)
        return state_.foundCount;
    // The same flag makes FINDER__CHANGEIP return early, so a search and an address change do not
    // use the transport at the same time.
    busy_ = true;
    // A panel left from an earlier search lists rows that index the table in state_, which this
    // search works on again.
    discardPanels();
    // Kept beyond this call, because FINDER_OK adds the addresses when the operator presses OK,
    // possibly long after the search returned.
    ipSelect_ = &ipSelect;
    discovery::FindCallbacks callbacks;
    callbacks.setListenLabel = setListenLabel;
    // The state argument goes unused because showFinder() reads state_, the same object given to
    // the search below.
    callbacks.showFinder = [this](const discovery::DiscoveryState&) { showFinder(); };
    callbacks.showMultiNic = [this](const discovery::MultiNicOffer& offer) { showNics(offer); };
    const int found = discovery::findTorvan(state_, *transport_, op_, findOptions_, callbacks);
    busy_ = false;
    return found;
}

void TorvanFinder::showFinder()
{
    finderPanel_ = new FinderPanel(window_, state_);
    finderPanel_->setAttribute(Qt::WA_DeleteOnClose);
    connect(finderPanel_, &FinderPanel::okPressed, this, [this] { FINDER_OK(); });
    connect(finderPanel_, &FinderPanel::changePressed, this, [this] { FINDER__CHANGEIP(); });
    finderPanel_->show();
}

void TorvanFinder::showNics(const discovery::MultiNicOffer& offer)
{
    nicPanel_ = new NicPanel(window_, offer);
    // NicPanel keeps the standard reject(), so closing it without OK deletes it and stores no
    // adapter. The QPointer then becomes null by itself.
    nicPanel_->setAttribute(Qt::WA_DeleteOnClose);
    connect(nicPanel_, &NicPanel::okPressed, this, [this] { OKBUTTON(); });
    nicPanel_->show();
}

void TorvanFinder::discardPanels()
{
    if (finderPanel_)
        finderPanel_->deleteLater();
    if (nicPanel_)
        nicPanel_->deleteLater();
    // Cleared at once because deleteLater() leaves the object alive until the event loop runs, and
    // until then the QPointer would still show a panel.
    finderPanel_ = nullptr;
    nicPanel_ = nullptr;
}

// Runs for the OK button, for the close box and after an address change that was not refused. The
// found addresses are added in each case, and the null test covers a call before any search.
int TorvanFinder::FINDER_OK()
{
    if (ipSelect_)
        discovery::addFoundToAddressList(state_, *ipSelect_);
    if (finderPanel_) {
        finderPanel_->hide();
        // Deletion is deferred because this usually runs inside a signal of the panel's own
        // button; deleting directly would destroy the sender in the middle of its emission.
        finderPanel_->deleteLater();
        finderPanel_ = nullptr;
    }
    return 0;
}

int TorvanFinder::FINDER__CHANGEIP()
{
    if (!finderPanel_ || busy_)
        return 0;
    // Negative means an empty list. It has to be caught before the cast below, where -1 would
    // become a huge index.
    const int selected = finderPanel_->selectedDevice();
    if (selected < 0)
        return 0;
    // Copied out first, so the exchange does not depend on the panel still being there.
    const std::string address = finderPanel_->newAddress().toStdString();
    busy_ = true;
    const auto outcome = discovery::FINDER__CHANGEIP(state_, static_cast<std::size_t>(selected), address,
                                                     *transport_, op_, changeOptions_);
    busy_ = false;
    // A refusal leaves the panel open with the typed address, so the operator can correct it and
    // try again. Any other outcome ends as if OK had been pressed.
    if (outcome != discovery::ChangeOutcome::Refused)
        FINDER_OK();
    return 0;
}

int TorvanFinder::OKBUTTON()
{
    if (!nicPanel_)
        return 0;
    // Read before the panel is dismissed. An empty choice skips the discovery call, but the panel
    // is closed all the same.
    const QString chosen = nicPanel_->selectedAddress();
    if (!chosen.isEmpty())
        discovery::OKBUTTON(state_, chosen.toStdString(), folder_);
    nicPanel_->hide();
    nicPanel_->deleteLater();
    nicPanel_ = nullptr;
    return 0;
}

}  // namespace torvan::ui
