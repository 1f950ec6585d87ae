// SPDX-License-Identifier: GPL-3.0-or-later
#include "panes/KeyWordTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/Named.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/text/Cp1252.h"
#include "panes/NodeTreeView.h"

// The view keeps working on the keyWordTree passed in, which is held by reference and so has to
// outlive this tab.
KeyWordTab::KeyWordTab(qd::TVirtualTree& keyWordTree, QWidget* parent) : QWidget(parent), keyWordTree_(keyWordTree)
{
    setObjectName(QStringLiteral("tsKeyWords"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel2 = named(new QWidget(this), "Panel2");
    Panel2->setFixedHeight(33);
    auto* panelLayout = new QHBoxLayout(Panel2);
    panelLayout->setContentsMargins(6, 4, 6, 4);
    auto* label = named(new QLabel(QStringLiteral("Suchbegriff:"), Panel2), "Label2");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    edSearchKeyWord = named(new QLineEdit(Panel2), "edSearchKeyWord");
    panelLayout->addWidget(label);
    panelLayout->addWidget(edSearchKeyWord, 1);
    layout->addWidget(Panel2);
    NodeTreeView::Behaviour behaviour;
    // A press reports nothing by itself here; nodeClicked comes from the release on a node, or
    // from letting go of an arrow key.
    behaviour.selectOnPress = false;
    behaviour.clickOnRelease = true;
    vstKeyWords = new NodeTreeView(keyWordTree_, "vstKeyWords", behaviour, this);
    layout->addWidget(vstKeyWords, 1);
    connect(edSearchKeyWord, &QLineEdit::textChanged, this, guarded(this, &KeyWordTab::edSearchKeyWordChange));
}

void KeyWordTab::edSearchKeyWordChange()
{
    const std::string wanted = qd::ansiLowerCase(fromQt(edSearchKeyWord->text()));
    // An empty text is found in every caption, so without this return clearing the field would
    // jump to the first keyword.
    if (wanted.empty()) return;
    // Only top-level nodes, the keywords, are compared, not the articles below them. The first hit
    // in tree order wins, wherever the text stands in the caption: "aus" stops at "Haus" if that
    // comes before "Ausbau".
    for (int i = 0; i < keyWordTree_.RootCount(); ++i) {
        qd::TVirtualNode* node = keyWordTree_.Root(i);
        if (!node->Data() || qd::ansiLowerCase(node->Data()->Caption).find(wanted) == std::string::npos) continue;
        const QModelIndex index = vstKeyWords->IndexOf(node);
        // This selects the row but leaves the current index alone, so typing emits neither
        // focusChanging nor nodeClicked.
        vstKeyWords->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        vstKeyWords->expand(index);
        vstKeyWords->scrollTo(index, QAbstractItemView::PositionAtCenter);
        return;
    }
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_KeyWordTab.cpp"
