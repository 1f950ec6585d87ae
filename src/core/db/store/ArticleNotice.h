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
    // another program holds for writing raises EFOpenError; a damaged file
    // or one of another database gives no notes, without a message.
    explicit TQDArticleNotice(const std::string& dbName);

    // The note of article id, or "" when there is none (or it is unreadable).
    std::string GetNotice(int32_t id) const;

    // Stores text as the note of article id, replacing an earlier one, and
    // reopens the notes. The new file is written beside the old one and then
    // put in its place; on any failure EQDDatabaseException is raised and the
    // previous notes file stays as it was.
    void SaveNotice(int32_t id, const std::string& text);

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
};

} // namespace qd
