// The three trees of the left pane: texts, icons, bold new articles, focus,
// keyboard and mouse selection, expanding and collapsing.
#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

#include "common/ImageList.h"
#include "mainwindow/MainForm.h"
#include "common/QtText.h"
#include "models/VirtualTreeModel.h"
#include "core/settings/Options.h"

using qd::TNodeObj;
using qd::TVirtualNode;

namespace {

// Local time as a day number with a fraction, the same scale as the article dates that
// IsNewArticle compares it with. The encoded parts stop at whole seconds, so the milliseconds are
// added as a share of a day: 500 ms adds 500 / 86400000.
qd::TDateTime nowAsDateTime()
{
    // The clock is read once; separate reads for date and time could fall on either side of
    // midnight and be nearly a day off.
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

} // namespace

void TMainForm::setUpTrees()
{
    articleModel_ = new VirtualTreeModel(this);
    articleModel_->setObjectName(QStringLiteral("vstArticlesModel"));
    keyWordModel_ = new VirtualTreeModel(this);
    keyWordModel_->setObjectName(QStringLiteral("vstKeyWordsModel"));
    searchResultModel_ = new VirtualTreeModel(this);
    searchResultModel_->setObjectName(QStringLiteral("vstSearchResultsModel"));
    // The second column holds the hit count that TreeData supplies; the other two trees keep the
    // default single column.
    searchResultModel_->setColumnCount(2);

    setUpTreeView(vstArticles, articleModel_, articleTree_.get());
    setUpTreeView(vstKeyWords, keyWordModel_, keyWordTree_.get());
    setUpTreeView(vstSearchResults, searchResultModel_, searchResultTree_.get());
    vstSearchResults->setRootIsDecorated(false);
    vstSearchResults->setIndentation(0);

    // The article and result trees select on any mouse button and offer the
    // favourites popup; the result and keyword trees show on a click.
    for (QTreeView* view : {vstArticles, vstSearchResults}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QTreeView::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { pmmFav->popup(view->viewport()->mapToGlobal(pos)); });
        // setModel gives a view a new selection model, so this connection has to follow
        // setUpTreeView. A later setModel would leave it on the old selection model, and the
        // favourites actions would stop following the focus.
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, view](const QModelIndex& current) { TreeFocusChanging(view, current); });
    }
    // The keyword tree gets no mouse press handling in eventFilter, so this signal is its only
    // mouse route to TreeClick.
    for (QTreeView* view : {vstSearchResults, vstKeyWords})
        connect(view, &QTreeView::clicked, this, [this, view] { TreeClick(view); });
}

void TMainForm::setUpTreeView(QTreeView* view, VirtualTreeModel* model, qd::TVirtualTree* tree)
{
    model->setTree(tree);
    // The hook captures the view because the answers depend on it: its font is the base for the
    // bold one, and its expansion state picks the folder icon. It is set before the view gets the
    // model, so the first queries are already answered in full.
    model->dataHook = [this, view](TVirtualNode* node, int column, int role) {
        return TreeData(view, node, column, role);
    };
    view->setModel(model);
    view->setHeaderHidden(true);
    view->header()->setStretchLastSection(false);
    // Lets the view measure one row and reuse that height for the others. It holds only while rows
    // are equally high, so TreeData must not return fonts or icons that make single rows taller.
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideRight);
    // Both filters are needed: key events arrive at the view itself, while mouse, tooltip and
    // resize events arrive at its viewport. eventFilter tells them apart by the watched object.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view, &QTreeView::expanded, this, [this, view](const QModelIndex& index) { TreeExpansionChanged(view, index); });
    connect(view, &QTreeView::collapsed, this, [this, view](const QModelIndex& index) { TreeExpansionChanged(view, index); });
}

// Null for a view other than the three trees. TreeImageIndex, TreeExpansionChanged and
// TreeFocusChanging use the result unchecked, so they may be called for these three only.
VirtualTreeModel* TMainForm::ModelOf(QTreeView* view) const
{
    if (view == vstArticles) return articleModel_;
    if (view == vstKeyWords) return keyWordModel_;
    if (view == vstSearchResults) return searchResultModel_;
    return nullptr;
}

TVirtualNode* TMainForm::FocusedNode(QTreeView* view) const
{
    VirtualTreeModel* model = ModelOf(view);
    return model ? model->nodeFromIndex(view->currentIndex()) : nullptr;
}

// TreeGetText, TreeGetImageIndex and TreePaintText in one answer per role.
QVariant TMainForm::TreeData(QTreeView* view, TVirtualNode* node, int column, int role) const
{
    const TNodeObj* obj = node->Data();
    if (!obj) return {};
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0) return toQt(obj->Caption);
        if (column == 1) return LastSearchOptions.OrderByHits ? QString::number(obj->Hits) : QString();
        break;
    case Qt::DecorationRole:
        if (column == 0) return ImageList1(TreeImageIndex(view, node));
        break;
    case ImageIndexRole:
        if (column == 0) return TreeImageIndex(view, node);
        break;
    case Qt::FontRole:
        // Not limited to column 0, so the hit count of a new article turns bold as well. Other
        // nodes get an invalid answer and the view keeps its own font.
        if (IsNewArticle(*obj)) {
            QFont bold = view->font();
            bold.setBold(true);
            return bold;
        }
        break;
    case Qt::TextAlignmentRole:
        if (column == 1) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        break;
    default:
        break;
    }
    return {};
}

