// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree view the article tree, the keyword tree and the search results
// share. It shows a qd::TVirtualTree through a model of its own with the
// design's texts, images and bold new articles, shows a text that does not
// fit whole as a tooltip, keeps its columns fitted to its width, and reports
// the clicks and arrow keys that select a node.
#include <QTreeView>
#include <functional>
#include <string>

#include "core/db/tree/VirtualTree.h"

class SnippetDelegate;
class VirtualTreeModel;

class NodeTreeView : public QTreeView {
    Q_OBJECT
public:
    struct Behaviour {
        // Any mouse button makes the node under it the focused one and
        // counts as a click (the article tree and the results).
        bool selectOnPress = true;
        // Releasing the button on a node counts as a click (the results and
        // the keywords).
        bool clickOnRelease = false;
        // A second column with the hits of each node (the results).
        bool hitColumn = false;
        // A right click asks for the popup menu (customContextMenuRequested).
        bool popupMenu = false;
    };

    // Shows tree, which must outlive the view or be detached first.
    NodeTreeView(qd::TVirtualTree& tree, const char* name, Behaviour behaviour, QWidget* parent);

    qd::TVirtualNode* FocusedNode() const;
    QModelIndex IndexOf(qd::TVirtualNode* node) const;
    // Selects the node, its ancestors expanded and the node in view, without
    // focusing it.
    void SelectNode(qd::TVirtualNode* node);

    // Whether the hit column shows the hits (the last search ordered by hits).
    void SetHitsShown(bool shown);
    // The hits in context of a node (null: none), and whether rows show
    // them on a second line; a row with one shows it as its tooltip.
    using SnippetSource = std::function<const std::string*(const qd::TVirtualNode* node)>;
    void SetSnippetSource(SnippetSource source) { snippetSource_ = std::move(source); }
    void SetSnippetsShown(bool shown);
    // Column widths from the width of the view.
    void FitColumns();
    // Draws every visible node anew, e.g. after a batch changed many.
    void RepaintNodes();
    // Lets go of the tree before it is destroyed.
    void DetachTree();
    // Shows another tree; nested trees get the lines and indentation a
    // list of top-level nodes goes without.
    void ShowTree(qd::TVirtualTree& tree, bool nested);

signals:
    // A click or an arrow key made a node the focused one.
    void nodeClicked();
    // Another node becomes the focused one.
    void focusChanging(qd::TVirtualNode* node);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Wide enough for a count of six digits.
    int HitColumnWidth() const;
    QVariant TreeData(qd::TVirtualNode* node, int column, int role) const;
    int TreeImageIndex(qd::TVirtualNode* node) const;
    void TreeExpansionChanged(const QModelIndex& index);
    void TreeMouseDown(const QMouseEvent& event);
    bool ShowToolTip(const QHelpEvent& help);

    VirtualTreeModel* model_;
    SnippetDelegate* snippetDelegate_;
    SnippetSource snippetSource_;
    Behaviour behaviour_;
    bool hitsShown_ = false;
    int nestedIndentation_ = 0; // the style's indentation, for nested trees
};
