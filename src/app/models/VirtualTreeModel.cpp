// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/VirtualTreeModel.h"

#include "common/QtText.h"

using qd::TVirtualNode;

VirtualTreeModel::VirtualTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Without this the tree would go on reporting to a destroyed model. detach reads the tree, so the
// tree must still exist here or have been replaced through setTree.
VirtualTreeModel::~VirtualTreeModel() { detach(); }

void VirtualTreeModel::detach()
{
    // A tree reports to one observer; leave another model's subscription alone.
    if (tree_ && tree_->Observer() == this) tree_->SetObserver(nullptr);
}

// Accepts null, which leaves the model empty. detach has to come before the new pointer is stored,
// as it takes the old tree from tree_. The reset makes the views drop indexes that point to nodes
// of the old tree.
void VirtualTreeModel::setTree(qd::TVirtualTree* tree)
{
    beginResetModel();
    detach();
    tree_ = tree;
    if (tree_) tree_->SetObserver(this);
    endResetModel();
}

TVirtualNode* VirtualTreeModel::nodeFromIndex(const QModelIndex& index) const
{
    // The internal pointer of another model's index would not be a node of this tree.
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<TVirtualNode*>(index.internalPointer());
}

QModelIndex VirtualTreeModel::indexFromNode(TVirtualNode* node, int column) const
{
    // An invalid index is also how Qt names the invisible root, so a null node stands for the top
    // level, which beginInsert and beginRemove rely on.
    if (!node || !tree_ || column < 0 || column >= columns_ || !shown(node)) return {};
    return createIndex(node->Index(), column, node);
}

void VirtualTreeModel::setColumnCount(int count)
{
    if (count < 1 || count == columns_) return;
    beginResetModel();
    columns_ = count;
    endResetModel();
}

void VirtualTreeModel::setHeaderTexts(const QStringList& texts)
{
    headers_ = texts;
    // Announces the columns the model has, however many texts came; headerData answers nothing for
    // a column without a text.
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void VirtualTreeModel::nodeChanged(TVirtualNode* node)
{
    if (!node) return;
    emit dataChanged(indexFromNode(node, 0), indexFromNode(node, columns_ - 1));
}

void VirtualTreeModel::allNodesChanged()
{
    // A range over the top level makes the views repaint all they show,
    // children included, without touching 100,000 indexes.
    if (!tree_ || tree_->RootCount() == 0) return;
    emit dataChanged(index(0, 0), index(tree_->RootCount() - 1, columns_ - 1));
}

QModelIndex VirtualTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!tree_ || row < 0 || column < 0 || column >= columns_) return {};
    // Children hang below column 0 only, the usual Qt convention; rowCount keeps to it as well.
    if (parent.isValid() && parent.column() != 0) return {};
    TVirtualNode* parentNode = nodeFromIndex(parent);
    const int count = parentNode ? parentNode->ChildCount() : tree_->RootCount();
    if (row >= count) return {};
    TVirtualNode* node = parentNode ? parentNode->Child(row) : tree_->Root(row);
    return createIndex(row, column, node);
}

QModelIndex VirtualTreeModel::parent(const QModelIndex& child) const
{
    TVirtualNode* node = nodeFromIndex(child);
    if (!node || !node->Parent()) return {};
    // The row is the parent's place among its own siblings, and the column is 0, so it equals the
    // index that index() gives for that node.
    return createIndex(node->Parent()->Index(), 0, node->Parent());
}

int VirtualTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!tree_) return 0;
    if (!parent.isValid()) return tree_->RootCount();
    if (parent.column() != 0) return 0;
    TVirtualNode* node = nodeFromIndex(parent);
    // Nodes at the deepest shown level report no rows even if they have children, so views offer
    // nothing to expand there.
    return childrenShown(node) ? node->ChildCount() : 0;
}

int VirtualTreeModel::columnCount(const QModelIndex&) const { return columns_; }

bool VirtualTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant VirtualTreeModel::data(const QModelIndex& index, int role) const
{
    TVirtualNode* node = nodeFromIndex(index);
    if (!node) return {};
    // The hook goes first and may answer for any role and column; an invalid QVariant means no
    // answer and leads on to the caption.
    if (dataHook) {
        QVariant answer = dataHook(node, index.column(), role);
        if (answer.isValid()) return answer;
    }
    if (role == Qt::DisplayRole && index.column() == 0 && node->Data()) return toQt(node->Data()->Caption);
    return {};
}

QVariant VirtualTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= headers_.size()) return {};
    return headers_[section];
}

Qt::ItemFlags VirtualTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void VirtualTreeModel::beginReset() { beginResetModel(); }

void VirtualTreeModel::endReset() { endResetModel(); }

bool VirtualTreeModel::shown(TVirtualNode* node) { return node->Level() < kMaxShownLevels; }

// Null stands for the root, whose children are shown. With a limit of 3, a node at level 1 shows
// its children at level 2, but a node at level 2 does not.
bool VirtualTreeModel::childrenShown(TVirtualNode* node) { return !node || node->Level() + 1 < kMaxShownLevels; }

void VirtualTreeModel::beginInsert(TVirtualNode* parent, int row)
{
    // Kept for endInsert, which is not told the parent. Qt needs beginInsertRows and endInsertRows
    // in pairs, and neither may be called for rows the views do not know about.
    changeShown_ = childrenShown(parent);
    if (changeShown_) beginInsertRows(indexFromNode(parent), row, row);
}

void VirtualTreeModel::endInsert()
{
    if (changeShown_) endInsertRows();
}

void VirtualTreeModel::beginRemove(TVirtualNode* parent, int row)
{
    // Uses the same flag as beginInsert, so one change has to end before the next begins.
    changeShown_ = childrenShown(parent);
    if (changeShown_) beginRemoveRows(indexFromNode(parent), row, row);
}

void VirtualTreeModel::endRemove()
{
    if (changeShown_) endRemoveRows();
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_VirtualTreeModel.cpp"
