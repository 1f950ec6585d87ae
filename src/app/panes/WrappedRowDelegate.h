// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws the rows of a tree view whose model answers true for
// VirtualTreeModel::WrapRole word-wrapped over as many lines as their text
// needs at the first column's width, so that a long text (the reason a
// database could not be searched) reads whole in the row itself. Every other
// row is drawn as the snippet delegate draws it. The view must not have uniform row heights while
// such rows are shown.
#include "widgets/SnippetDelegate.h"

class QTreeView;

class WrappedRowDelegate : public SnippetDelegate {
public:
    explicit WrappedRowDelegate(QTreeView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QStyleOptionViewItem wrappedOption(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QTreeView* view_;
};
