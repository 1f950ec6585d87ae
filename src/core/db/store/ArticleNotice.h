// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The notes store: one personal note per article, kept in "Notices.db" in
// the database's directory, apart from the database file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/db/format/QDStream.h"

namespace qd {

class TQDArticleNotice {
public:
    // Opens the notes of dbName when its notes file exists. A file that
    // another program holds for writing raises EFOpenError; of a damaged
    // file the notes that can be read are offered.
    explicit TQDArticleNotice(std::string dbName);

    // The note of article id, or "" when there is none (or it is unreadable).
    std::string GetNotice(int32_t id) const;

    // Stores text as the note of article id, replacing an earlier one, and
    // reopens the notes. The new file is written beside the old one and then
    // put in its place; on any failure EQDDatabaseException is raised and the
    // previous notes file stays as it was. A notes file that could not be
    // read whole (or belongs to another database) is first kept beside it
    // (DamagedFile.h); KeptDamagedMessage() then tells the reader where.
    void SaveNotice(int32_t id, const std::string& text);

    // After SaveNotice: the message about the damaged notes file it kept,
    // or empty.
    const std::string& KeptDamagedMessage() const { return keptMessage_; }

    // The table in file order (ID = article id, Position = relative position
    // of the note in the notes area), or null when there are no usable notes.
    const TQDIndexList* IndexList() const { return indexList_.get(); }

    const std::string DBName;

private:
    void openNotes();
    void closeNotes();
    // The note of one table entry; nullopt when it lies outside the file.
    std::optional<std::string> readNote(const TIndexListEntry& entry) const;
    void writeAndReplace(int32_t id, const std::string& text);

    std::unique_ptr<TQDIndexList> indexList_;
    std::unique_ptr<TQDAdditionalStream> notes_;
    int64_t notesArea_ = 0; // file position of the notes area
    bool damaged_ = false;  // the notes file could not be read whole
    std::string keptMessage_;
};

} // namespace qd
