#pragma once
// Every file name of the installation and how its path is formed: plain
// concatenation onto the program directory, never resolved against the
// current working directory.
#include <functional>
#include <string>
#include <vector>

namespace qd {

// The program directory in force for this process (with a trailing '/').
// The app and the tool set it once at start; tests set temporary directories.
void SetProgramDir(const std::string& directory);
const std::string& ProgramDir();

// The directory of the program's own read-only files (the change log); the
// program directory until set otherwise (Installation.h decides both).
void SetDataDir(const std::string& directory);
const std::string& DataDir();

std::string OptionsFile();
std::string ChangelogFile(); // in the data directory
std::string StyleFile(const std::string& dbName); // empty name: the shared one
std::string ArticlesFile(const std::string& dbName);
std::string HeaderFile(const std::string& dbName);
std::string HeaderTmpFile(const std::string& dbName);
std::string ArticlesTmpFile(const std::string& dbName);
std::string NoticesFile(const std::string& dbName);
std::string NoticesTmpFile(const std::string& dbName);
std::string FavoritesFile(const std::string& dbName);

bool DirectoryExists(const std::string& path);

// A name from outside (a chosen file, a server) may become a directory only
// when it is one path component: not empty, no '\', '/' or ':', not "." or
// "..", no control character (below 0x20, and 0x7F), and none of the
// program directory's own file names in any letter case.
bool IsSafeDatabaseName(const std::string& name);

// Reports a version mismatch of one database; the scan goes on.
using VersionMismatchReporter = std::function<void(const std::string& message)>;

// Appends every installed, compatible database of the program directory, in
// directory order. Other failures propagate; names appended before stay.
void GetInstalledDatabases(std::vector<std::string>& list, const VersionMismatchReporter& reportMismatch);

// The directories of the program directory that hold an "Articles.db", in
// directory order, without opening a file: the candidates of a scan that
// checks every database itself and goes on past one it cannot read.
std::vector<std::string> GetDatabaseDirectories();

} // namespace qd
