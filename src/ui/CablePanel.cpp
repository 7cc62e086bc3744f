// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CablePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvan::ui {

// Builds the reminder dialog with its message and two buttons, and reports the operator's choice
// only through the signals disconnectNow and stayConnected. Neither button closes the dialog, so
// whoever receives the signals has to hide it. The widgets are children of the dialog, which
// deletes them; the stored pointers only serve control().
CablePanel::CablePanel(QWidget* parent) : QDialog(parent)
{
    setObjectName("PANEL");
    setWindowTitle("Dummy Cable Disconnect");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(14);
    auto* text = new QLabel("If you plan to unplug the Ethernet\n cable  from the Trunk box, \nyou must Disconnect Now", this);
    text->setObjectName("TEXTBOX");
    QFont f = text->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    text->setFont(f);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    auto* disc = new QPushButton("DISCONNECT NOW", this);
    disc->setObjectName("DISC_BUTTON");
    disc->setProperty("role", "danger");
    disc->setMinimumHeight(36);
    auto* stay = new QPushButton("STAY CONNECTED", this);
    stay->setObjectName("STAY_CONN_BUTT");
    stay->setMinimumHeight(36);
    // Enter then picks the choice that leaves the connection as it is.
    stay->setDefault(true);
    row->addWidget(disc);
    row->addWidget(stay);
    layout->addLayout(row);
    text_ = text;
    disc_ = disc;
    stay_ = stay;
    connect(disc, &QPushButton::clicked, this, &CablePanel::disconnectNow);
    connect(stay, &QPushButton::clicked, this, &CablePanel::stayConnected);
}

QWidget* CablePanel::control(CableCtl c) const
{
    switch (c) {
    // The method is const but hands out a widget that callers may change, hence the cast.
    case CableCtl::PANEL: return const_cast<CablePanel*>(this);
    case CableCtl::TEXTBOX: return text_;
    case CableCtl::DISC_BUTTON: return disc_;
    case CableCtl::STAY_CONN_BUTT: return stay_;
    }
    return nullptr;
}

// QDialog::reject is not called, so Escape does not hide the panel by itself; it acts like a click
// on STAY CONNECTED.
void CablePanel::reject() { emit stayConnected(); }

}  // namespace torvan::ui
