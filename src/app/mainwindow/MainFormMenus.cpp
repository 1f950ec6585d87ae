// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's actions, menus and toolbar, and the two menus built
// from data: the installed databases and the favourites.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <vector>

#include "common/ImageList.h"
#include "common/InstalledDatabases.h"
#include "common/Named.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/text/Cp1252.h"
#include "favorites/FavoritesMenu.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MenuLayout.h"
#include "panes/ArticleTab.h"

namespace {

// The disabled entry a menu built from the installed databases shows while
// there are none.
QAction* emptyListEntry(const char* name, QObject* parent)
{
    // The caller keeps the entry in the menu and only shows or hides it, so the number of fixed
    // entries in front of the databases does not change.
    auto* entry = named(new QAction(QStringLiteral("(keine Datenbanken verfügbar)"), parent), name);
    entry->setEnabled(false);
    return entry;
}

// A menu entry that stands for an action under a name of its own: it shows
// the action's caption and image, follows its enabled state and runs it, but
// can be enabled or captioned on its own as well.
QAction* menuEntryFor(QAction* action, const char* name, QObject* parent)
{
    // Icon and tool tip are copied once, here; later changes of the action carry over only its
    // enabled state and its caption.
    auto* entry = named(new QAction(action->icon(), action->text(), parent), name);
    entry->setEnabled(action->isEnabled());
    entry->setToolTip(action->toolTip());
    // Goes through the action's trigger, so whatever is connected to the action runs the same way
    // from this entry, and a new handler needs connecting only once.
    QObject::connect(entry, &QAction::triggered, action, &QAction::trigger);
    // The action's caption as last seen, shared with the handler below and kept alive by it. The
    // handler outlives this function, so a local variable would not do.
    auto lastText = std::make_shared<QString>(action->text());
    // QAction::changed reports a change of any property without saying which. Only a caption that
    // differs from the last one is passed on: if the action is merely enabled, a caption the entry
    // was given on its own stays. With the entry as context object, the connection ends when the
    // entry is destroyed.
    QObject::connect(action, &QAction::changed, entry, [entry, action, lastText] {
        // Overwrites an enabled state set on the entry itself, which therefore lasts only until
        // the action's next change. HilfeClick and Update1Click set theirs again each time the
        // menu is about to open.
        entry->setEnabled(action->isEnabled());
        if (action->text() != *lastText) {
            *lastText = action->text();
            entry->setText(action->text());
        }
    });
    return entry;
}

} // namespace

