// SPDX-License-Identifier: GPL-3.0-or-later
// The model adapter over the core's tree container.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include "common/QtText.h"
#include "core/text/Cp1252.h"
#include "models/VirtualTreeModel.h"
#include "support/AppTestSupport.h"

using qd::TNodeObj;
using qd::TVirtualNode;
using qd::TVirtualTree;

namespace {

// The caption is built from the id, so a test can work out the expected text from the number
// alone: article(12) reads back as "Artikel 12".
TNodeObj article(int id) { return TNodeObj(id, "Artikel " + std::to_string(id), "", 0); }

// Uses the constructor without an id and sets the kind instead. The name is stored as given, so
// text outside ASCII has to be converted by the caller first.
TNodeObj category(const std::string& name) { return TNodeObj(name, "", qd::nkMainCategory); }

// 100 categories of 1000 articles each.
void fillLarge(TVirtualTree& tree)
{
    // Holds the notifications back until the function returns, so a model observing the tree gets
    // one reset instead of 100,100 separate inserts.
    qd::TreeUpdateGuard guard(tree);
    // The id runs on across categories: category c holds the ids c * 1000 + 1 to c * 1000 + 1000,
    // so the last article of category 99 is number 100000.
    int id = 1;
    for (int c = 0; c < 100; ++c) {
        TVirtualNode* cat = tree.AddChild(nullptr, category("Kategorie " + std::to_string(c)));
        for (int a = 0; a < 1000; ++a) tree.AddChild(cat, article(id++));
    }
}

} // namespace

// QtTest runs each private slot as a test of its own, and each builds its own tree and models, so
// nothing carries over. The tree is declared before the models that observe it, so it is destroyed
// after them.
class VirtualTreeModelTest : public QObject {
    Q_OBJECT

private slots:
    void mapsNodesAndIndexesBothWays()
    {
        TVirtualTree tree;
        // The ü and ß go in through qd::ansi and have to come back from data() as the same Unicode
        // text.
        TVirtualNode* net = tree.AddChild(nullptr, category(qd::ansi("Netzwerk und Grüße")));
        TVirtualNode* sub = tree.AddChild(net, TNodeObj("Protokolle", "", qd::nkSubCategory));
        TVirtualNode* tcp = tree.AddChild(sub, article(9));
        tree.AddChild(nullptr, category("Grundlagen"));

        VirtualTreeModel model;
        // Attached before setTree, so the tester also follows the switch from an empty model to a
        // filled one. A broken model rule is reported as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTree(&tree);

        QCOMPARE(model.rowCount(), 2);
        const QModelIndex netIndex = model.index(0, 0);
        QCOMPARE(model.nodeFromIndex(netIndex), net);
        QCOMPARE(model.data(netIndex).toString(), QStringLiteral("Netzwerk und Grüße"));
        const QModelIndex tcpIndex = model.indexFromNode(tcp);
        QCOMPARE(model.nodeFromIndex(tcpIndex), tcp);
        // Index equality covers row, column, internal pointer and model, so parent() and
        // indexFromNode() must build identical indexes for the same node.
        QCOMPARE(model.parent(tcpIndex), model.indexFromNode(sub));
        QCOMPARE(model.parent(model.indexFromNode(sub)), netIndex);
        QVERIFY(!model.parent(netIndex).isValid());
        QVERIFY(model.hasChildren(netIndex));
        QVERIFY(!model.hasChildren(tcpIndex));
        // The invalid index stands for the invisible root, which has no node of its own.
        QCOMPARE(model.nodeFromIndex(QModelIndex()), nullptr);
        QVERIFY(!model.index(5, 0).isValid());
    }

    void columnsHeadersAndTheDataHook()
    {
        TVirtualTree tree;
        TVirtualNode* node = tree.AddChild(nullptr, article(12));
        node->Data()->SetHits(3);
        VirtualTreeModel model;
        model.setColumnCount(2);
        model.setHeaderTexts({QStringLiteral("Titel"), QStringLiteral("Treffer")});
        // An empty QVariant means the hook has no answer and the model's default applies. That is
        // why column 0 still shows the caption although a hook is set.
        model.dataHook = [](TVirtualNode* n, int column, int role) -> QVariant {
            if (column == 1 && role == Qt::DisplayRole) return QString::number(n->Data()->Hits);
            if (role == Qt::FontRole) return QFont(QStringLiteral("Sans"), 9, QFont::Bold);
            return {};
        };
        model.setTree(&tree);

        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Treffer"));
        // The hook answers what it knows; the caption stays the default of column 0.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Artikel 12"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("3"));
        QVERIFY(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().bold());
        QCOMPARE(model.indexFromNode(node, 1).column(), 1);
        QCOMPARE(model.nodeFromIndex(model.index(0, 1)), node);
        QVERIFY(!model.index(0, 1, model.index(0, 1)).isValid()); // only column 0 has children
    }

