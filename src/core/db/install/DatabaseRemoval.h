// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Removing an installed database, and what the reader keeps of it.
//
// The reader's own files of a database (its notes and favourites) are kept
// on removal in "Aufbewahrt/<name>/" in the program directory: a directory
// without "Articles.db", so no scan takes it for a database, and a name no
// database may have. When a database of that name is installed again, the
// next scan of the installed databases moves them back into its directory,
// unless it has notes or favourites of its own by then.
#include <string>

namespace qd {

// "<program directory>Aufbewahrt/"; the directory name is never a database name.
std::string KeptStoresDirectory();
// Where the kept files of dbName lie ("Aufbewahrt/<name>/").
std::string KeptStoresOf(const std::string& dbName);

// Removes the directory of the installed database dbName. Its notes and
// favourites are kept (see above) unless withNotes is set. The directory
// leaves the list of installed databases in one rename before its files
// are deleted, so a failure midway never leaves half a database behind;
// the kept files are in place before that. Throws EQDDatabaseException with
// the reader's message when dbName is no installed database or a step fails
// (the database then stays installed as it was).
void RemoveDatabase(const std::string& dbName, bool withNotes);

// Moves kept notes and favourites of dbName back into its directory where it
// has none of its own; the kept directory goes once empty. Failures leave
// the files where they are, silently: the next scan tries again.
void RestoreKeptStores(const std::string& dbName);

} // namespace qd