// Comes before createMenus and createToolBar, which put the actions made here into menus and onto
// the toolbar. Each table row gives one action and the member that receives it, so a new action
// needs a row here and, further down, a connection.
void TMainForm::createActions()
{
    // Parent of the actions and itself a child of the window, so the actions are destroyed along
    // with the window.
    ActionList1 = named(new QObject(this), "ActionList1");
    struct ActionDefinition {
        // Address of the window's member, which is filled in the loop below; until then the member
        // must not be used.
        QAction** member;
        const char* name;
        const char* category;
        const char* caption;
        const char* hint;
        // An index into ImageList1; a negative value, written -1 in the table, means no icon.
        int image;
        QKeySequence shortcut;
        bool enabled;
    };
    // Captions and hints are UTF-8 literals, hence the fromUtf8 below. An action disabled here
    // stays so until other code enables it, as acAddToFavorites does not apply before there is
    // something to add.
    const ActionDefinition definitions[] = {
        {&acClose, "acClose", "Datei", "Beenden", "Beenden", ImageIndex::Close, {}, true},
        {&acPrint, "acPrint", "Datei", "Drucken...", "Artikel drucken...", ImageIndex::Print,
         QKeySequence(Qt::CTRL | Qt::Key_P), true},
        {&acOptions, "acOptions", "Extras", "Optionen...", "Optionen...", ImageIndex::Options, {}, true},
        {&acExpand,
         "acExpand",
         "Anzeige",
         "Vollständig expandieren",
         "Baum vollständig expandieren",
         ImageIndex::Expand,
         {},
         true},
        {&acCollapse,
         "acCollapse",
         "Anzeige",
         "Vollständig zusammenziehen",
         "Baum vollständig zusammenziehen",
         ImageIndex::Collapse,
         {},
         true},
        {&acDBInfos,
         "acDBInfos",
         "Hilfe",
         "Datenbank-Informationen...",
         "Informationen über die Datenbank anzeigen",
         ImageIndex::DatabaseInfo,
         {},
         true},
        {&acAddToFavorites,
         "acAddToFavorites",
         "Favoriten",
         "Zu Favoriten hinzufügen",
         "",
         ImageIndex::AddFavorite,
         {},
         false},
        {&acArticleDec, "acArticleDec", "", "", "", ImageIndex::Back, QKeySequence(Qt::ALT | Qt::Key_Left), false},
        {&acArticleInc, "acArticleInc", "", "", "", ImageIndex::Forward, QKeySequence(Qt::ALT | Qt::Key_Right), false},
        {&acSchnellEinstieg, "acSchnellEinstieg", "Hilfe", "Schnelleinstieg", "Schnelleinstieg zeigen",
         ImageIndex::QuickStart, QKeySequence(Qt::Key_F1), true},
        {&acSavePosition, "acSavePosition", "Extras", "Fensterposition speichern", "", -1, {}, true},
        {&acResetPosition, "acResetPosition", "Extras", "Fensterposition zurücksetzen", "", -1, {}, true},
        {&acSymbolleiste, "acSymbolleiste", "Anzeige", "Symbolleiste anzeigen", "", -1,
         QKeySequence(Qt::CTRL | Qt::Key_S), true},
        {&acSendFeedback,
         "acSendFeedback",
         "Extras",
         "Feedback zu diesem Artikel senden",
         "",
         ImageIndex::Feedback,
         {},
         false},
        {&acShowTree, "acShowTree", "Anzeige", "Artikelübersicht anzeigen", "", -1, QKeySequence(Qt::CTRL | Qt::Key_T),
         true},
        // "/" as in the browsers' quick find; text fields keep the key.
        {&acFindInPage, "acFindInPage", "Anzeige", "Im Artikel suchen", "", -1, QKeySequence(Qt::Key_Slash), true},
        {&acFindNext, "acFindNext", "Anzeige", "Nächster Treffer im Artikel", "", -1, QKeySequence(Qt::Key_F3), true},
        {&acFindPrevious, "acFindPrevious", "Anzeige", "Vorheriger Treffer im Artikel", "", -1,
         QKeySequence(Qt::SHIFT | Qt::Key_F3), true},
        {&acWebUpdate,
         "acWebUpdate",
         "Update",
         "Internet-Update...",
         "Aktualisieren Sie die Datenbanken über das Internet",
         -1,
         {},
         true},
        {&acDBUpdate, "acDBUpdate", "Update", "Datenbankdatei aktualisieren...", "", -1, {}, true},
        {&acFavoritesManager, "acFavoritesManager", "Favoriten", "Favoriten verwalten...", "", -1, {}, true},
        {&acEditorial, "acEditorial", "Hilfe", "Editorial", "", ImageIndex::Editorial, {}, false},
    };
    for (const ActionDefinition& s : definitions) {
        auto* action = named(new QAction(QString::fromUtf8(s.caption), ActionList1), s.name);
        action->setProperty("category", QString::fromUtf8(s.category));
        // With an empty hint, QAction falls back to the caption for its tool tip, while the status
        // tip stays empty.
        action->setToolTip(QString::fromUtf8(s.hint));
        action->setStatusTip(QString::fromUtf8(s.hint));
        if (s.image >= 0) action->setIcon(ImageList1(s.image));
        // An empty sequence means no shortcut. The one for acClose is set later, in
        // createLibraryActions.
        action->setShortcut(s.shortcut);
        action->setEnabled(s.enabled);
        // Shortcuts work whether or not the toolbar or a menu shows the action.
        addAction(action);
        *s.member = action;
    }
    // A checkable action flips its check mark before triggered is emitted, so a handler already
    // finds the new state.
    acSymbolleiste->setCheckable(true);
    acShowTree->setCheckable(true);
    acShowTree->setChecked(true);

    connect(acClose, &QAction::triggered, this, guarded(this, &TMainForm::acCloseExecute));
    connect(acPrint, &QAction::triggered, this, guarded(this, &TMainForm::acPrintExecute));
    connect(acSchnellEinstieg, &QAction::triggered, this, guarded(this, &TMainForm::acSchnellEinstiegExecute));
    connect(acEditorial, &QAction::triggered, this, guarded(this, &TMainForm::acEditorialExecute));
    connect(acSymbolleiste, &QAction::triggered, this, guarded(this, &TMainForm::acSymbolleisteExecute));
    connect(acShowTree, &QAction::triggered, this, guarded(this, &TMainForm::acShowTreeExecute));
    // Brings the article tab to the front first, since the find bar belongs to it and could not be
    // seen behind another tab. FindNext and FindPrevious below leave the current tab as it is.
    connect(acFindInPage, &QAction::triggered, this, [this] {
        pcRight->setCurrentWidget(tsArticle);
        tsArticle->OpenFindBar();
    });
    connect(acFindNext, &QAction::triggered, this, [this] { tsArticle->FindNext(); });
    connect(acFindPrevious, &QAction::triggered, this, [this] { tsArticle->FindPrevious(); });
    connect(acSavePosition, &QAction::triggered, this, guarded(this, &TMainForm::acSavePositionExecute));
    connect(acResetPosition, &QAction::triggered, this, guarded(this, &TMainForm::acResetPositionExecute));
    connect(acExpand, &QAction::triggered, this, guarded(this, &TMainForm::acExpandExecute));
    connect(acCollapse, &QAction::triggered, this, guarded(this, &TMainForm::acCollapseExecute));
    connect(acAddToFavorites, &QAction::triggered, this, guarded(this, &TMainForm::acAddToFavoritesExecute));
    // acArticleDec and acArticleInc belong to the navigation history; the
    // actions that open dialogs are connected in MainFormDialogs.cpp.
}