    void reflectsInsertsRemovalsAndResets()
    {
        TVirtualTree tree;
        TVirtualNode* cat = tree.AddChild(nullptr, category("A"));
        VirtualTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTree(&tree);
        // The spies start after setTree, so the attaching itself is not counted and all three
        // counts begin at zero.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        TVirtualNode* first = tree.AddChild(cat, article(1));
        TVirtualNode* second = tree.AddChild(cat, article(2));
        QCOMPARE(inserted.count(), 2);
        // The arguments of rowsInserted are parent, first row and last row. The second article
        // therefore reports the category as parent and row 1 as its first row.
        QCOMPARE(inserted.at(1).at(0).value<QModelIndex>(), model.indexFromNode(cat));
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(model.rowCount(model.indexFromNode(cat)), 2);
        QCOMPARE(model.nodeFromIndex(model.index(1, 0, model.indexFromNode(cat))), second);

        tree.DeleteNode(first);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(model.rowCount(model.indexFromNode(cat)), 1);
        // The remaining article moves up from row 1 to row 0, so a row must follow the node's
        // current position among its siblings.
        QCOMPARE(model.indexFromNode(second).row(), 0);

        // A bracket of many changes arrives as one reset.
        {
            // The reset is sent when the guard goes out of scope, so the counts can only be
            // checked after the closing brace.
            qd::TreeUpdateGuard guard(tree);
            for (int i = 0; i < 50; ++i) tree.AddChild(nullptr, category("B" + std::to_string(i)));
        }
        QCOMPARE(reset.count(), 1);
        QCOMPARE(inserted.count(), 2);
        // The 50 new categories join "A" at the top level, which makes 51.
        QCOMPARE(model.rowCount(), 51);

        // Captions compare as text, in descending order: "B9" comes before "B49" because '9' is
        // greater than '4', and "A" ends up last.
        tree.SortChildren(nullptr, [](const TNodeObj& a, const TNodeObj& b) { return a.Caption > b.Caption; });
        QCOMPARE(reset.count(), 2);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("B9"));

