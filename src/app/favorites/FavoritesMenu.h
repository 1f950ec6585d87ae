// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The favourites menu: below its fixed entries, the favourites of every
// installed database, in a submenu per database or in one list (the option
// SortFavs). Choosing one asks for its article to be shown.
#include <QObject>
#include <string>
#include <vector>

class QAction;
class QMenu;

class FavoritesMenu : public QObject {
    Q_OBJECT
public:
    // menu is miFavorites; its first fixedEntries entries stay, the last of
    // them, placeholder, is shown while there are no databases.
    FavoritesMenu(QMenu* menu, int fixedEntries, QAction* placeholder, QObject* parent);

    // Rebuilds the favourites of the databases, in their order.
    void FillFavoritesMenu(const std::vector<std::string>& databases);
    // Stores the article as a favourite of the database (once).
    static void AddFavorite(const std::string& dbName, int32_t id);

signals:
    void favoriteChosen(const std::string& dbName, int32_t id);

private:
    void FavoriteMenuItemClick(QAction* item);

    QMenu* miFavorites;
    int fixedEntries_;
    QAction* miFavDummy;
};
