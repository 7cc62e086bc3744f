// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Style.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace torvan::ui {

// Sets the application-wide look in three layers: the Fusion style, a light palette on top, then a
// style sheet for group boxes, buttons and labels. The sheet picks many widgets by their "role"
// property or object name, so the code that builds a widget chooses its look by setting those.
void applyStyle(QApplication& app)
{
    // The style goes in before the palette because a change of style can put the application
    // palette back to its default colours. QApplication takes ownership of the created object.
    app.setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xf4, 0xf5, 0xf7));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf0, 0xf3, 0xf8));
    p.setColor(QPalette::Button, QColor(0xfa, 0xfa, 0xfb));
    p.setColor(QPalette::Highlight, QColor(0x1f, 0x6f, 0xd1));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Setting a colour for the Disabled group leaves the Active and Inactive text colours as they
    // are, so only controls that can't be used turn grey.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0xa0, 0xa4, 0xaa));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xa0, 0xa4, 0xaa));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xa0, 0xa4, 0xaa));
    app.setPalette(p);
    // The coloured primary and danger rules ask for :enabled, so a disabled button falls back to
    // the ordinary greyed look.
    app.setStyleSheet(R"(
QGroupBox { font-weight: 600; border: 1px solid #d5d9e0; border-radius: 6px; margin-top: 14px;
            padding: 8px 8px 6px 8px; background: #ffffff; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #2b3542; }
QGroupBox QLabel, QGroupBox QPushButton, QGroupBox QLineEdit, QGroupBox QSpinBox, QGroupBox QComboBox,
QGroupBox QTableWidget, QGroupBox QHeaderView { font-weight: normal; }
QPushButton { padding: 4px 12px; }
QPushButton[role="primary"]:enabled { background: #1f6fd1; color: white; border: 1px solid #1a5fb4;
                                       border-radius: 4px; font-weight: 600; }
QPushButton[role="primary"]:enabled:hover { background: #2a7be0; }
QPushButton[role="primary"]:enabled:pressed { background: #1a5fb4; }
QPushButton[role="primary"]:enabled:focus { border: 2px solid #0b3d7a; }
QPushButton[role="danger"]:enabled { background: #c62828; color: white; border: 1px solid #a61f1f;
                                      border-radius: 4px; font-weight: 600; }
QPushButton#onSegment:checked, QPushButton#offSegment:checked { background: #1f6fd1; color: white;
                                      border: 1px solid #1a5fb4; }
QPushButton#onSegment:checked:disabled, QPushButton#offSegment:checked:disabled { background: #b9c4d3;
                                      color: #f4f5f7; border: 1px solid #aab4c2; }
QLabel[role="notice"] { color: #6b7280; font-size: 11px; }
QLabel[role="warning"] { color: #a15c00; font-weight: 600; }
QLabel[role="caption-strong"] { font-weight: 600; color: #2b3542; }
QLabel#caption { color: #3d4754; }
)");
}

}  // namespace torvan::ui
