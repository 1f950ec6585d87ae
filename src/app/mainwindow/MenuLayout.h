// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the entries the main window fills at run time begin in its menus.
#include <cstddef>

namespace menus {

// Datenbanken: the install and removal entries, a separator and the
// placeholder shown when no database is installed; the databases follow.
inline constexpr int kFirstDatabaseEntry = 4;
// Ctrl+1 to Ctrl+9 open the first nine databases.
inline constexpr size_t kDatabaseShortcuts = 9;

// Favoriten: the manager, the add entry, a separator and the placeholder;
// the favourites (or one submenu per database) follow.
inline constexpr int kFirstFavoriteEntry = 4;

} // namespace menus