// Needs the actions from createActions and must run before createToolBar, which hangs the two
// history menus made here on its buttons.
void TMainForm::createMenus()
{
    QMenuBar* MainMenu1 = named(menuBar(), "MainMenu1");

    miDatei = named(MainMenu1->addMenu(QStringLiteral("&Datei")), "miDatei");
    miDatei->addAction(acPrint);
    miDatei->addSeparator();
    miDatei->addAction(acClose);

    // The order of the entries matters: FillDatabaseMenu and DatabaseMenuEntry take everything
    // from menus::kFirstDatabaseEntry on to be a database. Three fixed entries are added here and
    // createLibraryActions inserts the fourth, so another fixed entry means raising the constant.
    miDatenbanken = named(MainMenu1->addMenu(QStringLiteral("Daten&banken")), "miDatenbanken");
    NeueDatenbankinstallieren1 = named(
        new QAction(ImageList1(ImageIndex::InstallDatabase), QStringLiteral("Neue Datenbank installieren..."), this),
        "NeueDatenbankinstallieren1");
    miDatenbanken->addAction(NeueDatenbankinstallieren1);
    miDatenbanken->addSeparator();
    miDBDummy = emptyListEntry("miDBDummy", this);
    miDatenbanken->addAction(miDBDummy);

    miFavorites = named(MainMenu1->addMenu(QStringLiteral("&Favoriten")), "miFavorites");
    // Four fixed entries here too, matching menus::kFirstFavoriteEntry.
    miFavorites->addAction(acFavoritesManager);
    miFavorites->addAction(acAddToFavorites);
    miFavorites->addSeparator();
    miFavDummy = emptyListEntry("miFavDummy", this);
    miFavorites->addAction(miFavDummy);

    Update1 = named(MainMenu1->addMenu(QStringLiteral("&Update")), "Update1");
    Update1->addAction(acWebUpdate);
    // An entry of its own rather than acDBUpdate itself, so that Update1Click can disable it while
    // no database is open and leave the action's state alone.
    miDBUpdate = menuEntryFor(acDBUpdate, "miDBUpdate", this);
    Update1->addAction(miDBUpdate);
    // Sets the entry's state just before the menu appears, so opening or closing a database need
    // not update it.
    connect(Update1, &QMenu::aboutToShow, this, guarded(this, &TMainForm::Update1Click));

    miAnzeige = named(MainMenu1->addMenu(QStringLiteral("&Anzeige")), "miAnzeige");
    miAnzeige->addAction(acSymbolleiste);
    miAnzeige->addAction(acShowTree);
    miAnzeige->addSeparator();
    miAnzeige->addAction(acExpand);
    miAnzeige->addAction(acCollapse);
    miAnzeige->addSeparator();
    miAnzeige->addAction(acFindInPage);
    miAnzeige->addAction(acFindNext);
    miAnzeige->addAction(acFindPrevious);

    miExtras = named(MainMenu1->addMenu(QStringLiteral("E&xtras")), "miExtras");
    miExtras->addAction(acOptions);
    miExtras->addAction(acSendFeedback);
    miExtras->addSeparator();
    miExtras->addAction(acSavePosition);
    miExtras->addAction(acResetPosition);

    Hilfe = named(MainMenu1->addMenu(QStringLiteral("&Hilfe")), "Hilfe");
    Hilfe->addAction(acSchnellEinstieg);
    Hilfe->addSeparator();
    Hilfe->addAction(acEditorial);
    // Separate from acDBInfos for the same reason: HilfeClick switches this entry, while the
    // toolbar shows the action itself.
    miDBInfo = menuEntryFor(acDBInfos, "miDBInfo", this);
    Hilfe->addAction(miDBInfo);
    Hilfe->addSeparator();
    miInfo = named(new QAction(QStringLiteral("Info..."), this), "miInfo");
    Hilfe->addAction(miInfo);
    connect(Hilfe, &QMenu::aboutToShow, this, guarded(this, &TMainForm::HilfeClick));

    pmmFav = named(new QMenu(this), "pmmFav");
    miAddtoFavorites = menuEntryFor(acAddToFavorites, "miAddtoFavorites", this);
    pmmFav->addAction(miAddtoFavorites);
    pmmFav->addSeparator();
    pmmFav->addAction(acSendFeedback);

    // Both start empty; createToolBar attaches them to the back and forward buttons.
    pmmArticleHistoryDec = named(new QMenu(this), "pmmArticleHistoryDec");
    pmmArticleHistoryInc = named(new QMenu(this), "pmmArticleHistoryInc");
    // Comes last because it adds to the menus above and inserts at a fixed position in the
    // database menu.
    createLibraryActions();
}

