// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/SnippetDelegate.h"

#include <QApplication>
#include <QPainter>

#include "core/search/Snippet.h"

namespace {

// Splits a marked snippet into plain and marked pieces, then shows them either as HTML or painted
// under a result row. Both routes rely on the same rule: pieces at odd positions are the marked
// ones and come out bold. In two-line mode sizeHint() adds one line of text to the row's height,
// and paint() takes the same amount off again to place the snippet below the normal row.
const QChar kMarkOpen = QLatin1Char(qd::kSnippetMarkOpen);
const QChar kMarkClose = QLatin1Char(qd::kSnippetMarkClose);

// Pieces of the snippet, alternating plain and marked, plain first.
QStringList pieces(const QString& snippet)
{
    QStringList parts;
    QString current;
    for (const QChar c : snippet) {
        // Either mark ends the current piece, even an empty one, which keeps the parity: with [
        // and ] as marks, "[ab]c" gives "", "ab", "c", so "ab" still lands at the odd index 1.
        if (c == kMarkOpen || c == kMarkClose) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

} // namespace

QString snippetHtml(const QString& snippet)
{
    const QStringList parts = pieces(snippet);
    QString html;
    for (int i = 0; i < parts.size(); ++i) {
        // Escaping comes after the split and piece by piece, so the only markup in the result is
        // the <b> added here.
        const QString text = parts[i].toHtmlEscaped();
        html += i % 2 ? QStringLiteral("<b>%1</b>").arg(text) : text;
    }
    return html;
}

QSize SnippetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (twoLines_) size.setHeight(size.height() + option.fontMetrics.lineSpacing());
    return size;
}

void SnippetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!twoLines_ || index.column() != 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The selection and hover background over both lines, the row itself
    // on the first.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    const int second = opt.fontMetrics.lineSpacing();
    QStyleOptionViewItem first = option;
    // A row 40 high with a line spacing of 18 leaves 22 for the normal row; the snippet starts
    // right below it.
    first.rect.setHeight(option.rect.height() - second);
    QStyledItemDelegate::paint(painter, first, index);

    const QString snippet = index.data(SnippetRole).toString();
    if (snippet.isEmpty()) return;
    // The style needs the row's own text, icon and features to work out where its text begins; the
    // snippet is aligned to that left edge.
    initStyleOption(&first, index);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &first, widget);
    QRect line(textRect.left(), first.rect.bottom() + 1, option.rect.right() - textRect.left() - 2, second);
    const bool selected = opt.state & QStyle::State_Selected;
    QColor colour = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    if (!selected) colour.setAlphaF(0.7f);
    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(colour);
    const QStringList parts = pieces(snippet);
    int x = line.left();
    for (int i = 0; i < parts.size() && x < line.right(); ++i) {
        QFont font = opt.font;
        font.setBold(i % 2 == 1);
        painter->setFont(font);
        // Bold text runs wider, so each piece is measured with the font it is drawn in.
        const QFontMetrics metrics(font);
        const int room = line.right() - x;
        const QString text = metrics.elidedText(parts[i], Qt::ElideRight, room);
        painter->drawText(QRect(x, line.top(), room, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        // A changed text means that this piece was elided and the line is full; nothing may follow
        // the ellipsis.
        if (text != parts[i]) break;
        x += metrics.horizontalAdvance(text);
    }
    painter->restore();
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_SnippetDelegate.cpp"
