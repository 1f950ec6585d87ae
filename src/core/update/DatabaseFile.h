#pragma once
// Installing a database from a file the user already has, and replacing an
// installed database with a newer file of the same database. The installed
// "Articles.db" is only ever replaced whole: the file is copied to a
// temporary beside it, flushed and renamed.
#include <map>
#include <set>
#include <string>

#include "core/text/DateTime.h"

namespace qd {

class TQDUpdate;

// Whether the file is a database whose frame, index, category tree and every
// data block the index marks as loaded lie inside the file; false for a
// missing, truncated or unreadable file. The format version is not judged.
bool isCompleteDatabaseFile(const std::string& fileName);

// Installs the database file at path as the "Articles.db" of a new directory
// named after the database. Returns the database's name. Every failure raises
// EQDDatabaseException with the user's message (a file of another format
// version: the header reader's message); what the installation created is
// removed again then.
std::string InstallDatabaseFile(const std::string& path);

// The editions of an installed database and of a file meant to replace it.
struct TDatabaseFileEditions {
    TDateTime Installed = 0;
    TDateTime Chosen = 0;
};

// Checks that path holds the database dbName, complete and in this program's
// format version, and that it is not older than the installed edition (an
// equal date is accepted). Raises EQDDatabaseException with the user's
// message; dates in the formats' short date form.
TDatabaseFileEditions CheckDatabaseFileUpdate(const std::string& dbName, const std::string& path,
                                              const LocaleFormats& formats);

// Replaces the installed "Articles.db" of dbName with a copy of path, whole or
// not at all. The installed file itself as path fails like a copy that cannot
// be made. Raises EQDDatabaseException with the overwrite message.
void ReplaceDatabaseFile(const std::string& dbName, const std::string& path);

// The entries of the program directory and of each directory in it, taken
// before an installation or update, so that what a failed one left behind
// can be removed and the program directory is as it was.
class TProgramDirSnapshot {
public:
    TProgramDirSnapshot();

    // Removes what appeared in the database's directory since the snapshot,
    // never "Articles.db"; a directory that is new and holds no
    // "Articles.db" goes as a whole. Names that are not a plain directory
    // name are left alone. Failures to remove are ignored.
    void RemoveLeftovers(const std::string& dbName) const;

private:
    std::map<std::string, std::set<std::string>> directories_;
};

// Whatever an install or update run does not end with an installed database
// leaves the program directory as it was: made before the run, this removes
// on its way out what the run left in the directory of the update's database
// (a header, a half-built file, a new directory holding no database). The
// viewer's dialogs and the tool both clean up through it.
class TUpdateLeftovers {
public:
    explicit TUpdateLeftovers(const TQDUpdate& update) : update_(update) {}
    // Failures (even running out of memory) are ignored: the run's own
    // outcome is what the caller reports.
    ~TUpdateLeftovers();
    TUpdateLeftovers(const TUpdateLeftovers&) = delete;
    TUpdateLeftovers& operator=(const TUpdateLeftovers&) = delete;

private:
    const TQDUpdate& update_;
    const TProgramDirSnapshot before_;
};

} // namespace qd
