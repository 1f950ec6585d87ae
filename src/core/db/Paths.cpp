/*
 * Builds the path of each file the program keeps, and finds the databases among the subdirectories
 * of the program directory. That directory is one shared string, "./" until SetProgramDir replaces
 * it, and it ends in a slash so that names can be appended directly. Paths are put together afresh
 * on each call, so a later SetProgramDir affects only the paths asked for afterwards.
 */
#include "core/db/Paths.h"

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/db/ByteStream.h"
#include "core/db/FileOps.h"
#include "core/db/HeaderPart.h"

namespace qd {
namespace {

// A static inside the function is built on first use, so it is ready even for code that runs
// during static initialisation.
std::string& programDirectory()
{
    static std::string directory = "./";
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

// For "/a/b" this makes "/a" and then "/a/b"; the search starts at 1 to pass over the leading
// slash. Results are ignored, as a directory that already exists also makes mkdir fail.
void makeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

} // namespace

void SetProgramDir(const std::string& directory) { programDirectory() = withSlash(directory); }

const std::string& ProgramDir() { return programDirectory(); }

// Prefers the directory of the running executable if the user may write there, else a per-user
// data directory, which it creates. It only returns the path; SetProgramDir has to be called to
// use it.
std::string DefaultProgramDir()
{
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string exe(buffer, static_cast<size_t>(n));
        const std::string directory = exe.substr(0, exe.find_last_of('/') + 1);
        if (::access(directory.c_str(), W_OK) == 0) return directory;
    }
    std::string base;
    // A relative XDG_DATA_HOME is passed over, and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
    else base = "/tmp";
    const std::string directory = withSlash(base) + "quilldex";
    makeDirectories(directory);
    return withSlash(directory);
}

std::string OptionsFile() { return ProgramDir() + "Optionen.ini"; }
std::string ChangelogFile() { return ProgramDir() + "Changelog.txt"; }
// An empty name selects the style sheet shared by the program, any other the database's own.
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

// The name has to stay a single path component. A zero byte is refused because c_str() would end
// the path there.
bool IsSafeDatabaseName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A subdirectory counts as a database once it holds a regular Articles.db. The names come in the
// order readdir yields them, which is not sorted.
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

// Appends to the list without clearing it. A database is listed only if the name stored in it
// equals its directory's name; with another name it is skipped silently, while a different format
// version goes to the reporter, if one is set.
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
