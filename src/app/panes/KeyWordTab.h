#pragma once
// The tab "Schlüsselwörter" (tsKeyWords): the keywords of the open database
// with the articles below each in vstKeyWords, and the field
// edSearchKeyWord that jumps to the first keyword containing its text.
#include <QWidget>

#include "core/db/tree/VirtualTree.h"

class NodeTreeView;
class QLineEdit;

class KeyWordTab : public QWidget {
    Q_OBJECT
public:
    KeyWordTab(qd::TVirtualTree& keyWordTree, QWidget* parent);

    // The tree's view, for the main window's wiring of clicks.
    NodeTreeView* Tree() const { return vstKeyWords; }

private slots:
    void edSearchKeyWordChange();

private:
    qd::TVirtualTree& keyWordTree_;
    QWidget* Panel2;
    QLineEdit* edSearchKeyWord;
    NodeTreeView* vstKeyWords;
};