        tree.Clear();
        QCOMPARE(reset.count(), 3);
        QCOMPARE(model.rowCount(), 0);
    }

    void aLargeTreeIsShownLazily()
    {
        TVirtualTree tree;
        fillLarge(tree);
        QCOMPARE(tree.TotalCount(), size_t(100100));

        VirtualTreeModel model;
        int asked = 0;
        // The hook is called per role, not per node, so one visible cell can raise the count
        // several times. Its empty answer leaves the default captions in place.
        model.dataHook = [&asked](TVirtualNode*, int, int) -> QVariant {
            ++asked;
            return {};
        };
        QTreeView view;
        // Lets the view measure one row and use that height for the rest. Without it, the layout
        // would ask for size data row by row and the count below would grow with the tree.
        view.setUniformRowHeights(true);
        view.header()->hide();
        view.setModel(&model);
        view.resize(300, 400);
        view.show();
        model.setTree(&tree);
        // With every category open, all 100,100 rows belong to the layout, so a low count cannot
        // come from collapsed branches.
        view.expandAll();
        QCoreApplication::processEvents();
        view.grab(); // paint once

        // Only what fits in the window was asked for, not 100,100 nodes.
        QVERIFY(asked > 0);
        QVERIFY2(asked < 5000, qPrintable(QString::number(asked)));

        // The last article is reachable without walking the tree.
        TVirtualNode* last = tree.Root(99)->Child(999);
        const QModelIndex lastIndex = model.indexFromNode(last);
        QCOMPARE(model.data(lastIndex).toString(), QStringLiteral("Artikel 100000"));
        view.scrollTo(lastIndex);
        view.setCurrentIndex(lastIndex);
        QCOMPARE(model.nodeFromIndex(view.currentIndex()), last);

        // Refilling the observed tree replaces what the view shows.
        asked = 0;
        // The model resets here, so lastIndex and the node behind it must not be used from this
        // point on.
        tree.Clear();
        fillLarge(tree);
        view.grab();
        QCOMPARE(model.rowCount(), 100);
        QVERIFY2(asked < 5000, qPrintable(QString::number(asked)));
    }

    void aChainOfAHundredThousandLevelsIsMappedAndShown()
    {
        constexpr int kLevels = 100'000;
        TVirtualTree tree;
        TVirtualNode* deepest = nullptr;
        {
            // Each node becomes the parent of the next, starting from null for the top level, so
            // the number in a caption equals the node's level.
            qd::TreeUpdateGuard guard(tree);
            for (int i = 0; i < kLevels; ++i)
                deepest = tree.AddChild(deepest, TNodeObj("Ebene " + std::to_string(i), "", qd::nkSubCategory));
        }
        VirtualTreeModel model;
        QTreeView view;
        view.setModel(&model);
        view.resize(300, 400);
        view.show();
        model.setTree(&tree);
        // Shown down to the deepest level a view can lay out; the parents of
        // the last one shown lead to the top.
        TVirtualNode* lastShown = deepest;
        while (lastShown->Level() >= VirtualTreeModel::kMaxShownLevels) lastShown = lastShown->Parent();
        // The deepest node sits at level 99,999, beyond the limit, and gets an invalid index
        // although it exists in the tree.
        QVERIFY(!model.indexFromNode(deepest).isValid());
        const QModelIndex bottom = model.indexFromNode(lastShown);
        QCOMPARE(model.nodeFromIndex(bottom), lastShown);
        QCOMPARE(model.data(bottom).toString(), QStringLiteral("Ebene 999"));
        // The node does have a child in the tree. The model reports none, which keeps a view from
        // descending past the limit.
        QCOMPARE(model.rowCount(bottom), 0);
        QVERIFY(!model.hasChildren(bottom));
        int depth = 0;
        for (QModelIndex i = bottom; i.isValid(); i = model.parent(i)) ++depth;
        // Levels count from 0, so "Ebene 999" is the 1000th node on its path and the walk up takes
        // 1000 steps.
        QCOMPARE(depth, VirtualTreeModel::kMaxShownLevels);
        view.scrollTo(bottom);
        view.setCurrentIndex(bottom);
        view.grab();
        QCOMPARE(model.nodeFromIndex(view.currentIndex()), lastShown);
        // Growing below the last level shown tells the views nothing.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        tree.AddChild(lastShown, article(1));
        QCOMPARE(inserted.count(), 0);
        tree.Clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void nodeChangesRepaint()
    {
        TVirtualTree tree;
        TVirtualNode* node = tree.AddChild(nullptr, article(1));
        VirtualTreeModel model;
        model.setTree(&tree);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.nodeChanged(node);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), model.indexFromNode(node));
        // One signal covers the whole tree, so the count rises by one however many nodes there
        // are.
        model.allNodesChanged();
        QCOMPARE(changed.count(), 2);
    }

    void detachesFromTheTree()
    {
        TVirtualTree tree;
        // Held by pointer so that it can be destroyed in the middle of the test, while the second
        // model is still attached.
        auto first = std::make_unique<VirtualTreeModel>();
        first->setTree(&tree);
        VirtualTreeModel second;
        second.setTree(&tree); // the tree reports to the last model attached
        QSignalSpy inserted(&second, &QAbstractItemModel::rowsInserted);
        first.reset(); // must not take the tree away from the second one
        tree.AddChild(nullptr, category("neu"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(second.rowCount(), 1);

        // Detaching empties the model but leaves the tree and its nodes alone: the next insert
        // still works and brings the root count to 2.
        second.setTree(nullptr);
        QCOMPARE(second.rowCount(), 0);
        // Nobody listens any more.
        tree.AddChild(nullptr, category("nach dem Modell"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(tree.RootCount(), 2);
    }
};

QUILLDEX_TEST_MAIN(VirtualTreeModelTest)
#include "VirtualTreeModelTest.moc"
