// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's own library in the main window: the notes overview, removing
// a database, the page zoom and the small keys.
#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <optional>

#include "common/Application.h"
#include "common/InstalledDatabases.h"
#include "common/Named.h"
#include "common/QtText.h"
#include "core/db/install/DatabaseRemoval.h"
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"
#include "dialogs/NoticesOverviewForm.h"
#include "dialogs/RemoveDatabaseForm.h"
#include "mainwindow/MainForm.h"
#include "panes/ArticleTab.h"
#include "panes/NoticeTab.h"
#include "panes/SearchTab.h"

void TMainForm::createLibraryActions()
{
    acClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    acNoticesOverview = named(new QAction(QStringLiteral("Anmerkungen..."), ActionList1), "acNoticesOverview");
    acRemoveDatabase = named(new QAction(QString::fromUtf8("Datenbank entfernen…"), ActionList1), "acRemoveDatabase");
    for (QAction* action : {acNoticesOverview, acRemoveDatabase}) addAction(action);
    connect(acNoticesOverview, &QAction::triggered, this, &TMainForm::acNoticesOverviewExecute);
    connect(acRemoveDatabase, &QAction::triggered, this, &TMainForm::acRemoveDatabaseExecute);
    miExtras->addAction(acNoticesOverview);
    miDatenbanken->insertAction(miDatenbanken->actions().value(1), acRemoveDatabase);
}

void TMainForm::acNoticesOverviewExecute()
{
    TNoticesOverviewForm dialog(this);
    dialog.OnShowArticle = [this](const std::string& dbName, int32_t id) { ShowNoticeOf(dbName, id); };
    dialog.Execute(currentDB_);
}

void TMainForm::ShowNoticeOf(const std::string& dbName, int32_t id)
{
    if (RefusedWhileBusy()) return;
    if (!qd::ansiSameText(dbName, currentDB_)) {
        OpenDatabase(dbName);
        if (QAction* entry = DatabaseMenuEntry(dbName)) entry->setChecked(true);
    }
    ShowInArticleTree(id);
    SetCurrentArticle(id);
    ShowArticle(currentDB_, id, qd::TSearchOptions(), false, true);
    pcRight->setCurrentWidget(tsArticleNotice);
}

void TMainForm::acRemoveDatabaseExecute()
{
    if (RefusedWhileBusy()) return;
    std::string name = currentDB_;
    if (name.empty()) {
        const std::vector<std::string> names = InstalledDatabases();
        if (names.empty()) return;
        name = names.front();
    }
    std::optional<bool> withNotes;
    {
        TRemoveDatabaseForm dialog(this);
        withNotes = dialog.Execute(name);
    }
    if (!withNotes || RefusedWhileBusy()) return;
    if (qd::ansiSameText(name, currentDB_)) CloseDatabase();
    qd::RemoveDatabase(name, *withNotes);
    FillDatabaseMenu();
    FillFavoritesMenu();
    statusBar()->showMessage(QString::fromUtf8("Die Datenbank \"%1\" wurde entfernt.").arg(toQt(name)), 5000);
    OpenRemainingDatabase();
}

void TMainForm::CloseDatabase()
{
    ClearTrees();
    articleTree_->Clear();
    keyWordTree_->Clear();
    tsSearch->DatabaseOpened();
    SetCurrentDB("");
    SetCurrentArticle(-1);
    QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    setWindowTitle(QuilldexApplication::defaultTitle());
    ShowQuickStart();
}

void TMainForm::OpenRemainingDatabase()
{
    const std::vector<std::string> names = InstalledDatabases();
    if (names.empty() || !currentDB_.empty()) return;
    std::string next = names.front();
    for (const std::string& name : names)
        if (qd::ansiSameText(name, qd::Optionen().StartDB())) next = name;
    if (QAction* entry = DatabaseMenuEntry(next)) entry->setChecked(true);
    OpenDatabase(next);
    ShowEditorial();
}
