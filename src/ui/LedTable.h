// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Connect page's LED table: one row per LED, columns "LED", "RIB", "POSITION",
// "ISO CODES", "X (mm)", "Y (mm)", "Z (mm)". The "RIB" and "POSITION" cells are
// drop-down cells that are either display-only or editable with their own entries.
// Rows and columns are counted from 1, as the callbacks address them.

#include <QStringList>
#include <QTableWidget>
#include <array>

namespace torvan::ui {

class LedTable : public QTableWidget {
    Q_OBJECT
public:
    explicit LedTable(QWidget* parent = nullptr);

    int rows() const { return rowCount(); }
    void setRows(int n);

    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);

    // Drop-down cells: the entries offered, whether the operator may change them,
    // and the index of the entry shown (-1 when the text matches none).
    void setDropDown(int row, int column, const QStringList& entries, bool editable);
    QStringList dropDownEntries(int row, int column) const;
    bool isCellEditable(int row, int column) const;
    int cellIndex(int row, int column) const;
    void setCellIndex(int row, int column, int index);

    // The base widths of the columns (the ISO code column fits its 25 characters).
    void restoreBaseWidths();
    void setColumnShown(int column, bool shown);
    bool isColumnShown(int column) const;
    int visibleColumnCount() const;
    void setColumnPixelWidth(int column, int pixels);
    int columnPixelWidth(int column) const;
    // At least this many rows at once (the rest scroll); where the page has room
    // the table grows to show more of its rows.
    void setRowsShown(int n);
    int rowsShown() const { return rowsShown_; }
    // Rows whole in view at the table's present height.
    int rowsInView() const;

    // The width of the shown columns as set (not as the last layout stretched
    // them): the same after any number of layouts.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The operator committed a new value in a cell (row and column from 1).
    void cellCommitted(int row, int column);

private:
    QTableWidgetItem* itemAt(int row, int column, bool create);
    // Height of n rows with the header and the frame.
    int heightForRows(int n) const;
    void updateHeightRange();
    int rowsShown_ = 6;
    std::array<int, 7> setWidths_{};
    bool settingByProgram_ = false;
};

}  // namespace torvan::ui