// The node must have a payload; TreeData checks that before it calls.
int TMainForm::TreeImageIndex(QTreeView* view, TVirtualNode* node) const
{
    const TNodeObj& obj = *node->Data();
    switch (obj.Kind) {
    case qd::nkMainCategory:
        return ImageIndex::MainCategory;
    case qd::nkSubCategory:
        // Expansion is known to the view, not to the node, so this icon goes stale unless
        // TreeExpansionChanged reports the node as changed.
        return view->isExpanded(ModelOf(view)->indexFromNode(node)) ? ImageIndex::SubCategoryOpen
                                                                    : ImageIndex::SubCategory;
    default:
        return obj.Loaded ? ImageIndex::Article : ImageIndex::ArticleNotLoaded;
    }
}

bool TMainForm::IsNewArticle(const TNodeObj& obj) const
{
    // An article is new for seven days from its date: one dated 100.5 is bold up to, but not at,
    // 107.5, and a date in the future counts as new too. The test runs whenever the font is asked
    // for, so no timer is involved and the bold goes at a later repaint.
    return qd::Optionen().HighlightNewArticles() && obj.Kind == qd::nkArticle && nowAsDateTime() < obj.Date + 7;
}

void TMainForm::TreeExpansionChanged(QTreeView* view, const QModelIndex& index)
{
    VirtualTreeModel* model = ModelOf(view);
    model->nodeChanged(model->nodeFromIndex(index));
}

void TMainForm::TreeFocusChanging(QTreeView* view, const QModelIndex& newIndex)
{
    TVirtualNode* node = ModelOf(view)->nodeFromIndex(newIndex);
    // Without a node or payload the actions keep the state and texts of the previous node.
    if (!node || !node->Data()) return;
    const TNodeObj& obj = *node->Data();
    const bool article = obj.Kind == qd::nkArticle;
    const QString hint = QStringLiteral("'") + toQt(obj.Caption) + QStringLiteral("' in die Favoriten aufnehmen");
    acAddToFavorites->setEnabled(article);
    acAddToFavorites->setToolTip(hint);
    acAddToFavorites->setStatusTip(hint);
    QString caption = hint;
    // Menu texts take a single & as the mark of a shortcut key, so "A&B" has to be passed as
    // "A&&B". The replacement works in place, hence on a copy.
    miAddtoFavorites->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
    acSendFeedback->setEnabled(article);
}

// Acts on release because the view has moved its current row on the press, so TreeClick finds the
// new node. Releases made by auto-repeat are skipped: holding the key through twenty rows shows
// just the last one. The result is false in each case, which lets the view handle the key as well.
bool TMainForm::TreeKeyUp(QTreeView* view, QKeyEvent* event)
{
    if (event->isAutoRepeat()) return false;
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) TreeClick(view);
    return false;
}

void TMainForm::TreeMouseDown(QTreeView* view, QMouseEvent* event)
{
    const QModelIndex index = view->indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    // Sets the row before the view sees the press, so a right click also moves the focus, and
    // TreeFocusChanging has updated the favourites actions by the time TreeClick runs. A click on
    // the hit count is mapped to column 0, the column that carries the caption.
    view->selectionModel()->setCurrentIndex(index.siblingAtColumn(0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    TreeClick(view);
}

// Only tooltip events of the three trees are consumed here. Resizes and mouse presses are acted on
// and then passed to the base class, so the views still do their own work.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Column widths follow the client width of every tree and list, also
    // when only a pane or a tab changes size.
    if (event->type() == QEvent::Resize) {
        for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{
                 vstArticles, vstSearchResults, vstKeyWords, lvVerweise, lvAutoren, lvVerlauf})
            if (watched == view->viewport()) FormResize();
    }
    for (QTreeView* view : {vstArticles, vstSearchResults, vstKeyWords}) {
        if (watched == view && event->type() == QEvent::KeyRelease)
            return TreeKeyUp(view, static_cast<QKeyEvent*>(event));
        if (watched != view->viewport()) continue;
        if (event->type() == QEvent::MouseButtonPress && view != vstKeyWords) {
            TreeMouseDown(view, static_cast<QMouseEvent*>(event));
        } else if (event->type() == QEvent::ToolTip) {
            // A node text that does not fit is shown whole as a tooltip.
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = view->indexAt(help->pos());
            const QString text = index.data(Qt::DisplayRole).toString();
            // Measured with the font the row is drawn in, since bold text is wider and may be cut
            // off where the plain text would fit.
            const QFont font = index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>()
                                                                    : view->font();
            const QRect rect = view->visualRect(index);
            // The text needs its own width plus 24 pixels: one of 100 pixels gets a tooltip in a
            // cell 123 wide, but not in one 124 wide.
            const int needed = QFontMetrics(font).horizontalAdvance(text) + 16 + 8;
            if (index.isValid() && needed > rect.width())
                QToolTip::showText(help->globalPos(), text, view->viewport(), rect);
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::acExpandExecute()
{
    vstArticles->expandAll();
}

void TMainForm::acCollapseExecute()
{
    vstArticles->collapseAll();
}

// For changes that touch many rows at once, such as the highlight option or the order by hits. No
// model is reset, so expansion, selection and scroll position stay.
void TMainForm::RepaintTrees()
{
    articleModel_->allNodesChanged();
    keyWordModel_->allNodesChanged();
    searchResultModel_->allNodesChanged();
}

void TMainForm::ClearTrees()
{
    // Result nodes borrow the article tree's payloads: they go first.
    searchResultTree_->Clear();
}
