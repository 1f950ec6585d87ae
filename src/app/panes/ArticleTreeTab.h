#pragma once
// The tab "Artikelübersicht" (tsTree): the categories and articles of the
// open database in the article tree vstArticles.
#include <QWidget>

#include "core/db/tree/VirtualTree.h"

class NodeTreeView;

class ArticleTreeTab : public QWidget {
    Q_OBJECT
public:
    ArticleTreeTab(qd::TVirtualTree& articleTree, QWidget* parent);

    // The tree's view, for the main window's wiring of clicks and popups.
    NodeTreeView* Tree() const { return vstArticles; }
    // The node of the article in the tree; nullptr when it is not listed.
    qd::TVirtualNode* FindArticle(int32_t id) const;
    // Selects the node and brings it into view, its categories expanded;
    // the focused node stays where it was.
    void SelectArticle(qd::TVirtualNode* node);

private:
    qd::TVirtualTree& articleTree_;
    NodeTreeView* vstArticles;
};
