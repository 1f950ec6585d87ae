// SPDX-License-Identifier: GPL-3.0-or-later
#include "panes/ArticleTreeTab.h"

#include <QVBoxLayout>

#include "common/Named.h"
#include "panes/NodeTreeView.h"

ArticleTreeTab::ArticleTreeTab(qd::TVirtualTree& articleTree, QWidget* parent)
    : QWidget(parent), articleTree_(articleTree)
{
    setObjectName(QStringLiteral("tsTree"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    NodeTreeView::Behaviour behaviour;
    behaviour.selectOnPress = true;
    behaviour.popupMenu = true;
    vstArticles = new NodeTreeView(articleTree_, "vstArticles", behaviour, this);
    layout->addWidget(vstArticles);
}

qd::TVirtualNode* ArticleTreeTab::FindArticle(int32_t id) const
{
    for (qd::TVirtualNode* node = articleTree_.GetFirst(); node; node = articleTree_.GetNext(node))
        if (node->Data() && node->Data()->Kind == qd::nkArticle && node->Data()->ID == id) return node;
    return nullptr;
}

void ArticleTreeTab::SelectArticle(qd::TVirtualNode* node)
{
    // Selected, not focused: the article is already shown, and the focused
    // node of the article tree stays where it was.
    vstArticles->SelectNode(node);
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_ArticleTreeTab.cpp"
