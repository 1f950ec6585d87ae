// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/db/read/ArticlePart.h"

#include <utility>

#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {
constexpr int64_t kCountsSize = 12; // reference, author and history counts
}

std::string articleNotFoundMessage(int32_t id)
{
    return ansi("Der Artikel mit der ID ") + std::to_string(id) +
           ansi(" konnte nicht gefunden werden. Wahrscheinlich ist die Datenbank beschädigt.\r\n\r\n"
                "Versuchen Sie die Datenbank neu zu installieren. Sollte der Fehler danach immer noch bestehen, "
                "wenden Sie sich an den Herausgeber der Datenbank.");
}

std::string databaseMissingMessage(const std::string& dbName)
{
    return "Die Datenbank '" + dbName + "' ist nicht vorhanden. Bitte installieren Sie sie neu.";
}

std::string articleDamagedMessage(const std::string& dbName, const std::string& title, int32_t id)
{
    return "Die Datenbank '" + dbName + ansi("' ist beschädigt (die Daten des Artikels '") + title + "' (ID " +
           std::to_string(id) + ") sind nicht lesbar). Bitte installieren Sie sie neu.";
}

std::string databaseUnreadableMessage(const std::string& dbName, const std::exception& failure)
{
    if (dynamic_cast<const EFOpenError*>(&failure))
        return "Die Datenbank '" + dbName + "' kann nicht gelesen werden. " + failure.what();
    std::string reason;
    if (dynamic_cast<const EReadError*>(&failure)) reason = ansi("die Datei ist unvollständig");
    else if (dynamic_cast<const EZDecompressionError*>(&failure)) reason = "gepackte Daten sind fehlerhaft";
    else return failure.what(); // the core's own messages say it in words already
    return "Die Datenbank '" + dbName + ansi("' ist beschädigt (") + reason +
           ansi("). Bitte installieren Sie sie neu.");
}

TQDArticlePart::TQDArticlePart(const std::string& dbName) : DBName(dbName) { open(ArticlesFile(dbName)); }

TQDArticlePart::TQDArticlePart(std::string dbName, const std::string& fileName) : DBName(std::move(dbName))
{
    open(fileName);
}

void TQDArticlePart::open(const std::string& fileName)
{
    fileName_ = fileName;
    container_ = std::make_unique<TQDStream>(fileName, true, omReadShared);
    if (!container_->Exists) throw EQDDatabaseException(databaseMissingMessage(DBName));
    Head = container_->ReadHead();
    // The texts of a reference are read when it is asked for, and the
    // reading of a data block goes on where it was. A record the file cannot
    // hold gives empty texts, like an id the index does not know.
    Verweise.SetLookup([this](int32_t id, TArticleHeader& header) {
        try {
            std::optional<TArticleHeader> found = container_->ReadArticleByID(id, true);
            if (!found) return false;
            header = std::move(*found);
            return true;
        } catch (const EReadError&) {
            return false;
        }
    });
}

bool TQDArticlePart::blockInsideFile() const
{
    return container_->Stream->reaches(static_cast<int64_t>(Head.DataStart) + Header.DataOffset + kCountsSize);
}

void TQDArticlePart::Load(int32_t id)
{
    ID = id;
    const std::optional<TArticleHeader> record = container_->ReadArticleByID(id, false);
    if (record) Header = *record;
    Found = record.has_value() && (Header.Loaded == 0 || blockInsideFile());
    if (!record) throw EQDArticleException(articleNotFoundMessage(id));

    Verlauf.Clear();
    Verweise.Clear();
    Autoren.Clear();
    Body.clear();
    // An article whose data were never downloaded may point past the end of
    // the file (normal after an update without fetching); it is present
    // without data. Data said to be present but outside the file, cut or
    // garbled mean damage.
    if (Header.Loaded == 0) return;
    if (!Found) damaged();
    try {
        readBlock();
    } catch (const EReadError&) {
        damaged();
    }
}

void TQDArticlePart::readBlock()
{
    TQDStream& s = *container_;
    s.Seek(static_cast<int64_t>(Head.DataStart) + Header.DataOffset, soBeginning);
    const auto count = [&s, this] {
        const int32_t n = s.ReadInteger();
        if (n < 0) damaged();
        return n;
    };
    const int32_t refCount = count();
    // Every reference costs a read that fails at the end of the file; only an
    // absurd count is worth asking the file size for at once.
    constexpr int32_t kPlausibleReferences = 4096;
    if (refCount > kPlausibleReferences && !s.HasBytes(static_cast<int64_t>(refCount) * 4)) throw EReadError();
    for (int32_t i = 0; i < refCount; ++i) Verweise.Add(s.ReadInteger());
    const int32_t authorCount = count();
    for (int32_t i = 0; i < authorCount; ++i) Autoren.Add(s.ReadAutor());
    const int32_t historyCount = count();
    for (int32_t i = 0; i < historyCount; ++i) Verlauf.Add(s.ReadVerlauf());
    Body = s.ReadString(Header.BodyLength);
}

void TQDArticlePart::damaged() const { throw EQDArticleDamaged(articleDamagedMessage(DBName, Header.Title, ID)); }

} // namespace qd
