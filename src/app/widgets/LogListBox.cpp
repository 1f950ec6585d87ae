// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogListBox.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Log rows, each a text with a colour level, are kept in a private model and painted by a private
// delegate inside a list view. AddRow and Clear change the rows through the model, whose begin and
// end calls keep the view in step. The delegate asks the list box for row height and extent, so a
// new extent takes effect through a fresh layout. AddRow leaves the extent alone; RowExtent tells
// how wide a text needs it to be.
constexpr int kDesignedRowHeight = 15;
constexpr int kColourRole = Qt::UserRole + 1;

QColor backgroundOf(qd::TLogColour colour)
{
    switch (colour) {
    case qd::lcWarning: return Qt::yellow;
    case qd::lcError: return Qt::red;
    case qd::lcNormal: break;
    }
    return Qt::white;
}

} // namespace

class TLogListBox::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    struct Entry {
        QString text;
        qd::TLogColour colour;
    };

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The list is flat, so a valid parent, meaning a row, has no children.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Entry& entry = rows_[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return entry.text;
        if (role == kColourRole) return static_cast<int>(entry.colour);
        return {};
    }
    void append(Entry entry)
    {
        // The count before the insertion is the new row's index; the view must be told of it
        // before the vector grows.
        const int row = rowCount();
        beginInsertRows({}, row, row);
        rows_.push_back(std::move(entry));
        endInsertRows();
    }
    void clear()
    {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }
    // The checked access throws std::out_of_range for a bad row. A negative row turns into a huge
    // index and throws too, so the -1 of SelectedRow must not be passed on to Row or RowColour.
    const Entry& at(int row) const { return rows_.at(static_cast<size_t>(row)); }

private:
    std::vector<Entry> rows_;
};

// Paints a row as the log shows it; the row's width is the log's extent, so
// the view scrolls exactly that far.
class TLogListBox::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TLogListBox* owner) : QStyledItemDelegate(owner), owner_(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect rect = option.rect;
        const int h = rect.height();
        painter->save();
        painter->fillRect(rect, backgroundOf(static_cast<qd::TLogColour>(index.data(kColourRole).toInt())));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        // The left margin holds the selection dot: with a height of 15 the text starts 13 pixels
        // in, while the dot begins at 3 and is 9 wide, ending before it.
        painter->drawText(QRect(rect.left() + h - 2, rect.top(), std::max(0, rect.width() - h + 2), h),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
        if (option.state & QStyle::State_Selected) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setBrush(Qt::black);
            painter->drawEllipse(QRect(rect.left() + 3, rect.top() + 3, h - 6, h - 6));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {std::max(1, owner_->HorizontalExtent()), owner_->RowHeight()};
    }

private:
    TLogListBox* owner_;
};

// The row height is taken from the font at construction: a font height of 12 keeps the designed
// 15, one of 18 gives 19.
TLogListBox::TLogListBox(QWidget* parent)
    : QListView(parent), model_(new Model(this)), rowHeight_(std::max(kDesignedRowHeight, fontMetrics().height() + 1))
{
    setModel(model_);
    setItemDelegate(new Delegate(this));
    // Holds because sizeHint ignores the index; the view then need not measure every row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette colours = palette();
    // The area below the last row stays white like normal rows, whatever the colour scheme.
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
}

void TLogListBox::AddRow(const QString& text, qd::TLogColour colour) { model_->append({text, colour}); }

void TLogListBox::Clear() { model_->clear(); }

int TLogListBox::Count() const { return model_->rowCount(); }

QString TLogListBox::Row(int row) const { return model_->at(row).text; }

qd::TLogColour TLogListBox::RowColour(int row) const { return model_->at(row).colour; }

int TLogListBox::SelectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TLogListBox::SelectRow(int row)
{
    // A row outside the list gives an invalid index here instead of an exception.
    const QModelIndex index = model_->index(row, 0);
    setCurrentIndex(index);
    scrollTo(index);
}

// The added row height covers the dot's margin and leaves 2 pixels at the right: a text 200 wide
// at height 15 needs 215 and ends at 213.
int TLogListBox::RowExtent(const QString& text) const { return fontMetrics().horizontalAdvance(text) + rowHeight_; }

void TLogListBox::SetHorizontalExtent(int extent)
{
    if (extent == extent_) return;
    extent_ = extent;
    // Every row takes the new width; the layout and the scroll bar follow.
    doItemsLayout();
}

// The meta-object code stays with its class.
#include "moc_LogListBox.cpp"
