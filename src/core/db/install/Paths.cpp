#include "core/db/install/Paths.h"

#include <dirent.h>
#include <memory>
#include <strings.h>

#include "core/Exceptions.h"
#include "core/db/format/ByteStream.h"
#include "core/db/format/FileOps.h"
#include "core/db/read/HeaderPart.h"

namespace qd {
namespace {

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

std::string inDatabase(const std::string& dbName, const char* file)
{
    return ProgramDir() + dbName + "/" + file;
}

} // namespace

void SetProgramDir(const std::string& directory) { programDirectory() = withSlash(directory); }

const std::string& ProgramDir() { return programDirectory(); }

void SetDataDir(const std::string& directory) { dataDirectory() = directory.empty() ? "" : withSlash(directory); }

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
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos) return false;
    // Control characters would reach terminals and logs as commands.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    // The program directory's own files: a database directory of that name
    // would stand where the program looks for the file.
    for (const char* own : {"Optionen.ini", "Changelog.txt", "Style.css"})
        if (::strcasecmp(name.c_str(), own) == 0) return false;
    return true;
}

std::vector<std::string> GetDatabaseDirectories()
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(ProgramDir().c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!DirectoryExists(ProgramDir() + name)) continue;
        if (fileExists(ArticlesFile(name))) names.push_back(name);
    }
    return names;
}

void GetInstalledDatabases(std::vector<std::string>& list, const VersionMismatchReporter& reportMismatch)
{
    for (const std::string& name : GetDatabaseDirectories()) {
        TQDHeaderPart reader(ArticlesFile(name), false);
        try {
            if (reader.CheckDatabase(name)) list.push_back(name);
        } catch (const EQDDatabaseException& e) {
            if (reportMismatch) reportMismatch(e.what());
        }
    }
}

} // namespace qd
