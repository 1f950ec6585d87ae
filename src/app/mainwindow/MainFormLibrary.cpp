// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's own library in the main window: the notes overview, removing
// a database, the page zoom and the small keys.
#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <iterator>
#include <optional>

#include "common/Application.h"
#include "common/ColorScheme.h"
#include "common/InstalledDatabases.h"
#include "common/Named.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/ScopeExit.h"
#include "core/db/install/DatabaseRemoval.h"
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"
#include "dialogs/NoticesOverviewForm.h"
#include "dialogs/RemoveDatabaseForm.h"
#include "mainwindow/MainForm.h"
#include "panes/ArticleTab.h"
#include "panes/NoticeTab.h"
#include "panes/SearchTab.h"

namespace {

// The steps of a browser's zoom, in percent.
constexpr int kZoomSteps[] = {25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

// The next step above (up) or below the zoom; the zoom itself at either end.
int nextZoom(int percent, bool up)
{
    // The strict comparisons move a zoom that is itself a step and bring one between two steps to
    // its neighbour: 100 goes up to 110 and down to 90, 105 goes up to 110 and down to 100. At 300
    // no step is greater, so going up gives 300 again.
    if (up) {
        for (const int step : kZoomSteps)
            if (step > percent) return step;
    } else {
        // Runs backwards so that the first smaller step found is the nearest one; forwards it
        // would be 25 for every zoom above 25.
        for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
            if (*it < percent) return *it;
    }
    return percent;
}

} // namespace

// Needs acClose and ActionList1 from createActions and the menus it adds to, which is why
// createMenus calls it last.
void TMainForm::createLibraryActions()
{
    acClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    acNoticesOverview = named(new QAction(QStringLiteral("Anmerkungen..."), ActionList1), "acNoticesOverview");
    acRemoveDatabase = named(new QAction(QString::fromUtf8("Datenbank entfernen…"), ActionList1), "acRemoveDatabase");
    acDarkMode = named(new QAction(QStringLiteral("Dunkle Darstellung"), ActionList1), "acDarkMode");
    acDarkMode->setCheckable(true);
    acZoomIn = named(new QAction(QString::fromUtf8("Vergrößern"), ActionList1), "acZoomIn");
    acZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    acZoomOut = named(new QAction(QStringLiteral("Verkleinern"), ActionList1), "acZoomOut");
    acZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    acZoomReset = named(new QAction(QString::fromUtf8("Originalgröße"), ActionList1), "acZoomReset");
    acZoomReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    for (QAction* action : {acNoticesOverview, acRemoveDatabase, acDarkMode, acZoomIn, acZoomOut, acZoomReset})
        addAction(action);
    connect(acNoticesOverview, &QAction::triggered, this, guarded(this, &TMainForm::acNoticesOverviewExecute));
    connect(acRemoveDatabase, &QAction::triggered, this, guarded(this, &TMainForm::acRemoveDatabaseExecute));
    connect(acDarkMode, &QAction::triggered, this, guarded([this](bool dark) { SetDarkMode(dark, true); }));
    connect(acZoomIn, &QAction::triggered, this, guarded([this] { SetZoom(nextZoom(tsArticle->Zoom(), true)); }));
    connect(acZoomOut, &QAction::triggered, this, guarded([this] { SetZoom(nextZoom(tsArticle->Zoom(), false)); }));
    connect(acZoomReset, &QAction::triggered, this, guarded([this] { SetZoom(100); }));
    miExtras->addAction(acNoticesOverview);
    // Entry 1 is the separator at this point (install, separator, placeholder), so the removal
    // goes in front of it. That brings the fixed entries to four, the number
    // menus::kFirstDatabaseEntry counts on.
    miDatenbanken->insertAction(miDatenbanken->actions().value(1), acRemoveDatabase);
    miAnzeige->addSeparator();
    miAnzeige->addAction(acDarkMode);
    miAnzeige->addAction(acZoomIn);
    miAnzeige->addAction(acZoomOut);
    miAnzeige->addAction(acZoomReset);
}

void TMainForm::SetDarkMode(bool dark, bool remember)
{
    // setChecked emits toggled but not triggered, so a call from elsewhere updates the check mark
    // without running this method a second time.
    acDarkMode->setChecked(dark);
    applyColorScheme(dark);
    tsArticle->SetDark(dark);
    if (!remember) return;
    qd::Optionen().SetDunkleDarstellung(dark);
    qd::Optionen().Save(); // as the toolbar switch does; a read-only file keeps the old choice silently
}

void TMainForm::SetZoom(int percent)
{
    tsArticle->SetZoom(percent);
    // The zoom is remembered per database; with none open it applies to the article tab but is not
    // saved.
    if (currentDB_.empty()) return;
    qd::Optionen().SetZoom(currentDB_, percent);
    qd::Optionen().Save();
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
        // The mark is set here because no click on the entry did it. setChecked does not emit
        // triggered, so the database is not opened twice.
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
    // A copy, because CloseDatabase resets currentDB_ while the removal and the message still need
    // the name. With no database open, the dialog starts with the first installed one.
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
    // Tests whether there is an answer, not what it says: an optional holding false goes on, and
    // the false reaches RemoveDatabase. The busy state is asked again because it can change while
    // the dialog is open.
    if (!withNotes || RefusedWhileBusy()) return;
    if (qd::ansiSameText(name, currentDB_)) CloseDatabase();
    // Also when the removal fails: the database was closed, and what is
    // installed now is listed.
    const qd::ScopeExit refresh([this] {
        // The database menu comes first: FillFavoritesMenu reads its entries, and
        // OpenRemainingDatabase checks one of them.
        FillDatabaseMenu();
        FillFavoritesMenu();
        OpenRemainingDatabase();
    });
    qd::RemoveDatabase(name, *withNotes);
    statusBar()->showMessage(QString::fromUtf8("Die Datenbank \"%1\" wurde entfernt.").arg(toQt(name)), 5000);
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
    // An open database stays open, so removing a different one does not take the reader away from
    // it.
    if (names.empty() || !currentDB_.empty()) return;
    std::string next = names.front();
    // Prefers the start database from the options while it is installed; otherwise the first name
    // stays chosen.
    for (const std::string& name : names)
        if (qd::ansiSameText(name, qd::Optionen().StartDB())) next = name;
    if (QAction* entry = DatabaseMenuEntry(next)) entry->setChecked(true);
    OpenDatabase(next);
    ShowEditorial();
}
