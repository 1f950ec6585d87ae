// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws a result row on two lines while the list shows hits in context: the
// row as usual, and below it the snippet in a quieter colour with the
// search terms bold, cut off with an ellipsis where it does not fit.
#include <QStyledItemDelegate>

class SnippetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The snippet of a row (a QString with the core's marks around terms).
    static constexpr int SnippetRole = Qt::UserRole + 3; // after the tree model's roles

    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether rows get their second line.
    void SetTwoLines(bool twoLines) { twoLines_ = twoLines; }
    bool TwoLines() const { return twoLines_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool twoLines_ = false;
};

// A snippet as rich text for a tooltip: escaped, the terms bold.
QString snippetHtml(const QString& snippet);