void TMainForm::createToolBar()
{
    ToolBar1 = named(new QToolBar(QStringLiteral("Symbolleiste"), this), "ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    // This is the show and hide action QToolBar brings along. Disabling it leaves the switching to
    // acSymbolleiste.
    ToolBar1->toggleViewAction()->setEnabled(false);
    // PreventContextMenu stops the request here; NoContextMenu would pass it on to the main
    // window, which has a popup menu of its own for toolbars.
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    ToolBar1->addAction(acClose);
    ToolBar1->addAction(acPrint);
    ToolBar1->addAction(acAddToFavorites);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acArticleDec);
    ToolBar1->addAction(acArticleInc);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acExpand);
    ToolBar1->addAction(acCollapse);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acOptions);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acSchnellEinstieg);
    ToolBar1->addAction(acDBInfos);
    const std::pair<QAction*, QMenu*> dropDowns[] = {{acArticleDec, pmmArticleHistoryDec},
                                                     {acArticleInc, pmmArticleHistoryInc}};
    // The toolbar makes a button for an action when it is added, so this must follow the addAction
    // calls above. With MenuButtonPopup a click on the button runs the action and only the arrow
    // opens the menu.
    for (const auto& [action, menu] : dropDowns) {
        if (auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action))) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

// ---------------------------------------------------------------------------
// The database menu

