// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The control kinds of the window: rings, switches, string and numeric fields,
// indicator lamps and slides, each carrying its own caption so that hiding a
// control hides its caption too.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVariant>
#include <QWidget>

#include "common/Operator.h"

class QBoxLayout;

namespace torvan::ui {

QColor toQColor(Rgb rgb);
Rgb toRgb(const QColor& color);

enum class CaptionAt { Above, Left, None };

// Base of the captioned controls.
class Captioned : public QWidget {
    Q_OBJECT
public:
    Captioned(const QString& caption, CaptionAt at, QWidget* parent);
    QString caption() const;
    void setCaption(const QString& text);
    // Width of a left caption, so that the fields of a group line up.
    void setCaptionWidth(int pixels);
    QLabel* captionLabel() const { return caption_; }

protected:
    void addField(QWidget* field, int stretch = 1);
    QBoxLayout* box_ = nullptr;
    QLabel* caption_ = nullptr;
};

// Drop-down list whose entries each have a label and a value (a number or a text).
class Ring : public Captioned {
    Q_OBJECT
public:
    explicit Ring(const QString& caption, CaptionAt at = CaptionAt::Above, QWidget* parent = nullptr);

    void clear();
    int count() const;
    // Inserts at `index` (-1 or past the end: appends).
    void insert(int index, const QString& label, const QVariant& value);
    void append(const QString& label, const QVariant& value) { insert(-1, label, value); }
    int index() const;
    void setIndex(int index);
    QVariant value() const;                  // of the selected entry; invalid when empty
    QString label() const;                   // of the selected entry
    QString labelAt(int index) const;
    void setLabelAt(int index, const QString& label);
    QVariant valueAt(int index) const;
    int indexOfValue(const QVariant& value) const;  // -1 when absent
    bool selectValue(const QVariant& value);
    void setTextColor(Rgb rgb);
    Rgb textColor() const { return textColor_; }
    QComboBox* combo() const { return combo_; }

signals:
    // The operator chose an entry (not emitted for changes made by the program).
    void committed();
    // A right click on the ring.
    void rightClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* combo_;
    Rgb textColor_ = colors::Black;
};

// Two-state switch shown as a pair of segments, off text first. Each state has a
// value (1 on / 0 off unless set otherwise).
class Switch : public Captioned {
    Q_OBJECT
public:
    Switch(const QString& caption, const QString& onText, const QString& offText,
           CaptionAt at = CaptionAt::Above, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    int value() const { return isOn() ? onValue_ : offValue_; }
    // Selects the state whose value is v (the off state for any other value).
    void setValue(int v) { setOn(v == onValue_); }
    void setValues(int onValue, int offValue);
    int onValue() const { return onValue_; }
    int offValue() const { return offValue_; }
    QString onText() const;
    QString offText() const;
    void setOnText(const QString& text);
    void setOffText(const QString& text);

signals:
    void committed();

private:
    QPushButton* off_;
    QPushButton* on_;
    int onValue_ = 1;
    int offValue_ = 0;
};

// One-line text field; an indicator when read-only.
class StringField : public Captioned {
    Q_OBJECT
public:
    StringField(const QString& caption, bool indicator, CaptionAt at = CaptionAt::Above, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    void setMaxLength(int n);
    void setTextColor(Rgb rgb);
    Rgb textColor() const { return textColor_; }
    void setTextBackground(Rgb rgb);
    Rgb textBackground() const { return background_; }
    QLineEdit* edit() const { return edit_; }

signals:
    // Editing finished by the operator (Enter or leaving the field after a change).
    void committed();

private:
    void restyle();
    QLineEdit* edit_;
    Rgb textColor_ = colors::Black;
    Rgb background_ = colors::White;
};

// Integer field with a range; an indicator when read-only.
class NumericField : public Captioned {
    Q_OBJECT
public:
    NumericField(const QString& caption, bool indicator, CaptionAt at = CaptionAt::Above, QWidget* parent = nullptr);
    int value() const;
    void setValue(int v);
    void setRange(int minimum, int maximum);
    int minimum() const;
    int maximum() const;
    QSpinBox* spin() const { return spin_; }

signals:
    void committed();

private:
    QSpinBox* spin_;
};

// Round on/off indicator with its caption on the right.
class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(const QString& caption, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on);
    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_ = false;
    QString caption_;
};

// Slider with named positions (position i has value i).
class Slide : public Captioned {
    Q_OBJECT
public:
    Slide(const QString& caption, QWidget* parent = nullptr);
    void setPositions(const QStringList& labels);  // value range 0 .. labels.size() - 1
    void setRange(int minimum, int maximum);      // plain numeric slide
    QStringList positions() const { return labels_; }
    int value() const;
    void setValue(int v);
    int maximum() const;
    QSlider* slider() const { return slider_; }

signals:
    void committed();

private:
    void updateValueText();
    QSlider* slider_;
    QLabel* valueText_;
    QStringList labels_;
};

// Caption of any control of the catalogue: the button text for buttons, the text
// for static texts, the caption for the captioned kinds.
QString controlLabel(const QObject* control);
void setControlLabel(QObject* control, const QString& text);

}  // namespace torvan::ui
