#include "core/db/store/Favorites.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "core/Exceptions.h"
#include "core/SystemError.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/db/format/QDStream.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

int64_t tagSize(const std::string& dbName) { return 4 + static_cast<int64_t>(dbName.size()); }

void appendInt32(std::string& bytes, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
}

// The whole file: tag, count and the ids.
std::string fileBytes(const std::string& dbName, const std::vector<int32_t>& ids)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(tagSize(dbName)) + 4 + 4 * ids.size());
    appendInt32(bytes, static_cast<int32_t>(dbName.size()));
    bytes += dbName;
    appendInt32(bytes, static_cast<int32_t>(ids.size()));
    for (int32_t id : ids) appendInt32(bytes, id);
    return bytes;
}

// The tag is the database's name, and behind it lie the count and at least
// one id, all whole int32 values. A file too short to hold its tag is no
// valid file either.
bool validLayout(TQDAdditionalStream& file, const std::string& dbName)
{
    try {
        if (!file.CheckTag(dbName)) return false;
    } catch (const EReadError&) {
        return false;
    }
    const int64_t rest = file.Size() - tagSize(dbName);
    return rest - 8 >= 0 && rest % 4 == 0;
}

} // namespace

TQDFavorites::TQDFavorites(const std::string& dbName) : DBName(dbName)
{
    if (fileExists(FavoritesFile(DBName))) load();
}

void TQDFavorites::load()
{
    TQDAdditionalStream file(FavoritesFile(DBName), omReadDenyWrite);
    if (!file.Stream) return; // gone since it was looked for
    valid_ = validLayout(file, DBName);
    if (!valid_) return;
    TQDStream database(ArticlesFile(DBName), true, omReadDenyWrite);
    file.SetPosition(tagSize(DBName));
    // A count beyond the ids stored (a write cut short, another program) is
    // read as far as the ids go, like the notes' cut table; the next Add
    // writes the count from the size and so repairs the file.
    const int64_t stored = file.Remaining() / 4 - 1;
    const int64_t count = std::min<int64_t>(file.ReadInteger(), stored);
    for (int64_t i = 0; i < count; ++i) {
        const int32_t id = file.ReadInteger();
        if (database.Exists && database.FindArticle(id)) items_.push_back(std::to_string(id));
    }
}

bool TQDFavorites::IsFavorite(int32_t id) const
{
    return std::find(items_.begin(), items_.end(), std::to_string(id)) != items_.end();
}

void TQDFavorites::Add(int32_t id)
{
    if (IsFavorite(id)) return;
    auto file = std::make_unique<TQDAdditionalStream>(FavoritesFile(DBName), valid_ ? omWriteDenyWrite : omCreate);
    if (!file->Stream) // a valid file that vanished in between
        file = std::make_unique<TQDAdditionalStream>(FavoritesFile(DBName), omCreate);
    if (file->Size() == 0) {
        file->WriteTag(DBName);
        file->WriteInteger(1);
        file->WriteInteger(id);
    } else {
        // The id goes first and the count, derived from the size, after it:
        // a write cut short leaves a count that is too small, which the next
        // Add repairs, never one that points past the end of the file.
        file->Seek(0, soEnd);
        file->WriteInteger(id);
        file->SetPosition(tagSize(DBName));
        file->WriteInteger(static_cast<int32_t>((file->Size() - tagSize(DBName)) / 4 - 1));
    }
    items_.push_back(std::to_string(id));
    valid_ = true;
}

void TQDFavorites::Rewrite(const std::vector<int32_t>& ids)
{
    std::vector<int32_t> unique;
    std::unordered_set<int32_t> seen;
    for (int32_t id : ids)
        if (seen.insert(id).second) unique.push_back(id);

    const std::string fileName = FavoritesFile(DBName);
    // Holding the old file's write lock keeps out an Add of another user
    // that would otherwise append to the file being replaced.
    std::unique_ptr<TQDAdditionalStream> old;
    if (fileExists(fileName)) old = std::make_unique<TQDAdditionalStream>(fileName, omWriteDenyWrite);
    if (unique.empty()) {
        if (std::remove(fileName.c_str()) != 0 && errno != ENOENT)
            throw Exception("Die Datei '" + fileName + ansi("' konnte nicht gelöscht werden: ") +
                            systemErrorText(errno));
    } else {
        writeFileAtomically(fileName, fileBytes(DBName, unique));
    }
    items_.clear();
    for (int32_t id : unique) items_.push_back(std::to_string(id));
    valid_ = !unique.empty();
}

} // namespace qd
