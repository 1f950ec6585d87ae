// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/db/install/DatabaseRemoval.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/SystemError.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

// The reader's own files of a database, as paths of the database's directory.
std::string (*const kOwnFiles[])(const std::string&) = {NoticesFile, FavoritesFile};

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void makeDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw EQDDatabaseException(ansi("Das Verzeichnis \"") + path + ansi("\" kann nicht angelegt werden: ") +
                                   systemErrorText(errno));
}

void moveFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw EQDDatabaseException(ansi("Die Datei \"") + from + ansi("\" kann nicht nach \"") + to +
                                   ansi("\" verschoben werden: ") + systemErrorText(errno));
}

void keepOwnFiles(const std::string& dbName)
{
    bool made = false;
    for (const auto ownFile : kOwnFiles) {
        const std::string file = ownFile(dbName);
        if (!fileExists(file)) continue;
        if (!made) {
            makeDirectory(KeptStoresDirectory());
            makeDirectory(KeptStoresOf(dbName));
            made = true;
        }
        moveFile(file, KeptStoresOf(dbName) + baseName(file));
    }
}

} // namespace

std::string KeptStoresDirectory() { return ProgramDir() + "Aufbewahrt/"; }

std::string KeptStoresOf(const std::string& dbName) { return KeptStoresDirectory() + dbName + "/"; }

void RemoveDatabase(const std::string& dbName, bool withNotes)
{
    if (!IsSafeDatabaseName(dbName) || !fileExists(ArticlesFile(dbName)))
        throw EQDDatabaseException(databaseMissingMessage(dbName));
    std::error_code error;
    if (withNotes) std::filesystem::remove_all(KeptStoresOf(dbName), error); // nor one kept from before
    else keepOwnFiles(dbName);
    // Out of the list first: the scan looks for "<name>/Articles.db" only in
    // the program directory itself.
    makeDirectory(KeptStoresDirectory());
    const std::string doomed = KeptStoresDirectory() + ".entfernt";
    std::filesystem::remove_all(doomed, error); // what an earlier removal could not delete
    moveFile(ProgramDir() + dbName, doomed);
    // A file that cannot be deleted now lies outside the list; the next removal tries again.
    std::filesystem::remove_all(doomed, error);
}

void RestoreKeptStores(const std::string& dbName)
{
    const std::string kept = KeptStoresOf(dbName);
    if (!IsSafeDatabaseName(dbName) || !DirectoryExists(kept)) return;
    for (const auto ownFile : kOwnFiles) {
        const std::string target = ownFile(dbName);
        const std::string source = kept + baseName(target);
        if (fileExists(source) && !fileExists(target)) std::rename(source.c_str(), target.c_str());
    }
    ::rmdir(kept.c_str()); // only once empty
}

} // namespace qd
