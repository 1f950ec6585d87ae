// SPDX-License-Identifier: GPL-3.0-or-later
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
std::string ChangelogFile();                      // in the data directory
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
// program directory's own file names (nor "Aufbewahrt", where the notes of
// removed databases are kept) in any letter case.
bool IsSafeDatabaseName(const std::string& name);

// Reports one database that cannot be listed (another format version, a
// damaged or unreadable file) with its whole message; the scan goes on.
using DatabaseProblemReporter = std::function<void(const std::string& message)>;

// Appends every installed, compatible, readable database of the program
// directory, in the order of GetDatabaseDirectories. Every other one is
// reported and left out.
void GetInstalledDatabases(std::vector<std::string>& list, const DatabaseProblemReporter& reportProblem);

// The directories of the program directory that hold an "Articles.db",
// without opening a file: the candidates of a scan that checks every
// database itself and goes on past one it cannot read. Sorted by name
// without regard to letter case (then byte for byte), so every list of
// databases, and the shortcuts Ctrl+1...9 of the menu, keep their order
// when a database is installed.
std::vector<std::string> GetDatabaseDirectories();

} // namespace qd
