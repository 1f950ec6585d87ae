// SPDX-License-Identifier: GPL-3.0-or-later
#include "panes/NodeTreeView.h"

#include <QDateTime>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>

#include "common/ImageList.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/settings/Options.h"
#include "models/VirtualTreeModel.h"
#include "panes/WrappedRowDelegate.h"
#include "widgets/SnippetDelegate.h"

using qd::TNodeObj;
using qd::TVirtualNode;

namespace {

// The local time as a count of days. The parts go down to whole seconds, so the milliseconds are
// added as a fraction of a day: 864 ms add 0.00001.
qd::TDateTime nowAsDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    qd::DateParts parts;
    parts.year = now.date().year();
    parts.month = now.date().month();
    parts.day = now.date().day();
    parts.hour = now.time().hour();
    parts.minute = now.time().minute();
    parts.second = now.time().second();
    return qd::encodeDateTime(parts) + now.time().msec() / 86400000.0;
}

// Articles of the last seven days are shown in bold.
bool IsNewArticle(const TNodeObj& obj)
{
    // An article dated 45000.5 is bold until just before 45007.5. There is no lower bound, so a
    // date in the future is bold too.
    return qd::Optionen().HighlightNewArticles() && obj.Kind == qd::nkArticle && nowAsDateTime() < obj.Date + 7;
}

} // namespace

