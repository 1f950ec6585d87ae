// SPDX-License-Identifier: GPL-3.0-or-later
#include "panes/WrappedRowDelegate.h"

#include <QApplication>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "models/VirtualTreeModel.h"

namespace {

// Column 0 rows that the model marks with WrapRole are measured and painted with word wrap, while
// other rows pass straight to SnippetDelegate. Both paint and sizeHint decide with wrapped() and
// build their option through wrappedOption, so the height reserved fits the text drawn. Painting
// and measuring are left to the widget's own style.
bool wrapped(const QModelIndex& index)
{
    return index.column() == 0 && index.data(VirtualTreeModel::WrapRole).toBool();
}

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

WrappedRowDelegate::WrappedRowDelegate(QTreeView* view) : SnippetDelegate(view), view_(view) {}

void WrappedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!wrapped(index)) {
        SnippetDelegate::paint(painter, option, index);
        return;
    }
    const QStyleOptionViewItem opt = wrappedOption(option, index);
    styleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

QSize WrappedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!wrapped(index)) return SnippetDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = wrappedOption(option, index);
    // The text wraps at the width the column leaves the row (top-level rows
    // only: their branch takes one indentation when the root is decorated).
    const int indent = view_->rootIsDecorated() ? view_->indentation() : 0;
    // The style breaks the text at this rectangle's width: a column of 300 with an indentation of
    // 20 leaves 280. The floor of 1 keeps it positive when the column is narrower than the
    // indentation.
    opt.rect = QRect(0, 0, std::max(1, view_->columnWidth(0) - indent), 1);
    return styleOf(opt)->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
}

QStyleOptionViewItem WrappedRowDelegate::wrappedOption(const QStyleOptionViewItem& option,
                                                       const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Set after initStyleOption, so the wrap settings hold whatever that call filled in.
    opt.features |= QStyleOptionViewItem::WrapText;
    opt.textElideMode = Qt::ElideNone;
    return opt;
}