void TMainForm::FillDatabaseMenu()
{
    const std::vector<std::string> names = InstalledDatabases();
    // A copy of the list, so the indexes stay right while entries are taken out of the menu.
    const QList<QAction*> entries = miDatenbanken->actions();
    for (int i = menus::kFirstDatabaseEntry; i < entries.size(); ++i) {
        miDatenbanken->removeAction(entries[i]);
        // Not deleted at once: an entry whose triggered handler is still running stays valid until
        // control is back in the event loop.
        entries[i]->deleteLater();
    }
    miDBDummy->setVisible(names.empty());
    acWebUpdate->setEnabled(!names.empty());
    acFavoritesManager->setEnabled(!names.empty());
    // The group is looked up under the menu by its object name and used again, so refilling does
    // not add another one each time.
    auto* group = miDatenbanken->findChild<QActionGroup*>(QStringLiteral("DatabaseGroup"), Qt::FindDirectChildrenOnly);
    if (!group) {
        group = named(new QActionGroup(miDatenbanken), "DatabaseGroup");
        group->setExclusive(true);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        auto* entry = new QAction(menuText(toQt(names[i])), miDatenbanken);
        entry->setObjectName(QStringLiteral("miDatabase%1").arg(i));
        // The entry keeps the name's bytes as the core gave them, since the caption has been
        // through toQt and menuText. DatabaseMenuEntry, DatabaseMenuItemClick and
        // FillFavoritesMenu read the name from here, never from the caption.
        entry->setData(QByteArray::fromStdString(names[i]));
        entry->setCheckable(true);
        entry->setActionGroup(group);
        // The key follows the position in the list: i = 0 gives Ctrl+1, i = 8 gives Ctrl+9, and a
        // tenth database gets no shortcut.
        if (i < menus::kDatabaseShortcuts)
            entry->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))));
        connect(entry, &QAction::triggered, this, guarded([this, entry] { DatabaseMenuItemClick(entry); }));
        miDatenbanken->addAction(entry);
    }
}

// Compares the names stored in the entries and gives null for a name that is not listed, so
// callers test the result before they use it.
QAction* TMainForm::DatabaseMenuEntry(const std::string& name) const
{
    const QList<QAction*> entries = miDatenbanken->actions();
    for (int i = menus::kFirstDatabaseEntry; i < entries.size(); ++i)
        if (qd::ansiSameText(entries[i]->data().toByteArray().toStdString(), name)) return entries[i];
    return nullptr;
}

void TMainForm::DatabaseMenuItemClick(QAction* item)
{
    if (RefusedWhileBusy()) {
        // The check mark stays with the open database.
        if (QAction* open = DatabaseMenuEntry(currentDB_)) open->setChecked(true);
        return;
    }
    item->setChecked(true);
    // The name is taken out of the item before the call and the item is not used after it, so
    // OpenDatabase does not depend on the entry living on.
    OpenDatabase(item->data().toByteArray().toStdString());
    ShowEditorial();
}

void TMainForm::HilfeClick() { miDBInfo->setEnabled(!currentDB_.empty()); }

void TMainForm::Update1Click() { miDBUpdate->setEnabled(!currentDB_.empty()); }

// ---------------------------------------------------------------------------
// The favourites menu

void TMainForm::FillFavoritesMenu()
{
    // The databases as the database menu lists them.
    std::vector<std::string> databases;
    // Works on the entries present now, so FillDatabaseMenu has to run first; otherwise the
    // favourites would be built for the previous list. mid returns a list of its own, which the
    // loop keeps alive.
    for (const QAction* database : miDatenbanken->actions().mid(menus::kFirstDatabaseEntry))
        databases.push_back(database->data().toByteArray().toStdString());
    favorites_->FillFavoritesMenu(databases);
}