// The behaviour is fixed here for the view's life: hitColumn picks the delegate and the number of
// columns, and the other flags decide which mouse events are reported. The model is a child of the
// view and goes with it.
NodeTreeView::NodeTreeView(qd::TVirtualTree& tree, const char* name, Behaviour behaviour, QWidget* parent)
    : QTreeView(parent), model_(new VirtualTreeModel(this)),
      snippetDelegate_(behaviour.hitColumn ? new WrappedRowDelegate(this) : new SnippetDelegate(this)),
      behaviour_(behaviour)
{
    setObjectName(QString::fromLatin1(name));
    model_->setObjectName(objectName() + QStringLiteral("Model"));
    if (behaviour_.hitColumn) model_->setColumnCount(2);
    model_->setTree(&tree);
    // The model asks the view for texts, images and fonts, as some answers depend on the view's
    // state, such as the expansion of a node or hitsShown_.
    model_->dataHook = [this](TVirtualNode* node, int column, int role) { return TreeData(node, column, role); };
    setModel(model_);
    setItemDelegate(snippetDelegate_);
    setHeaderHidden(true);
    // Otherwise the header would stretch the last column and override the widths FitColumns sets.
    header()->setStretchLastSection(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    // Must be read before the indentation is set to 0 below, as ShowTree restores this value for
    // nested trees.
    nestedIndentation_ = indentation();
    if (behaviour_.hitColumn) {
        setRootIsDecorated(false);
        setIndentation(0);
        // The hit column is "hidden" by a width of one pixel.
        header()->setMinimumSectionSize(1);
    }
    connect(this, &QTreeView::expanded, this, guarded(this, &NodeTreeView::TreeExpansionChanged));
    connect(this, &QTreeView::collapsed, this, guarded(this, &NodeTreeView::TreeExpansionChanged));
    // The selection model exists only since setModel above. Another call of setModel would bring a
    // new one, without this connection.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { emit focusChanging(model_->nodeFromIndex(current)); });
    if (behaviour_.popupMenu) setContextMenuPolicy(Qt::CustomContextMenu);
    // With selectOnPress set as well, one left click emits nodeClicked twice, on the press and on
    // the release, so receivers have to cope with the repetition.
    if (behaviour_.clickOnRelease) connect(this, &QTreeView::clicked, this, guarded(this, &NodeTreeView::nodeClicked));
}

// Goes by the current index, not the selection; after SelectNode the two can be different nodes.
TVirtualNode* NodeTreeView::FocusedNode() const { return model_->nodeFromIndex(currentIndex()); }

QModelIndex NodeTreeView::IndexOf(TVirtualNode* node) const { return model_->indexFromNode(node); }

// The node must not be null. As the current index stays as it was, focusChanging is not emitted.
void NodeTreeView::SelectNode(TVirtualNode* node)
{
    for (TVirtualNode* parent = node->Parent(); parent; parent = parent->Parent()) expand(IndexOf(parent));
    const QModelIndex index = IndexOf(node);
    scrollTo(index, QAbstractItemView::EnsureVisible);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Sets the flag only: the numbers change with the next painting and the column's width with the
// next FitColumns.
void NodeTreeView::SetHitsShown(bool shown) { hitsShown_ = shown; }

void NodeTreeView::SetSnippetsShown(bool shown)
{
    // Spares the full layout below when nothing changes.
    if (snippetDelegate_->TwoLines() == shown) return;
    snippetDelegate_->SetTwoLines(shown);
    doItemsLayout(); // the uniform row height is taken anew
}

int NodeTreeView::HitColumnWidth() const
{
    // Six digits in the view's font, with the cell's margins on both sides.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With digits 7 pixels wide and a margin of 3 this gives 42 + 6 + 4 = 52; the result is never
    // below 30.
    return std::max(30, fontMetrics().horizontalAdvance(QStringLiteral("999999")) + 2 * margin + 4);
}

void NodeTreeView::FitColumns()
{
    // In each case 20 pixels stay free on the right. A viewport of 300 with a hit column of 52
    // gives widths of 228 and 52; a very narrow one gives column 0 a width of 0, not a negative
    // one.
    const int width = viewport()->width();
    if (!behaviour_.hitColumn) {
        setColumnWidth(0, std::max(0, width - 20));
    } else if (hitsShown_) {
        const int hits = HitColumnWidth();
        setColumnWidth(0, std::max(0, width - hits - 20));
        setColumnWidth(1, hits);
    } else {
        setColumnWidth(0, std::max(0, width - 20));
        // The column stays in the model while its hits are not shown; the minimum section size of
        // 1 set in the constructor allows this width.
        setColumnWidth(1, 1);
    }
    // Wrapped rows take their height from the column's width.
    if (!uniformRowHeights()) scheduleDelayedItemsLayout();
}

void NodeTreeView::RepaintNodes() { model_->allNodesChanged(); }

void NodeTreeView::DetachTree() { model_->setTree(nullptr); }

void NodeTreeView::ShowTree(qd::TVirtualTree& tree, bool nested)
{
    if (model_->tree() != &tree) model_->setTree(&tree);
    // Only a view with the hit column changes between flat and nested; the others keep their lines
    // and indentation whatever nested says.
    setRootIsDecorated(nested || !behaviour_.hitColumn);
    setIndentation(nested || !behaviour_.hitColumn ? nestedIndentation_ : 0);
    // Results grouped by database may hold a group whose reason is shown
    // wrapped over several lines.
    setUniformRowHeights(!(nested && behaviour_.hitColumn));
}

// TreeGetText, TreeGetImageIndex and TreePaintText in one answer per role.
QVariant NodeTreeView::TreeData(TVirtualNode* node, int column, int role) const
{
    // A node without data answers every role with an invalid value; TreeImageIndex relies on this
    // check, as it uses the data unchecked.
    const TNodeObj* obj = node->Data();
    if (!obj) return {};
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0) return toQt(obj->Caption);
        if (column == 1) return hitsShown_ ? QString::number(obj->Hits) : QString();
        break;
    case Qt::DecorationRole:
        if (column == 0) return ImageList1(TreeImageIndex(node));
        break;
    case VirtualTreeModel::ImageIndexRole:
        if (column == 0) return TreeImageIndex(node);
        break;
    case Qt::FontRole:
        // For other nodes the answer stays invalid and the view's own font applies; ShowToolTip
        // tests for the same case.
        if (IsNewArticle(*obj)) {
            QFont bold = font();
            bold.setBold(true);
            return bold;
        }
        break;
    case Qt::TextAlignmentRole:
        if (column == 1) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        break;
    case VirtualTreeModel::WrapRole:
        // A group of results whose database could not be searched: its
        // description is the reason.
        return behaviour_.hitColumn && obj->Kind == qd::nkMainCategory && !obj->Description.empty();
    case SnippetDelegate::SnippetRole:
        if (column == 0 && snippetSource_) {
            const std::string* snippet = snippetSource_(node);
            if (snippet) return toQt(*snippet);
        }
        break;
    default: break;
    }
    return {};
}

