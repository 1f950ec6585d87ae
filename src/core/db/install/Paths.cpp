// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/db/install/Paths.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <strings.h>

#include "core/Exceptions.h"
#include "core/db/format/ByteStream.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/DatabaseRemoval.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

// The one program directory that all paths here are built on, the current directory until
// SetProgramDir is called. As a local static it is ready even for a caller that runs during static
// initialisation.
std::string& programDirectory()
{
    static std::string directory = "./";
    return directory;
}

std::string& dataDirectory()
{
    static std::string directory; // empty: the program directory
    return directory;
}

std::string withSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

// Plain joining, with no check of the name: "./" and "Demo" give "./Demo/Articles.db". It relies
// on ProgramDir() ending in a slash.
std::string inDatabase(const std::string& dbName, const char* file) { return ProgramDir() + dbName + "/" + file; }

// The name as a German reader sorts it: without letter case, an umlaut as
// its vowel, "ß" as "ss".
std::string sortKey(const std::string& name)
{
    std::string key;
    // Only lower-case codes are listed below because the name is lowered first. The cast is needed
    // where char is signed, as 0xE4 would be negative there and match no case. "Straße" becomes
    // "strasse".
    for (const char c : ansiLowerCase(name)) {
        switch (static_cast<unsigned char>(c)) {
        case 0xE4: key += 'a'; break;
        case 0xF6: key += 'o'; break;
        case 0xFC: key += 'u'; break;
        case 0xDF: key += "ss"; break;
        default: key += c;
        }
    }
    return key;
}

} // namespace

void SetProgramDir(const std::string& directory) { programDirectory() = withSlash(directory); }

const std::string& ProgramDir() { return programDirectory(); }

// An empty directory stays empty, as the mark for falling back to the program directory; withSlash
// would turn it into "/", the root.
void SetDataDir(const std::string& directory) { dataDirectory() = directory.empty() ? "" : withSlash(directory); }

// The fallback is chosen at each call, so it follows a later SetProgramDir.
const std::string& DataDir() { return dataDirectory().empty() ? programDirectory() : dataDirectory(); }

std::string OptionsFile() { return ProgramDir() + "Optionen.ini"; }
std::string ChangelogFile() { return DataDir() + "Changelog.txt"; }
std::string StyleFile(const std::string& dbName)
{
    return dbName.empty() ? ProgramDir() + "Style.css" : inDatabase(dbName, "Style.css");
}
std::string ArticlesFile(const std::string& dbName) { return inDatabase(dbName, "Articles.db"); }
std::string HeaderFile(const std::string& dbName) { return inDatabase(dbName, "Header.db"); }
std::string HeaderTmpFile(const std::string& dbName) { return inDatabase(dbName, "Header.tmp"); }
std::string ArticlesTmpFile(const std::string& dbName) { return inDatabase(dbName, "Articles.tmp"); }
std::string NoticesFile(const std::string& dbName) { return inDatabase(dbName, "Notices.db"); }
std::string NoticesTmpFile(const std::string& dbName) { return inDatabase(dbName, "Notices.tmp"); }
std::string FavoritesFile(const std::string& dbName) { return inDatabase(dbName, "Favorites.db"); }

bool DirectoryExists(const std::string& path) { return directoryExists(path); }

bool IsSafeDatabaseName(const std::string& name)
{
    // A name must be a single path component: "." would mean the program directory itself, ".."
    // its parent, and a slash would lead elsewhere.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos) return false;
    // Control characters would reach terminals and logs as commands.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    // The program directory's own files: a database directory of that name
    // would stand where the program looks for the file.
    for (const char* own : {"Optionen.ini", "Changelog.txt", "Style.css", "Aufbewahrt"})
        if (::strcasecmp(name.c_str(), own) == 0) return false;
    // Bytes from 0x80 up, such as umlauts, pass thanks to the unsigned comparison, while
    // "optionen.INI" is refused because the own names are compared without letter case.
    return true;
}

std::vector<std::string> GetDatabaseDirectories()
{
    std::vector<std::string> names;
    // Closes the directory on every way out, exceptions included; after a failed opendir the
    // pointer is null and closedir is not called.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(ProgramDir().c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // Both entries are directories, so an Articles.db lying directly in one of them would
        // otherwise list it as a database.
        if (name == "." || name == "..") continue;
        if (!DirectoryExists(ProgramDir() + name)) continue;
        if (fileExists(ArticlesFile(name))) names.push_back(name);
    }
    // readdir promises no order. Names with equal keys, such as "Bar" and "Bär", are ordered by
    // their bytes, so the result is the same at each scan.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ka = sortKey(a), kb = sortKey(b);
        return ka != kb ? ka < kb : a < b;
    });
    return names;
}

void GetInstalledDatabases(std::vector<std::string>& list, const DatabaseProblemReporter& reportProblem)
{
    // The names are collected before the loop, so files moved by RestoreKeptStores cannot disturb
    // the directory scan. Found names are appended; what the list already holds stays.
    for (const std::string& name : GetDatabaseDirectories()) {
        // Caught per database, so an unreadable one is reported and the rest are still listed. One
        // that merely fails CheckDatabase is skipped without a report.
        try {
            const TQDHeaderPart reader(ArticlesFile(name), false);
            if (!reader.CheckDatabase(name)) continue;
            RestoreKeptStores(name); // a database installed again finds its reader's notes
            list.push_back(name);
        } catch (const Exception& e) {
            if (reportProblem) reportProblem(databaseUnreadableMessage(name, e));
        }
    }
}

} // namespace qd
