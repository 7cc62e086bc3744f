// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LedTable.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ui/Controls.h"

namespace torvan::ui {

namespace {

// Shows the LED table and tells an operator's edit apart from a change made by the program. Edits
// pass through the delegate's combo box into the model, whose itemChanged signal becomes
// cellCommitted with row and column counted from 1; while settingByProgram_ is set, that signal is
// ignored. The drop-down entries and the editable mark travel on the item under two private roles,
// which setDropDown writes and the delegate reads. Widths set through setColumnPixelWidth are also
// remembered apart from Qt's own, so that the size hints do not drift with layouts.
constexpr int EntriesRole = Qt::UserRole + 1;
constexpr int EditableRole = Qt::UserRole + 2;

// Drop-down cells edit through a combo box and draw a small arrow when editable.
class DropDownDelegate : public QStyledItemDelegate {
public:
    explicit DropDownDelegate(LedTable* table) : QStyledItemDelegate(table), table_(table) {}

    // A cell with entries gets a combo box; a cell without them falls back to Qt's default editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStringList entries = index.data(EntriesRole).toStringList();
        if (entries.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->addItems(entries);
        // The choice is committed as soon as it is made, as a drop-down cell does.
        connect(combo, &QComboBox::activated, combo, [this, combo](int) {
            // createEditor is const but the signals are not, hence the cast. commitData makes the
            // view call setModelData, so it must come before closeEditor, which gives up the combo
            // box.
            auto* self = const_cast<DropDownDelegate*>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A text that matches no entry gives index -1: the box opens with nothing chosen, and
            // setModelData then commits nothing unless an entry is picked.
            combo->setCurrentIndex(combo->findText(index.data(Qt::DisplayRole).toString()));
            combo->showPopup();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // A changed text is reported by way of the model's itemChanged, an unchanged one directly. The
    // two branches must stay exclusive, or one choice would be committed twice.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentIndex() < 0)
                return;
            // Choosing the entry already shown is a commit too, though the model does not change.
            if (index.data(Qt::DisplayRole).toString() == combo->currentText())
                emit table_->cellCommitted(index.row() + 1, index.column() + 1);
            else
                model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(EditableRole).toBool() || index.data(EntriesRole).toStringList().isEmpty())
            return;
        QStyleOption arrow;
        arrow.initFrom(option.widget);
        const int s = option.rect.height() / 3;
        // With a cell 30 pixels high, s is 10 and the arrow starts 16 pixels left of the right
        // edge, centred vertically.
        arrow.rect = QRect(option.rect.right() - s - 6, option.rect.center().y() - s / 2, s, s);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
    }

private:
    LedTable* table_;
};

}  // namespace

LedTable::LedTable(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(ledcol::Count);
    setHorizontalHeaderLabels({"LED", "RIB", "POSITION", "ISO CODES", "X (mm)", "Y (mm)", "Z (mm)"});
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The columns keep their widths on a wide screen; the table is as wide as they are.
    horizontalHeader()->setStretchLastSection(false);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes on to the next control of the page instead of through the cells.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed);
    setAlternatingRowColors(true);
    setItemDelegate(new DropDownDelegate(this));
    setWordWrap(false);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!settingByProgram_)
            emit cellCommitted(item->row() + 1, item->column() + 1);
    });
    // Comes after setColumnCount, because itemAt refuses columns beyond the count and the rows
    // would stay without items.
    setRows(18);
    restoreBaseWidths();
}

// Derives the widths from the current fonts, so it has to run again after a font change. The ISO
// column is measured in the fixed-pitch font that itemAt gives its cells.
void LedTable::restoreBaseWidths()
{
    const QFontMetrics code(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics plain(font());
    setColumnPixelWidth(ledcol::Led, plain.horizontalAdvance("LED") + 22);
    setColumnPixelWidth(ledcol::Rib, plain.horizontalAdvance("RIB") + 26);
    setColumnPixelWidth(ledcol::Position, plain.horizontalAdvance("POSITION") + 40);
    setColumnPixelWidth(ledcol::IsoCodes, code.horizontalAdvance(QString(25, 'W')) + 12);
    for (int c = ledcol::X; c <= ledcol::Z; ++c)
        setColumnPixelWidth(c, plain.horizontalAdvance("X (mm)") + 22);
}

void LedTable::setRows(int n)
{
    settingByProgram_ = true;
    const int old = rowCount();
    setRowCount(n);
    // Only rows that are new get items, so cells that survive a resize keep their text and
    // entries. When the table shrinks, the loop does not run.
    for (int r = old; r < n; ++r)
        for (int c = 1; c <= ledcol::Count; ++c)
            itemAt(r + 1, c, true);
    settingByProgram_ = false;
    updateHeightRange();
}

// Takes positions counted from 1 and returns null outside the table. A cell made here is
// display-only until setDropDown makes it editable.
QTableWidgetItem* LedTable::itemAt(int row, int column, bool create)
{
    if (row < 1 || row > rowCount() || column < 1 || column > columnCount())
        return nullptr;
    QTableWidgetItem* it = item(row - 1, column - 1);
    if (!it && create) {
        // The flag is restored, not cleared: setRows calls this in a loop with the flag set, and
        // clearing it would let later cells of that loop count as operator edits.
        const bool wasSetting = settingByProgram_;
        settingByProgram_ = true;
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (column == ledcol::IsoCodes)
            it->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        if (column == ledcol::Led || column >= ledcol::X)
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row - 1, column - 1, it);
        settingByProgram_ = wasSetting;
    }
    return it;
}

