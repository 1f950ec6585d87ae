#include "core/db/store/ArticleNotice.h"

#include <cstdio>
#include <iterator>
#include <map>

#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

constexpr int64_t kEntrySize = 8; // article id, relative position

std::string notSavedMessage(const std::string& reason)
{
    return ansi("Die Notiz konnte nicht gespeichert werden. Die bisher gespeicherten Notizen bleiben "
                "unverändert.\r\n\r\n") +
           reason;
}

int32_t checkedInt32(int64_t value)
{
    if (value > INT32_MAX) throw Exception(ansi("Die Notizen sind zu groß, um gespeichert zu werden."));
    return static_cast<int32_t>(value);
}

} // namespace

TQDArticleNotice::TQDArticleNotice(const std::string& dbName) : DBName(dbName)
{
    if (fileExists(NoticesFile(DBName))) openNotes();
}

void TQDArticleNotice::openNotes()
{
    notes_ = std::make_unique<TQDAdditionalStream>(NoticesFile(DBName), omReadDenyWrite);
    if (!notes_->Stream) { // gone since it was looked for
        closeNotes();
        return;
    }
    try {
        if (!notes_->CheckTag(DBName)) {
            closeNotes();
            return;
        }
        const int32_t count = notes_->ReadInteger();
        // A table that ends inside the file's end is a file cut short.
        if (count < 0 || count * kEntrySize > notes_->Remaining()) throw EReadError();
        auto list = std::make_unique<TQDIndexList>();
        list->Reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            TIndexListEntry entry;
            entry.ID = notes_->ReadInteger();
            entry.Position = notes_->ReadInteger();
            list->Add(entry);
        }
        notesArea_ = notes_->Position();
        indexList_ = std::move(list);
    } catch (const Exception&) {
        // Damaged: the database has no usable notes, without a message.
        closeNotes();
    }
}

void TQDArticleNotice::closeNotes()
{
    indexList_.reset();
    notes_.reset();
    notesArea_ = 0;
}

std::optional<std::string> TQDArticleNotice::readNote(const TIndexListEntry& entry) const
{
    if (entry.Position < 0) return std::nullopt;
    try {
        notes_->Seek(notesArea_ + entry.Position, soBeginning);
        const int32_t length = notes_->ReadInteger();
        if (length < 0 || length > notes_->Remaining()) return std::nullopt;
        return notes_->ReadString(length);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

std::string TQDArticleNotice::GetNotice(int32_t id) const
{
    if (!indexList_) return {};
    // Of several entries of one id (a damaged table) the last one counts:
    // only it is read, so a table of one id cannot make reading quadratic.
    const auto& entries = indexList_->entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->ID == id) return readNote(*entry).value_or(std::string());
    return {};
}

void TQDArticleNotice::SaveNotice(int32_t id, const std::string& text)
{
    try {
        writeAndReplace(id, text);
    } catch (const Exception& e) {
        throw EQDDatabaseException(notSavedMessage(e.what()));
    }
    closeNotes();
    openNotes();
}

// Writes the complete new notes file as "Notices.tmp", forces it to the disk
// and renames it over "Notices.db" while still holding its lock, so no other
// saver can start on the same temporary in between. Until the rename the old
// notes file is untouched; a failure removes the temporary.
void TQDArticleNotice::writeAndReplace(int32_t id, const std::string& text)
{
    const std::string temporary = NoticesTmpFile(DBName);
    TQDAdditionalStream out(temporary, omCreate); // refused when another save holds it
    // Removed while the lock is still held; not once it has become the notes file.
    ScopeExit removeTemporary([&temporary] { std::remove(temporary.c_str()); });
    auto scratch = TQDStream::CreateInMemory();
    out.WriteTag(DBName);
    out.WriteInteger(0); // the count follows once the table is written
    if (indexList_) {
        // The bytes of the old notes that are copied, by start and end:
        // entries whose notes share bytes (a damaged or hostile table)
        // would copy them again and again.
        std::map<int64_t, int64_t> copied;
        auto overlapsCopied = [&copied](int64_t start, int64_t end) {
            const auto next = copied.lower_bound(start);
            if (next != copied.end() && next->first < end) return true;
            return next != copied.begin() && std::prev(next)->second > start;
        };
        for (const TIndexListEntry& entry : indexList_->entries()) {
            if (entry.ID == id) continue;
            // Notes of length 0 are dropped; so is a note that cannot be
            // read any more, which GetNotice already shows as empty, and
            // one whose bytes a note copied before uses.
            const std::optional<std::string> note = readNote(entry);
            if (!note || note->empty()) continue;
            const int64_t start = entry.Position, end = start + 4 + static_cast<int64_t>(note->size());
            if (overlapsCopied(start, end)) continue;
            copied.emplace(start, end);
            out.WriteInteger(entry.ID);
            out.WriteInteger(checkedInt32(scratch->Position()));
            scratch->WriteInteger(checkedInt32(static_cast<int64_t>(note->size())));
            scratch->WriteString(*note);
        }
    }
    out.WriteInteger(id);
    out.WriteInteger(checkedInt32(scratch->Position()));
    scratch->WriteInteger(checkedInt32(static_cast<int64_t>(text.size())));
    scratch->WriteString(text);

    const int64_t tagSize = 4 + static_cast<int64_t>(DBName.size());
    out.Seek(tagSize, soBeginning);
    out.WriteInteger(checkedInt32((out.Size() - 4 - tagSize) / kEntrySize));
    out.Seek(0, soEnd);
    scratch->SetPosition(0);
    out.CopyFrom(*scratch, scratch->Size());
    out.Stream->flush();
    replaceFileAtomically(temporary, NoticesFile(DBName));
    removeTemporary.release();
}

} // namespace qd
