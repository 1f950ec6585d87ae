/*
 * Rebuilds the part of a menu that lists favourite articles and reports a chosen one by signal. A
 * rebuild drops what follows the fixed entries, then reads the headers and stored favourites of
 * the given databases afresh. An entry carries its article id as action data and its database name
 * as a property, which is all the click handler needs. Storing a favourite leaves the menu alone,
 * so it appears with the next rebuild.
 */
#include "favorites/FavoritesMenu.h"

#include <QAction>
#include <QMenu>

#include "common/QtText.h"
#include "core/db/store/Favorites.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/install/Paths.h"
#include "core/db/format/Records.h"
#include "core/settings/Options.h"

namespace {

// The raw name of the database a favourite entry belongs to.
const char* const kDatabaseProperty = "DBName";

} // namespace

FavoritesMenu::FavoritesMenu(QMenu* menu, int fixedEntries, QAction* placeholder, QObject* parent)
    : QObject(parent), miFavorites(menu), fixedEntries_(fixedEntries), miFavDummy(placeholder)
{
}

void FavoritesMenu::FillFavoritesMenu(const std::vector<std::string>& databases)
{
    // actions() returns a copy of the list, so removing entries from the menu does not shift these
    // indexes.
    const QList<QAction*> entries = miFavorites->actions();
    for (int i = fixedEntries_; i < entries.size(); ++i) {
        // The entry leaves the menu at once but is deleted later by the event loop, so an action
        // still emitting triggered is not destroyed during its own signal.
        miFavorites->removeAction(entries[i]);
        // A submenu owns its entry in this menu.
        if (QMenu* submenu = entries[i]->menu())
            submenu->deleteLater();
        else
            entries[i]->deleteLater();
    }
    miFavDummy->setVisible(databases.empty());
    const bool grouped = qd::Optionen().SortFavs();
    for (const std::string& name : databases) {
        qd::TQDHeaderPart header(qd::ArticlesFile(name), true);
        qd::TQDFavorites favorites(name);
        QMenu* parent = miFavorites;
        if (grouped) {
            parent = new QMenu(menuText(toQt(name)), miFavorites);
            miFavorites->addMenu(parent);
        }
        for (const std::string& item : favorites.Items()) {
            const qd::TArticleHeader record =
                header.GetArticleHeader(static_cast<int32_t>(std::stol(item))).value_or(qd::TArticleHeader{});
            QAction* entry = parent->addAction(menuText(toQt(record.Title)));
            entry->setData(record.ID);
            entry->setStatusTip(toQt(name));
            entry->setToolTip(toQt(name));
            // Keeps the exact bytes of the name for the signal, apart from the texts converted for
            // display.
            entry->setProperty(kDatabaseProperty, QByteArray::fromStdString(name));
            connect(entry, &QAction::triggered, this, [this, entry] { FavoriteMenuItemClick(entry); });
        }
        // A database without favourites shows a disabled submenu.
        if (grouped) parent->menuAction()->setEnabled(!parent->isEmpty());
    }
}

void FavoritesMenu::AddFavorite(const std::string& dbName, int32_t id)
{
    qd::TQDFavorites favorites(dbName);
    favorites.Add(id);
}

void FavoritesMenu::FavoriteMenuItemClick(QAction* item)
{
    emit favoriteChosen(item->property(kDatabaseProperty).toByteArray().toStdString(), item->data().toInt());
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_FavoritesMenu.cpp"
