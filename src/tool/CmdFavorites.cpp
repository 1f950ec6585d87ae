// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool favorites [--dir PROGRAMDIR] DB list | add ID
// list: one favourite per line, its id, a tab and its title (UTF-8).
#include <iostream>

#include "ProgramDirOption.h"
#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/db/format/QDStream.h"
#include "core/db/install/Paths.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/store/Favorites.h"
#include "core/text/Cp1252.h"

namespace qdtool {
namespace {

// Reads or extends the favourites of one installed database. Listing looks up the title for each
// stored ID in the article file; an ID without an article there still gets its line, with nothing
// after the tab. Adding goes the other way and checks the article file first, so an unknown ID is
// refused before the favourites are opened.
int listFavorites(const std::string& db)
{
    const qd::TQDFavorites favorites(db);
    qd::TQDHeaderPart header(qd::ArticlesFile(db), true);
    for (const std::string& item : favorites.Items()) {
        // The stored items are text; std::stoi throws on one that does not start with a number or
        // does not fit an int.
        const std::optional<qd::TArticleHeader> article = header.GetArticleHeader(std::stoi(item));
        std::cout << item << "\t" << terminalText(article ? article->Title : std::string()) << "\n";
    }
    return 0;
}

int addFavorite(const std::string& db, int32_t id)
{
    {
        // The enclosing braces close this stream before the favourites are opened.
        qd::TQDStream database(qd::ArticlesFile(db), true, qd::omReadShared);
        if (!database.FindArticle(id))
            throw qd::EQDArticleException("Die Datenbank '" + db + qd::ansi("' enthält keinen Artikel mit der ID ") +
                                          std::to_string(id) + ".");
    }
    qd::TQDFavorites favorites(db);
    favorites.Add(id);
    // A notice, not a failure: the exit code stays 0.
    if (!favorites.KeptDamagedMessage().empty()) std::cerr << utf8(favorites.KeptDamagedMessage()) << "\n";
    return 0;
}

int runFavorites(const Args& args)
{
    return runDatabaseAction(args,
                             {
                                 {"list", 0, "list erwartet keine weiteren Argumente",
                                  [](const Args& rest) { return listFavorites(installedDatabaseArgument(rest[0])); }},
                                 {"add", 1, "add braucht eine Artikel-ID",
                                  [](const Args& rest) {
                                      // For "DB add 42" rest[0] is DB and rest[2] is 42. The ID is
                                      // converted first, so a malformed one is reported ahead of a
                                      // problem with the database name.
                                      const int32_t id = articleIdArgument(rest[2]);
                                      return addFavorite(installedDatabaseArgument(rest[0]), id);
                                  }},
                             });
}

const ToolCommandRegistration registration({"favorites", "favorites [--dir PROGRAMDIR] DB list | add ID",
                                            runFavorites});

} // namespace
} // namespace qdtool