int NodeTreeView::TreeImageIndex(TVirtualNode* node) const
{
    const TNodeObj& obj = *node->Data();
    switch (obj.Kind) {
    case qd::nkMainCategory: return ImageIndex::MainCategory;
    // Whether a category is open is known to the view, not to the node's data, which is why
    // TreeExpansionChanged has to report the node as changed.
    case qd::nkSubCategory: return isExpanded(IndexOf(node)) ? ImageIndex::SubCategoryOpen : ImageIndex::SubCategory;
    default: return obj.Loaded ? ImageIndex::Article : ImageIndex::ArticleNotLoaded;
    }
}

// Opening or closing a node changes its image, so the model announces the change.
void NodeTreeView::TreeExpansionChanged(const QModelIndex& index) { model_->nodeChanged(model_->nodeFromIndex(index)); }

// Before the view's own handling of the press.
void NodeTreeView::TreeMouseDown(const QMouseEvent& event)
{
    const QModelIndex index = indexAt(event.position().toPoint());
    // A press on the empty area leaves the focused node as it is and does not count as a click.
    if (!index.isValid()) return;
    // A press on the hit column also makes column 0 current. If the node changes, focusChanging
    // goes out during this call, so it comes before nodeClicked, whose receivers already find the
    // new node in FocusedNode.
    selectionModel()->setCurrentIndex(index.siblingAtColumn(0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit nodeClicked();
}

void NodeTreeView::keyReleaseEvent(QKeyEvent* event)
{
    // The view moves on the press of the key; the release reports where it ended. Repeated
    // releases are skipped, so holding Down across ten nodes emits nodeClicked once, when the key
    // is let go, but focusChanging for each node passed.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) emit nodeClicked();
    QTreeView::keyReleaseEvent(event);
}

bool NodeTreeView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) return ShowToolTip(*static_cast<QHelpEvent*>(event));
    // The second press of a double click arrives as another event type and does not pass through
    // here.
    if (event->type() == QEvent::MouseButtonPress && behaviour_.selectOnPress)
        TreeMouseDown(*static_cast<QMouseEvent*>(event));
    const bool handled = QTreeView::viewportEvent(event);
    // Column widths follow the client width, also when only a pane or a
    // tab changes size.
    if (event->type() == QEvent::Resize) FitColumns();
    return handled;
}

// A node text that does not fit is shown whole as a tooltip; a result with
// hits in context shows its title and them.
bool NodeTreeView::ShowToolTip(const QHelpEvent& help)
{
    // Over the empty area the index is invalid, both texts are empty, and the code runs through to
    // hiding the tooltip.
    const QModelIndex index = indexAt(help.pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString snippet = index.siblingAtColumn(0).data(SnippetDelegate::SnippetRole).toString();
    if (!snippet.isEmpty()) {
        // The tooltip is rich text, so a "<" or "&" in the title has to be escaped to appear as
        // itself.
        const QString caption = index.siblingAtColumn(0).data(Qt::DisplayRole).toString().toHtmlEscaped();
        QToolTip::showText(help.globalPos(),
                           QStringLiteral("<p><b>%1</b><br>%2</p>").arg(caption, snippetHtml(snippet)), viewport(),
                           visualRect(index));
        return true;
    }
    // Bold text is wider, so a new article must be measured in the font its row is drawn with.
    const QFont font = index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>() : this->font();
    const QRect rect = visualRect(index);
    // A text of 180 pixels needs 204 and gets a tooltip in a cell 200 wide, but not in one of 204.
    const int needed = QFontMetrics(font).horizontalAdvance(text) + 16 + 8;
    if (index.isValid() && needed > rect.width()) QToolTip::showText(help.globalPos(), text, viewport(), rect);
    else QToolTip::hideText();
    return true;
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_NodeTreeView.cpp"