// Reading never creates an item; a missing cell or a position outside the table gives an empty
// text.
QString LedTable::cellText(int row, int column) const
{
    const QTableWidgetItem* it = (row >= 1 && column >= 1) ? item(row - 1, column - 1) : nullptr;
    return it ? it->text() : QString();
}

void LedTable::setCellText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* it = itemAt(row, column, true)) {
        settingByProgram_ = true;
        it->setText(text);
        settingByProgram_ = false;
    }
}

// Editability is stored twice: the item flag lets Qt open the editor, the role lets paint draw the
// arrow. The shown text is left alone, so it may match none of the new entries and cellIndex then
// gives -1.
void LedTable::setDropDown(int row, int column, const QStringList& entries, bool editable)
{
    QTableWidgetItem* it = itemAt(row, column, true);
    if (!it)
        return;
    settingByProgram_ = true;
    it->setData(EntriesRole, entries);
    it->setData(EditableRole, editable);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    it->setFlags(flags);
    settingByProgram_ = false;
}

QStringList LedTable::dropDownEntries(int row, int column) const
{
    const QTableWidgetItem* it = (row >= 1 && column >= 1) ? item(row - 1, column - 1) : nullptr;
    return it ? it->data(EntriesRole).toStringList() : QStringList();
}

bool LedTable::isCellEditable(int row, int column) const
{
    const QTableWidgetItem* it = (row >= 1 && column >= 1) ? item(row - 1, column - 1) : nullptr;
    return it && (it->flags() & Qt::ItemIsEditable);
}

// Looks the shown text up among the entries; with duplicate entries the first one's index is
// returned, whichever was chosen.
int LedTable::cellIndex(int row, int column) const
{
    return static_cast<int>(dropDownEntries(row, column).indexOf(cellText(row, column)));
}

// An index outside the entries, -1 included, leaves the cell as it is. The change goes through
// setCellText and so emits no cellCommitted.
void LedTable::setCellIndex(int row, int column, int index)
{
    const QStringList entries = dropDownEntries(row, column);
    if (index >= 0 && index < entries.size())
        setCellText(row, column, entries[index]);
}

void LedTable::setColumnShown(int column, bool shown)
{
    if (column >= 1 && column <= columnCount())
        setColumnHidden(column - 1, !shown);
    updateGeometry();  // the table's width follows its shown columns
}

bool LedTable::isColumnShown(int column) const
{
    return column >= 1 && column <= columnCount() && !isColumnHidden(column - 1);
}

int LedTable::visibleColumnCount() const
{
    int n = 0;
    for (int c = 1; c <= columnCount(); ++c)
        n += isColumnShown(c) ? 1 : 0;
    return n;
}

// The width is recorded in setWidths_ as well, because sizeHint reads only that array. A width set
// directly with setColumnWidth would not be counted there.
void LedTable::setColumnPixelWidth(int column, int pixels)
{
    if (column >= 1 && column <= columnCount()) {
        setColumnWidth(column - 1, pixels);
        if (static_cast<std::size_t>(column - 1) < setWidths_.size())
            setWidths_[static_cast<std::size_t>(column - 1)] = pixels;
    }
    updateGeometry();
}

int LedTable::columnPixelWidth(int column) const
{
    return column >= 1 && column <= columnCount() ? columnWidth(column - 1) : 0;
}

void LedTable::setRowsShown(int n)
{
    rowsShown_ = n;
    updateHeightRange();
}

// With a header of 25, rows of 30 and a frame of 1, six rows need 25 + 180 + 2 + 2 = 209 pixels.
int LedTable::heightForRows(int n) const
{
    return horizontalHeader()->sizeHint().height() + n * verticalHeader()->defaultSectionSize() + 2 * frameWidth() +
           2;
}

// With 6 rows asked for and 18 present, the height may range from 6 to 18 rows; with only 4
// present, from 4 to 6. An empty table still keeps room for one row.
void LedTable::updateHeightRange()
{
    setMinimumHeight(heightForRows(std::min(rowsShown_, std::max(rowCount(), 1))));
    setMaximumHeight(heightForRows(std::max(rowsShown_, rowCount())));
    updateGeometry();
}

int LedTable::rowsInView() const
{
    const int rowHeight = verticalHeader()->defaultSectionSize();
    const int room = viewport()->height();
    // The division drops a partly visible row: room for 6.9 rows counts as 6. The test for a
    // positive row height avoids dividing by zero.
    return rowHeight > 0 ? std::min(rowCount(), room / rowHeight) : 0;
}

// Sums the remembered widths of the columns not hidden. The column count must not exceed the size
// of setWidths_, which is indexed here without a test.
QSize LedTable::sizeHint() const
{
    // The vertical scroll bar's room is kept, so that showing it never hides a column.
    int w = 2 * frameWidth() + 20;
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            w += setWidths_[static_cast<std::size_t>(c)];
    return {w, heightForRows(rowsShown_)};
}

// Every shown column stays in view: a layout that widens a column (the adjustable
// 50th's POSITION drop-downs) widens the table, and the buttons under it follow.
QSize LedTable::minimumSizeHint() const { return {sizeHint().width(), QTableWidget::minimumSizeHint().height()}; }

}  // namespace torvan::ui
