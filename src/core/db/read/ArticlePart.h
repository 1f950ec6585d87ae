// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The article reader: loads one article at a time by id, header record and
// data block (references, authors, change history, body).
#include <memory>
#include <string>

#include "core/db/format/QDStream.h"
#include "core/db/read/Lists.h"

namespace qd {

class TQDArticlePart {
public:
    // Opens the database file of dbName with its index; throws
    // EQDDatabaseException when the file is missing.
    explicit TQDArticlePart(const std::string& dbName);
    // Opens an explicit database file (the tool and tests name files directly).
    TQDArticlePart(std::string dbName, const std::string& fileName);
    // Verweise reads through this reader's file.
    TQDArticlePart(const TQDArticlePart&) = delete;
    TQDArticlePart& operator=(const TQDArticlePart&) = delete;

    // Makes article id the current one. An article the index knows but whose
    // data have not been downloaded yet loads as present without data; one
    // whose data are present but unreadable throws EQDArticleDamaged.
    void Load(int32_t id);
    bool IsLoaded() const { return Header.Loaded != 0; }

    std::string DBName;
    int32_t ID = 0;
    TArticleHeader Header;
    TFileHead Head;
    bool Found = false;
    TQDAutorenList Autoren;
    TQDVerlaufList Verlauf;
    TQDVerweisList Verweise;
    std::string Body;

    TQDStream& Container() { return *container_; }
    const std::string& FileName() const { return fileName_; }

private:
    void open(const std::string& fileName);
    bool blockInsideFile() const;
    void readBlock();
    [[noreturn]] void damaged() const;

    std::string fileName_;
    std::unique_ptr<TQDStream> container_;
};

std::string articleNotFoundMessage(int32_t id);
std::string databaseMissingMessage(const std::string& dbName);
// "Die Datenbank 'X' ist beschädigt (die Daten des Artikels 'T' (ID n) …)."
std::string articleDamagedMessage(const std::string& dbName, const std::string& title, int32_t id);
// Why the database dbName could not be read, in a reader's words and whole:
// "Die Datenbank 'X' ist beschädigt (…)." for a file cut short or with
// damaged packed data, the reason the file could not be opened, and the
// core's own messages (an incompatible version, a missing article) as they
// are.
std::string databaseUnreadableMessage(const std::string& dbName, const std::exception& failure);

} // namespace qd
