/*
 * Installs a database file into a directory of its own, checks and copies a newer file over an
 * installed one, and clears away what a failed run left. A candidate goes through readHeader and
 * isCompleteDatabaseFile before InstallDatabaseFile copies it. ReplaceDatabaseFile does not look
 * at the content, so CheckDatabaseFileUpdate belongs before it. Both copies go through
 * copyFileAtomically, where an empty result means success and other text is the reason for the
 * user. The cleanup compares the program directory with a snapshot taken before the run.
 */
#include "core/update/DatabaseFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/SystemError.h"
#include "core/db/format/FileOps.h"
#include "core/db/format/QDStream.h"
#include "core/db/install/Paths.h"
#include "core/db/read/HeaderPart.h"
#include "core/text/Cp1252.h"
#include "core/update/DataRegion.h"
#include "core/update/QDUpdate.h"

namespace qd {
namespace {

namespace fs = std::filesystem;

constexpr const char* kArticlesFileName = "Articles.db";

std::string notADatabaseMessage(const std::string& path)
{
    return "Bei der Datei '" + path + ansi("' handelt es sich um keine gültige Quilldex Datenbankdatei.");
}

std::string notThisDatabaseMessage(const std::string& path, const std::string& dbName)
{
    return "Bei der Datei '" + path + ansi("' handelt es sich um keine gültige Datenbankdatei für die Datenbank '") +
           dbName + "'.";
}

// The header reader of a file, or null when the file is too short or too
// damaged to be read as a database at all.
std::unique_ptr<TQDHeaderPart> readHeader(const std::string& fileName)
{
    // EReadError alone becomes null; other exceptions pass through to the caller with their own
    // message.
    try {
        return std::make_unique<TQDHeaderPart>(fileName, false);
    } catch (const EReadError&) {
        return nullptr;
    }
}

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // Compares the files themselves and not the spelling of the paths, so a link to the installed
    // file is recognised too. An error, such as a missing file, counts as different.
    return fs::equivalent(a, b, ec) && !ec;
}

std::set<std::string> entriesOf(const fs::path& directory)
{
    std::set<std::string> names;
    std::error_code ec;
    // An error ends the loop without an exception, and the names gathered so far are returned.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

} // namespace

bool isCompleteDatabaseFile(const std::string& fileName)
{
    try {
        TQDStream stream(fileName, true, omReadShared);
        if (!stream.Exists) return false;
        const int64_t size = stream.Size();
        const TFileHead head = stream.ReadHead();
        // The areas have to follow one another: index, tree, data. DataStart may equal the file
        // size, as in a file without data blocks.
        if (head.TreeStart < kIndexPosition || head.TreeStart > size || head.DataStart < head.TreeStart ||
            head.DataStart > size)
            return false;
        for (const TIndexListEntry& entry : stream.IndexList->entries()) {
            const std::optional<TArticleHeader> found = stream.ReadArticleByID(entry.ID, false);
            if (!found) return false;
            const TArticleHeader& record = *found;
            // A record that is not marked as loaded has no block to measure, and its offset is not
            // looked at.
            if (!record.Loaded) continue;
            if (record.DataOffset < 0) return false;
            const int64_t start = static_cast<int64_t>(head.DataStart) + record.DataOffset;
            const auto length = dataBlockLength(stream, start, size, record.BodyLength);
            // With DataStart 1000, an offset of 200 and a length of 300, the file needs at least
            // 1500 bytes.
            if (!length || start + *length > size) return false;
        }
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

std::string InstallDatabaseFile(const std::string& path)
{
    if (!fileExists(path)) throw EQDDatabaseException("Die Datei '" + path + "' existiert nicht.");
    std::string name;
    {
        // The inner scope destroys the header reader before the file is opened again for the full
        // check and the copy.
        const auto header = readHeader(path);
        if (!header || !header->CheckDatabase("")) throw EQDDatabaseException(notADatabaseMessage(path));
        name = header->Info.DBName;
    }
    // The name comes out of the file and becomes a directory name, so it is checked before a path
    // is built from it.
    if (!IsSafeDatabaseName(name) || !isCompleteDatabaseFile(path))
        throw EQDDatabaseException(notADatabaseMessage(path));
    const std::string target = ArticlesFile(name);
    if (fileExists(target)) throw EQDDatabaseException("Die Datenbank '" + name + "' ist bereits installiert.");

    const std::string directory = ProgramDir() + name;
    // mkdir also fails when the directory exists already. Past this line the directory is
    // therefore a new one, and the rmdir below cannot hit an older one.
    if (::mkdir(directory.c_str(), 0755) != 0)
        throw EQDDatabaseException(fileNotReplacedMessage(target, path, systemErrorText(errno)));
    const std::string reason = copyFileAtomically(path, target, false);
    if (!reason.empty()) {
        ::rmdir(directory.c_str()); // created just now and empty again
        throw EQDDatabaseException(fileNotReplacedMessage(target, path, reason));
    }
    return name;
}

TDatabaseFileEditions CheckDatabaseFileUpdate(const std::string& dbName, const std::string& path,
                                              const LocaleFormats& formats)
{
    const auto chosen = readHeader(path);
    // Read without readHeader: an installed file that cannot be read raises its own exception and
    // not the message about the chosen file.
    const TQDHeaderPart installed(ArticlesFile(dbName), false);
    if (!chosen || !chosen->CheckDatabase(dbName) || !isCompleteDatabaseFile(path))
        throw EQDDatabaseException(notThisDatabaseMessage(path, dbName));
    TDatabaseFileEditions editions;
    editions.Installed = installed.Statistik.Stand;
    editions.Chosen = chosen->Statistik.Stand;
    // Editions compare as numbers: 45000 against an installed 45001 is refused, 45001 against
    // 45001 passes.
    if (editions.Chosen < editions.Installed)
        throw EQDDatabaseException(
            "Stand der installierten Datenbank: " + formats.formatDate(editions.Installed) +
            ansi("\r\nStand der gewählten Datenbankdatei: ") + formats.formatDate(editions.Chosen) +
            ansi("\r\n\r\nDie gewählte Datenbankdatei ist älter als die bereits installierte Version. "
                 "Ein Update ist nicht möglich."));
    return editions;
}

void ReplaceDatabaseFile(const std::string& dbName, const std::string& path)
{
    const std::string target = ArticlesFile(dbName);
    // Renaming a copy over the file itself would succeed without changing
    // anything, and a user who picked the installed file by mistake should
    // hear that nothing was updated.
    if (sameFile(path, target))
        throw EQDDatabaseException(fileNotReplacedMessage(target, path, systemErrorText(EBUSY)));
    const std::string reason = copyFileAtomically(path, target, true);
    if (!reason.empty()) throw EQDDatabaseException(fileNotReplacedMessage(target, path, reason));
}

TProgramDirSnapshot::TProgramDirSnapshot()
{
    const fs::path root(ProgramDir());
    for (const std::string& name : entriesOf(root)) {
        std::error_code ec;
        // A plain file gets an entry with an empty set, because RemoveLeftovers takes a missing
        // key to mean that the name is new.
        directories_[name] = fs::is_directory(root / name, ec) ? entriesOf(root / name) : std::set<std::string>();
    }
}

void TProgramDirSnapshot::RemoveLeftovers(const std::string& dbName) const
{
    // The name becomes part of a path that is deleted recursively, so one that could lead
    // elsewhere ends the cleanup here.
    if (!IsSafeDatabaseName(dbName)) return;
    const fs::path directory = fs::path(ProgramDir()) / dbName;
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) return;
    const auto before = directories_.find(dbName);
    const bool isNew = before == directories_.end();
    // Three cases follow: a new directory without a database goes whole, a new one with a database
    // keeps just that file, and an older one loses what the snapshot does not list. If the
    // snapshot held "Articles.db" and "a", and "b" has appeared, "b" alone is removed.
    if (isNew && !fs::exists(directory / kArticlesFileName, ec)) {
        fs::remove_all(directory, ec);
        return;
    }
    // entriesOf has collected the names before the first removal, so the directory is not changed
    // while it is being listed.
    for (const std::string& name : entriesOf(directory))
        if (name != kArticlesFileName && (isNew || !before->second.count(name))) fs::remove_all(directory / name, ec);
}

TUpdateLeftovers::~TUpdateLeftovers()
{
    try {
        // The name is asked for now and not at construction, so a name that became known during
        // the run counts. The update object has to outlive this one. An exception leaving a
        // destructor would end the program, hence the catch.
        before_.RemoveLeftovers(update_.DatabaseName());
    } catch (...) {
    }
}

} // namespace qd
