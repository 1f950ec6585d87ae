// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One log of the update dialog: rows of text on a white, yellow or red
// background in black, the selected row marked by a black circle at its
// start, and a horizontal extent that the dialog sets for both of its logs.
#include <QListView>
#include <QString>
#include <vector>

#include "core/update/UpdateLog.h"

class TLogListBox : public QListView {
    Q_OBJECT
public:
    explicit TLogListBox(QWidget* parent);

    void AddRow(const QString& text, qd::TLogColour colour);
    void Clear();
    int Count() const;
    QString Row(int row) const;
    qd::TLogColour RowColour(int row) const;
    // -1 when no row is selected.
    int SelectedRow() const;
    void SelectRow(int row);

    // The fixed height of a row.
    int RowHeight() const { return rowHeight_; }
    // The width a row of this text needs: its text and the square before it.
    int RowExtent(const QString& text) const;
    // The horizontal scroll extent in pixels (0: none).
    void SetHorizontalExtent(int extent);
    int HorizontalExtent() const { return extent_; }

private:
    class Model;
    class Delegate;
    Model* model_;
    int rowHeight_;
    int extent_ = 0;
};
