/*
 * Builds in memory the answers an update client can be given for one database. Manifest and
 * database file both end in fromFile, which works on a file on disk, so a manifest is first built
 * into a temporary one. fromFile settles the header bytes, derives the compressed form and the
 * digest from them, then renders one text answer per loaded article. Callers receive the finished
 * edition as a pointer to const.
 */
#include "Edition.h"

#include <cstdio>
#include <unistd.h>
#include <zlib.h>

#include "core/Exceptions.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/format/FileOps.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/install/Paths.h"
#include "core/text/Cp1252.h"
#include "core/update/Routines.h"

namespace qdtool {
namespace {

std::string compress(const std::string& bytes)
{
    // compressBound is the worst case for this input size, so the result fits. compress2 takes
    // length as the capacity and returns the real size in it, to which the string is then cut.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw qd::Exception("Der Header konnte nicht komprimiert werden.");
    out.resize(length);
    return out;
}

// The lines of an article-data answer, then the body as raw bytes. An empty
// body still gets its own (empty) line, so the answer has its fifth line.
std::string articleAnswer(const qd::TQDArticlePart& article)
{
    // A count precedes each list and tells how many lines follow: one per reference, three per
    // author, two per history entry. With Unix date 86400, empty lists and no body the answer is
    // 86400, 0, 0, 0 and an empty line.
    std::string text = std::to_string(qd::DateToUnixSeconds(article.Header.Date)) + "\r\n";
    auto line = [&text](const std::string& value) { text.append(value).append("\r\n"); };
    line(std::to_string(article.Verweise.Count()));
    for (const auto& ref : article.Verweise) line(std::to_string(ref.ID));
    line(std::to_string(article.Autoren.Count()));
    for (const auto& a : article.Autoren) {
        line(a.Name);
        line(a.Mail);
        line(a.Homepage);
    }
    line(std::to_string(article.Verlauf.Count()));
    for (const auto& v : article.Verlauf) {
        line(std::to_string(qd::DateToUnixSeconds(v.Date)));
        line(v.Kommentar);
    }
    text += article.Body;
    if (article.Body.empty()) text += "\r\n";
    return text;
}

class TempFile {
public:
    explicit TempFile(const std::string& bytes)
    {
        // mkstemp replaces the X's in place, hence a writable array.
        char name[] = "/tmp/quilldex-edition-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) throw qd::Exception(qd::ansi("Keine temporäre Datei"));
        ::close(fd);
        name_ = name;
        qd::writeFileAtomically(name_, bytes);
    }
    ~TempFile() { std::remove(name_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// An empty header means the file's own, its first DataStart bytes. Otherwise the given bytes are
// used, and the file supplies only name, date and articles.
std::shared_ptr<const Edition> fromFile(const std::string& fileName, std::string header, Edition::Damage damage)
{
    auto edition = std::make_shared<Edition>();
    {
        qd::TQDHeaderPart reader(fileName, false);
        if (!reader.Exists) throw qd::Exception("Die Datei '" + fileName + "' existiert nicht.");
        if (damage == Edition::Damage::Stop) {
            reader.CheckDatabase(""); // the reader's message for another format version
            if (!qd::IsSafeDatabaseName(reader.Info.DBName))
                throw qd::EQDDatabaseException("Der Datenbankname '" + reader.Info.DBName +
                                               qd::ansi("' taugt nicht als Verzeichnisname."));
        }
        edition->Name = reader.Info.DBName;
        edition->Stand = reader.Statistik.Stand;
        if (header.empty()) {
            const auto bytes = qd::readWholeFile(fileName);
            // The sign is tested before the cast, since a negative offset would become a huge
            // size. DataStart 500 in a file of 400 bytes is refused; an offset equal to the size
            // passes.
            if (!bytes || reader.Head.DataStart < 0 || static_cast<size_t>(reader.Head.DataStart) > bytes->size())
                throw qd::Exception("Die Datei '" + fileName + qd::ansi("' ist keine vollständige Datenbankdatei."));
            header = bytes->substr(0, static_cast<size_t>(reader.Head.DataStart));
        }
    }
    edition->Header = std::move(header);
    // Both results come from edition->Header, because header has been moved from. The digest
    // covers the inflated bytes, not the compressed ones.
    edition->Compressed = compress(edition->Header);
    edition->Digest = qd::MD5Hex(edition->Header);

    qd::TQDArticlePart article(edition->Name, fileName);
    const auto index = article.Container().IndexList; // keep the list alive while loading
    for (const qd::TIndexListEntry& entry : index->entries()) {
        try {
            article.Load(entry.ID);
        } catch (const qd::Exception&) {
            if (damage == Edition::Damage::Stop) throw;
            continue; // the server has no data for it
        }
        if (article.IsLoaded()) edition->Articles[entry.ID] = articleAnswer(article);
    }
    return edition;
}

} // namespace

std::string Edition::CheckAnswer() const { return std::to_string(qd::DateToUnixSeconds(Stand)) + "\r\n" + Digest; }

std::shared_ptr<const Edition> Edition::FromSource(const qd::DatabaseSource& source, Damage damage)
{
    // The temporary file lives until the return, when fromFile has taken what it needs into
    // memory. Its articles are combined with the header of a second, header-only build.
    const TempFile full(qd::buildDatabase(source));
    qd::WriteOptions headerOnly;
    headerOnly.HeaderOnly = true;
    return fromFile(full.name(), qd::buildDatabase(source, headerOnly), damage);
}

std::shared_ptr<const Edition> Edition::FromDatabaseFile(const std::string& fileName, Damage damage)
{
    return fromFile(fileName, {}, damage);
}

std::shared_ptr<const Edition> Edition::FromPath(const std::string& source, Damage damage)
{
    // The length test guards the subtraction: with four characters, size() - 5 would wrap around
    // and substr would throw.
    if (source.size() >= 5 && qd::ansiSameText(source.substr(source.size() - 5), ".json"))
        return FromSource(qd::loadManifestFile(source), damage);
    return FromDatabaseFile(source, damage);
}

} // namespace qdtool
