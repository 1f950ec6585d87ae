// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main-window tests share: a program directory of their own with
// databases built from manifests, the scripted prompt, the window, and ways
// to reach its trees and handlers as a user would.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QtTest>
#include <functional>
#include <memory>

#include "common/ImageList.h"
#include "common/QtText.h"
#include "core/db/install/Paths.h"
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"
#include "mainwindow/MainForm.h"
#include "models/VirtualTreeModel.h"
#include "support/AppTestSupport.h"
#include "support/ScriptedPrompt.h"

#include "panes/SearchTab.h"

namespace mainformtest {

using apptest::child;

// The model behind one of the window's trees.
inline VirtualTreeModel* modelOf(QTreeView* view) { return qobject_cast<VirtualTreeModel*>(view->model()); }

// Waits until the search tab's search has ended and its results are listed.
inline bool waitForSearch(TMainForm& form, int timeoutMs = 30000)
{
    const SearchTab* tab = child<SearchTab>(&form, "tsSearch");
    return tab && apptest::waitUntil([tab] { return !tab->Searching(); }, timeoutMs);
}

// The text of one of the status bar's three panels.
inline QString statusText(TMainForm& form, int panel)
{
    const QByteArray name = "sbarMainPanel" + QByteArray::number(panel);
    const QLabel* label = child<QLabel>(&form, name.constData());
    return label ? label->text() : QString();
}

class Fixture {
public:
    Fixture()
    {
        dir = std::make_unique<qdtest::TempDir>();
        qd::SetProgramDir(dir->path());
        qd::Optionen().SetFormats(qd::LocaleFormats("dd.MM.yyyy", ','));
        QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    }
    ~Fixture() { form.reset(); }

    void install(const std::string& name, const std::string& json) { qdtest::installDatabase(dir->path(), name, json); }
    void writeSettings(const std::string& ini) { qdtest::writeFile(dir->path() + "Optionen.ini", ini); }

    // Installs the database name from json and opens the window on it.
    TMainForm& startOn(const std::string& name, const std::string& json)
    {
        install(name, json);
        writeSettings("[Datenbanken]\r\nStartDB=" + name + "\r\n");
        return start();
    }

    // Creates and shows the window; waits for the first page when one is due.
    TMainForm& start(bool waitForPage = true)
    {
        form = std::make_unique<TMainForm>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qWarning("window not exposed");
        if (waitForPage && !apptest::waitForPage(browser())) qWarning("no first page");
        return *form;
    }

    // Runs f from the event loop, as an event handler runs: an exception
    // ends in the application's error box.
    void dispatch(const std::function<void()>& f)
    {
        bool done = false;
        QMetaObject::invokeMethod(
            qApp,
            [&done, f] {
                struct Done {
                    bool& flag;
                    ~Done() { flag = true; }
                } mark{done};
                f();
            },
            Qt::QueuedConnection);
        apptest::waitUntil([&] { return done; }, 30000);
    }

    // Triggers an action from the event loop.
    void trigger(QAction* action)
    {
        dispatch([action] { action->trigger(); });
    }

    TBrowserView* browser() { return child<TBrowserView>(form.get(), "wbArticle"); }
    QString pageText() { return apptest::text(browser()); }
    bool waitForPage() { return apptest::waitForPage(browser()); }

    // The index of the node of the article id (or of the first node whose
    // caption is caption) in the view's tree, its ancestors expanded.
    QModelIndex indexOf(QTreeView* view, const std::function<bool(const qd::TNodeObj&)>& match)
    {
        VirtualTreeModel* model = modelOf(view);
        qd::TVirtualNode* found = nullptr;
        model->tree()->ForEach([&](qd::TVirtualNode* node) {
            if (!found && node->Data() && match(*node->Data())) found = node;
        });
        if (!found) return {};
        for (qd::TVirtualNode* p = found->Parent(); p; p = p->Parent()) view->expand(model->indexFromNode(p));
        const QModelIndex index = model->indexFromNode(found);
        view->scrollTo(index);
        return index;
    }
    QModelIndex articleIndex(QTreeView* view, int32_t id)
    {
        return indexOf(view, [id](const qd::TNodeObj& o) { return o.Kind == qd::nkArticle && o.ID == id; });
    }
    QModelIndex captionIndex(QTreeView* view, const std::string& caption)
    {
        return indexOf(view, [&](const qd::TNodeObj& o) { return o.Caption == caption; });
    }

    // A mouse click on the node as the user makes it.
    void click(QTreeView* view, const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY(index.isValid());
        QTest::mouseClick(view->viewport(), button, Qt::NoModifier, view->visualRect(index).center());
    }
    // Clicks an article and waits for its page.
    void showByClick(QTreeView* view, int32_t id)
    {
        click(view, articleIndex(view, id));
        // A missing article is fetched beside the window first.
        QVERIFY(apptest::waitUntil([this] { return !form->Busy(); }));
        QVERIFY(waitForPage());
    }

    std::unique_ptr<qdtest::TempDir> dir;
    ScopedScriptedPrompt prompt;
    std::unique_ptr<TMainForm> form;
};

// A database of the demo's shape under another name and update address.
inline std::string manifest(const std::string& name, const std::string& updateURL = "http://127.0.0.1:1/update.php")
{
    std::string json = qdtest::demoManifest(name);
    const std::string from = "http://127.0.0.1:1/update.php";
    json.replace(json.find(from), from.size(), updateURL);
    return json;
}

inline QString utf8(const char* text) { return QString::fromUtf8(text); }

} // namespace mainformtest
