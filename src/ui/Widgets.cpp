// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Widgets.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace torvan::ui {

// Wraps Qt's input widgets so that each carries its own caption and reports the operator's action
// through a committed() signal. Captioned builds the layout and the caption; the controls derived
// from it create their field, hand it to addField() and connect its signals. Values set by the
// program go straight to the field and do not raise committed(). Lamp stands apart: it paints
// itself and takes no input. controlLabel() and setControlLabel() reach the text of these kinds
// through their run-time type.
QColor toQColor(Rgb rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Reverses toQColor(); alpha is dropped. Red 46, green 204, blue 64 pack to 0x2ECC40.
Rgb toRgb(const QColor& color)
{
    return (static_cast<Rgb>(color.red()) << 16) | (static_cast<Rgb>(color.green()) << 8) |
           static_cast<Rgb>(color.blue());
}

// ---------------------------------------------------------------- Captioned

Captioned::Captioned(const QString& caption, CaptionAt at, QWidget* parent) : QWidget(parent)
{
    // Above and None share the vertical box: None only hides the caption, and a hidden label takes
    // no room in a layout.
    box_ = at == CaptionAt::Left ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                 : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(at == CaptionAt::Left ? 8 : 2);
    caption_ = new QLabel(caption, this);
    caption_->setObjectName("caption");
    // Left to detect the format itself, the label would render a caption that looks like HTML.
    caption_->setTextFormat(Qt::PlainText);
    if (at == CaptionAt::None || caption.isEmpty())
        caption_->hide();
    box_->addWidget(caption_);
}

QString Captioned::caption() const { return caption_->text(); }

// An empty text hides the label, so that the field gets its space; a later non-empty text brings
// it back.
void Captioned::setCaption(const QString& text)
{
    caption_->setText(text);
    caption_->setVisible(!text.isEmpty());
}

void Captioned::setCaptionWidth(int pixels) { caption_->setFixedWidth(pixels); }

// The caption was added without stretch, so spare room goes to the field. The focus proxy sends
// setFocus() on the control to the field.
void Captioned::addField(QWidget* field, int stretch)
{
    box_->addWidget(field, stretch);
    setFocusProxy(field);
}

// ---------------------------------------------------------------- Ring

Ring::Ring(const QString& caption, CaptionAt at, QWidget* parent) : Captioned(caption, at, parent)
{
    combo_ = new QComboBox(this);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(8);
    addField(combo_);
    // activated comes only from the operator; currentIndexChanged would also fire for setIndex(),
    // selectValue() and the first insert().
    connect(combo_, &QComboBox::activated, this, [this](int) { emit committed(); });
    combo_->installEventFilter(this);
}

bool Ring::eventFilter(QObject* watched, QEvent* event)
{
    // The combo box, not the ring, receives this event, hence the filter. Returning true ends its
    // handling here; other events go on to the base class.
    if (watched == combo_ && event->type() == QEvent::ContextMenu) {
        emit rightClicked();
        return true;
    }
    return Captioned::eventFilter(watched, event);
}

void Ring::clear() { combo_->clear(); }
int Ring::count() const { return combo_->count(); }

// With 3 entries, an index of -1 or 7 becomes 3 and appends, while 1 inserts before the second
// entry. The first entry of an empty ring becomes the selected one.
void Ring::insert(int index, const QString& label, const QVariant& value)
{
    if (index < 0 || index > combo_->count())
        index = combo_->count();
    const bool wasEmpty = combo_->count() == 0;
    combo_->insertItem(index, label, value);
    if (wasEmpty)
        combo_->setCurrentIndex(0);
}

int Ring::index() const { return combo_->currentIndex(); }
// An index out of range is ignored and keeps the selection; passed on, -1 would clear it.
void Ring::setIndex(int index)
{
    if (index >= 0 && index < combo_->count())
        combo_->setCurrentIndex(index);
}
QVariant Ring::value() const { return combo_->currentData(); }
QString Ring::label() const { return combo_->currentText(); }
QString Ring::labelAt(int index) const { return combo_->itemText(index); }
void Ring::setLabelAt(int index, const QString& label) { combo_->setItemText(index, label); }
QVariant Ring::valueAt(int index) const { return combo_->itemData(index); }

// Searches from the top, so of several entries with equal values the first is found.
int Ring::indexOfValue(const QVariant& value) const
{
    for (int i = 0; i < combo_->count(); ++i)
        if (combo_->itemData(i) == value)
            return i;
    return -1;
}

// When the value is absent the selection stays as it was and the result is false, so the caller
// can react.
bool Ring::selectValue(const QVariant& value)
{
    const int i = indexOfValue(value);
    if (i < 0)
        return false;
    combo_->setCurrentIndex(i);
    return true;
}

// Which of these roles a combo box draws its text with depends on the style, so all three get the
// colour.
void Ring::setTextColor(Rgb rgb)
{
    textColor_ = rgb;
    QPalette p = combo_->palette();
    p.setColor(QPalette::Text, toQColor(rgb));
    p.setColor(QPalette::ButtonText, toQColor(rgb));
    p.setColor(QPalette::WindowText, toQColor(rgb));
    combo_->setPalette(p);
}

// ---------------------------------------------------------------- Switch

Switch::Switch(const QString& caption, const QString& onText, const QString& offText, CaptionAt at,
               QWidget* parent)
    : Captioned(caption, at, parent)
{
    auto* segments = new QWidget(this);
    segments->setObjectName("segments");
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    off_ = new QPushButton(offText, segments);
    on_ = new QPushButton(onText, segments);
    off_->setObjectName("offSegment");
    on_->setObjectName("onSegment");
    auto* group = new QButtonGroup(this);
    // Checking one segment unchecks the other, which is why isOn() needs to look at on_ alone.
    group->setExclusive(true);
    for (QPushButton* b : {off_, on_}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(b);
        row->addWidget(b);
    }
    // The group does not check a button by itself; without this neither segment would be down at
    // the start.
    off_->setChecked(true);
    addField(segments);
    // Only a click that changes the state is a commit, as a real switch behaves.
    connect(off_, &QPushButton::clicked, this, [this](bool) { emit committed(); });
    connect(on_, &QPushButton::clicked, this, [this](bool) { emit committed(); });
    group->setExclusive(true);
}

bool Switch::isOn() const { return on_->isChecked(); }
// Checks the wanted segment instead of unchecking the other, since an exclusive group does not let
// its checked button be unchecked. setChecked() does not emit clicked, so nothing is committed.
void Switch::setOn(bool on) { (on ? on_ : off_)->setChecked(true); }

// The position is kept and only the numbers change: after setValues(5, 3) a switch that is off
// reports 3 instead of 0.
void Switch::setValues(int onValue, int offValue)
{
    const bool on = isOn();
    onValue_ = onValue;
    offValue_ = offValue;
    setOn(on);
}

QString Switch::onText() const { return on_->text(); }
QString Switch::offText() const { return off_->text(); }
void Switch::setOnText(const QString& text) { on_->setText(text); }
void Switch::setOffText(const QString& text) { off_->setText(text); }

// ---------------------------------------------------------------- StringField

StringField::StringField(const QString& caption, bool indicator, CaptionAt at, QWidget* parent)
    : Captioned(caption, at, parent)
{
    edit_ = new QLineEdit(this);
    edit_->setReadOnly(indicator);
    if (indicator) {
        edit_->setFocusPolicy(Qt::NoFocus);
        edit_->setProperty("indicator", true);
    }
    addField(edit_);
    // editingFinished also comes when the field is left unchanged. The modified flag filters that
    // out, and clearing it keeps Enter followed by leaving the field from committing twice.
    // setText() clears the flag too.
    connect(edit_, &QLineEdit::editingFinished, this, [this] {
        if (edit_->isModified()) {
            edit_->setModified(false);
            emit committed();
        }
    });
}

QString StringField::text() const { return edit_->text(); }
// Setting the text puts the cursor at its end; moving it back shows the beginning of a text too
// long for the field.
void StringField::setText(const QString& text)
{
    edit_->setText(text);
    edit_->setCursorPosition(0);
}
void StringField::setMaxLength(int n) { edit_->setMaxLength(n); }

void StringField::setTextColor(Rgb rgb)
{
    textColor_ = rgb;
    restyle();
}

void StringField::setTextBackground(Rgb rgb)
{
    background_ = rgb;
    restyle();
}

// Applies both stored colours, so setting just one also replaces the theme's other colour with the
// stored default, black text or white background.
void StringField::restyle()
{
    QPalette p = edit_->palette();
    p.setColor(QPalette::Text, toQColor(textColor_));
    p.setColor(QPalette::Base, toQColor(background_));
    edit_->setPalette(p);
}

// ---------------------------------------------------------------- NumericField

NumericField::NumericField(const QString& caption, bool indicator, CaptionAt at, QWidget* parent)
    : Captioned(caption, at, parent)
{
    spin_ = new QSpinBox(this);
    // Replaces the spin box's default range of 0 to 99, which would clamp larger or negative
    // values.
    spin_->setRange(-1000000, 1000000);
    spin_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // While 120 is being typed, valueChanged does not fire for 1 and 12, only for the finished
    // number.
    spin_->setKeyboardTracking(false);
    if (indicator) {
        spin_->setReadOnly(true);
        spin_->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin_->setFocusPolicy(Qt::NoFocus);
    }
    addField(spin_);
    connect(spin_, &QSpinBox::editingFinished, this, [this] { emit committed(); });
}

int NumericField::value() const { return spin_->value(); }
// The spin box clamps to its range: with 0 to 999, 5000 is stored as 999. Set the range before the
// value.
void NumericField::setValue(int v) { spin_->setValue(v); }
void NumericField::setRange(int minimum, int maximum) { spin_->setRange(minimum, maximum); }
int NumericField::minimum() const { return spin_->minimum(); }
int NumericField::maximum() const { return spin_->maximum(); }

// ---------------------------------------------------------------- Lamp

Lamp::Lamp(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Lamp::setOn(bool on)
{
    if (on_ != on) {
        on_ = on;
        update();
    }
}

// The width in sizeHint() depends on the caption, so the layout must be told as well as the
// painting.
void Lamp::setCaption(const QString& text)
{
    caption_ = text;
    updateGeometry();
    update();
}

// With a font height of 16 and a caption 50 wide, d is 20 and the hint is 82 x 24. Keep it in step
// with paintEvent(), which needs room for the lamp, the gap and the text.
QSize Lamp::sizeHint() const
{
    const QFontMetrics fm(font());
    const int d = fm.height() + 4;
    return {d + 8 + fm.horizontalAdvance(caption_) + 4, d + 4};
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int d = fm.height() + 2;
    // At a font height of 16 and a widget height of 24, the circle is 18 wide at (2, 3). It ends
    // at x = 20 and the text starts at 28.
    const QRectF lamp(2, (height() - d) / 2.0, d, d);
    const QColor lit(0x2e, 0xcc, 0x40);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(on_ ? lit : palette().color(QPalette::Button).darker(115));
    p.drawEllipse(lamp);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(QRectF(lamp.right() + 8, 0, width() - lamp.right() - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
               caption_);
}

// ---------------------------------------------------------------- Slide

Slide::Slide(const QString& caption, QWidget* parent) : Captioned(caption, CaptionAt::Above, parent)
{
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    slider_ = new QSlider(Qt::Horizontal, row);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setPageStep(1);
    valueText_ = new QLabel(row);
    // Reserves a minimum width so that the slider keeps its length while short values change.
    valueText_->setMinimumWidth(QFontMetrics(valueText_->font()).horizontalAdvance("NONE") + 8);
    valueText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(slider_, 1);
    h->addWidget(valueText_);
    addField(row);
    connect(slider_, &QSlider::valueChanged, this, [this] { updateValueText(); });
    // During a drag valueChanged keeps the text current; the commit waits until the handle is
    // released.
    connect(slider_, &QSlider::sliderReleased, this, [this] { emit committed(); });
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            emit committed();
    });
    updateValueText();
}

// Four labels give the range 0 to 3; an empty list gives 0 to 0 and shows the number. The labels
// are stored first because setRange() may move the value and so refresh the text.
void Slide::setPositions(const QStringList& labels)
{
    labels_ = labels;
    slider_->setRange(0, labels.isEmpty() ? 0 : static_cast<int>(labels.size()) - 1);
    slider_->setTickInterval(1);
    updateValueText();
}

// Dropping the labels makes the text numeric. A span of 100 gives a tick every 10; a span of 5
// divides to 0 and is raised to 1.
void Slide::setRange(int minimum, int maximum)
{
    labels_.clear();
    slider_->setRange(minimum, maximum);
    slider_->setTickInterval(std::max(1, (maximum - minimum) / 10));
    // Needed even when the value stays the same, as valueChanged is then not emitted.
    updateValueText();
}

int Slide::value() const { return slider_->value(); }
void Slide::setValue(int v) { slider_->setValue(v); }
int Slide::maximum() const { return slider_->maximum(); }

// A value without a label, negative or past the end of the list, is shown as a number.
void Slide::updateValueText()
{
    const int v = slider_->value();
    valueText_->setText(v >= 0 && v < labels_.size() ? labels_[v] : QString::number(v));
}

// ---------------------------------------------------------------- labels

QString controlLabel(const QObject* control)
{
    // The four kinds tested do not derive from one another, so the order is free. A null pointer
    // or another type gives an empty text.
    if (auto* c = qobject_cast<const Captioned*>(control))
        return c->caption();
    if (auto* b = qobject_cast<const QAbstractButton*>(control))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(control))
        return l->text();
    if (auto* lamp = qobject_cast<const Lamp*>(control))
        return lamp->caption();
    return {};
}

void setControlLabel(QObject* control, const QString& text)
{
    // Captioned and Lamp go through setCaption(), which also updates visibility or size. An object
    // of another kind is left unchanged.
    if (auto* c = qobject_cast<Captioned*>(control))
        c->setCaption(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(text);
    else if (auto* lamp = qobject_cast<Lamp*>(control))
        lamp->setCaption(text);
}

}  // namespace torvan::ui
