// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shows a qd::TVirtualTree in a QTreeView. The model holds no items of its
// own: an index carries the node pointer, rows are the nodes' positions, so
// 100,000 articles cost nothing until the view asks for the visible ones.
// The tree must outlive the model, or be detached with setTree(nullptr).
// A tree reports its changes to one model at a time: the last one attached.
// A file may hold categories nested far deeper than a view can lay out (it
// recurses once per expanded level): nodes below kMaxShownLevels levels are
// not shown, their parent shows no children.
#include <QAbstractItemModel>
#include <QStringList>
#include <functional>

#include "core/db/tree/VirtualTree.h"

class VirtualTreeModel : public QAbstractItemModel, public qd::TreeObserver {
    Q_OBJECT
public:
    // Texts, icons, fonts...: answers for (node, column, role); an invalid
    // QVariant falls back to the default (column 0 display: the caption).
    using DataHook = std::function<QVariant(qd::TVirtualNode* node, int column, int role)>;
    // The image index (ImageList1) of a node, as the trees number their images.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    // True for a node whose text is shown word-wrapped and whole.
    static constexpr int WrapRole = Qt::UserRole + 2;

    static constexpr int kMaxShownLevels = 1000;

    explicit VirtualTreeModel(QObject* parent = nullptr);
    ~VirtualTreeModel() override;

    void setTree(qd::TVirtualTree* tree);
    qd::TVirtualTree* tree() const { return tree_; }

    qd::TVirtualNode* nodeFromIndex(const QModelIndex& index) const;
    QModelIndex indexFromNode(qd::TVirtualNode* node, int column = 0) const;

    void setColumnCount(int count);
    void setHeaderTexts(const QStringList& texts);

    // Tells the views that a node's payload changed (e.g. its Loaded flag).
    void nodeChanged(qd::TVirtualNode* node);
    // Same for every visible row, e.g. after a batch that touched many nodes.
    void allNodesChanged();

    DataHook dataHook;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // qd::TreeObserver
    void beginReset() override;
    void endReset() override;
    void beginInsert(qd::TVirtualNode* parent, int row) override;
    void endInsert() override;
    void beginRemove(qd::TVirtualNode* parent, int row) override;
    void endRemove() override;

private:
    void detach();
    static bool shown(qd::TVirtualNode* node);
    // Whether the children of node (nullptr: the top level) are shown.
    static bool childrenShown(qd::TVirtualNode* node);

    qd::TVirtualTree* tree_ = nullptr;
    int columns_ = 1;
    QStringList headers_;
    bool changeShown_ = true; // the insertion or removal under way is one the views see
};
