// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/db/store/ArticleNotice.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::int32;
using qdtest::TempDir;

namespace {

// A four-byte length followed by the bytes, with no terminator. "gut" therefore takes 7 bytes,
// which is why a note stored behind it has position 7.
std::string longString(const std::string& s) { return int32(static_cast<int32_t>(s.size())) + s; }

// A notes file of Demo from its table and notes area.
std::string notesFile(const std::vector<std::pair<int32_t, int32_t>>& table, const std::string& area,
                      const std::string& tag = "Demo", std::optional<int32_t> count = std::nullopt)
{
    // A given count overrides the real table size, so a damaged file can claim more entries than
    // it holds, or a negative number of them.
    std::string bytes = longString(tag) + int32(count.value_or(static_cast<int32_t>(table.size())));
    // Positions count from the start of the notes area, not of the file, so the first note is at 0
    // however long the table is.
    for (const auto& [id, position] : table) bytes += int32(id) + int32(position);
    return bytes + area;
}

// Each test gets its own temporary program directory with an empty Demo folder. NoticesFile
// resolves against that directory, so SetUp has to set it before a test asks for a path.
class ArticleNoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.path());
        std::filesystem::create_directories(dir.file("Demo"));
    }
    std::string stored() const { return qdtest::readFile(NoticesFile("Demo")); }
    // The copies kept beside the notes file, by name.
    std::vector<std::string> keptCopies() const
    {
        std::vector<std::string> names;
        // The prefix ends in a dot, so the notes file itself is not counted as a copy.
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("Demo")))
            if (entry.path().filename().string().rfind("Notices.db.", 0) == 0) names.push_back(entry.path().string());
        // Directory iteration has no defined order. Sorting makes the indexes stable and puts a
        // name before the same name with a suffix.
        std::sort(names.begin(), names.end());
        return names;
    }
    void store(const std::string& bytes) const { qdtest::writeFile(NoticesFile("Demo"), bytes); }

    TempDir dir;
};

// Holds an exclusive lock on a file the way another saver would.
class ForeignLock {
public:
    // O_CREAT lets the lock be taken on a temporary that does not exist yet. An flock lock belongs
    // to this one open file, so it also conflicts with a second open inside the same process, and
    // no child process is needed.
    explicit ForeignLock(const std::string& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT, 0644))
    {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~ForeignLock()
    {
        // Closing the descriptor releases the lock, so the scope of the object is the time the
        // file is held.
        if (fd_ >= 0) ::close(fd_);
    }
    // Tests assert this first; without a descriptor there is no lock, and the save under test
    // would meet no rival.
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

} // namespace

TEST_F(ArticleNoticeTest, FirstNoteGivesTheWorkedExampleBytes)
{
    EXPECT_FALSE(fileExists(NoticesFile("Demo")));
    TQDArticleNotice notes("Demo");
    EXPECT_EQ(notes.GetNotice(7), "");
    notes.SaveNotice(7, "Hallo");
    // The explicit length is needed because the literal contains zero bytes, which would otherwise
    // end the string early. It adds up as six fields of 4 bytes (tag length, tag, count, id,
    // position, note length) plus 5 bytes of text, 29 in all.
    const std::string expected = std::string("\x04\x00\x00\x00"
                                             "Demo"
                                             "\x01\x00\x00\x00"
                                             "\x07\x00\x00\x00"
                                             "\x00\x00\x00\x00"
                                             "\x05\x00\x00\x00"
                                             "Hallo",
                                             29);
    EXPECT_EQ(stored(), expected);
    // The save writes through a temporary, which must not remain after success.
    EXPECT_FALSE(fileExists(NoticesTmpFile("Demo")));
    EXPECT_EQ(notes.GetNotice(7), "Hallo"); // the same store sees the new note
}

TEST_F(ArticleNoticeTest, ResavedNoteMovesToTheEndAndEmptyNotesAreDroppedLater)
{
    {
        TQDArticleNotice notes("Demo");
        notes.SaveNotice(7, "Sieben");
        notes.SaveNotice(9, "Neun\r\nzweite Zeile");
        notes.SaveNotice(12, "Zw\xF6lf");
        // Saving an existing id removes its old entry and appends the new one, so the order goes
        // from 7, 9, 12 to 9, 12, 7, and after the next save to 12, 7, 9.
        notes.SaveNotice(7, "sieben neu");
        notes.SaveNotice(9, ""); // kept with length 0 ...
        EXPECT_EQ(notes.GetNotice(9), "");
    }
    // Each position is the sum of the notes before it: 4 + 5 bytes puts note 7 at 9, and another 4
    // + 10 bytes puts note 9 at 23.
    EXPECT_EQ(stored(), notesFile({{12, 0}, {7, 9}, {9, 23}},
                                  longString("Zw\xF6lf") + longString("sieben neu") + longString("")));
    {
        TQDArticleNotice notes("Demo");
        notes.SaveNotice(3, "Drei"); // ... until another note is saved
    }
    // The empty note 9 is gone and note 3 takes over its position 23.
    EXPECT_EQ(stored(), notesFile({{12, 0}, {7, 9}, {3, 23}},
                                  longString("Zw\xF6lf") + longString("sieben neu") + longString("Drei")));
    TQDArticleNotice reopened("Demo");
    // Id 9 was dropped and id 4 never existed; both read as an empty text, so a caller cannot tell
    // them apart.
    const std::pair<int32_t, std::string> expected[] = {
        {12, "Zw\xF6lf"}, {7, "sieben neu"}, {3, "Drei"}, {9, ""}, {4, ""}};
    for (const auto& [id, text] : expected) EXPECT_EQ(reopened.GetNotice(id), text) << id;
}

TEST_F(ArticleNoticeTest, NotesOfAnotherDatabaseAreIgnoredAndReplaced)
{
    // The tag differs from "Demo" only in the case of one letter, and that is enough to make the
    // file count as foreign.
    store(notesFile({{7, 0}}, longString("fremd"), "demo"));
    TQDArticleNotice notes("Demo");
    // A null index means there is no usable table; reading then gives empty texts and the next
    // save starts a new file, here without the foreign note 7.
    EXPECT_EQ(notes.IndexList(), nullptr);
    EXPECT_EQ(notes.GetNotice(7), "");
    notes.SaveNotice(8, "acht");
    EXPECT_EQ(stored(), notesFile({{8, 0}}, longString("acht")));
}

TEST_F(ArticleNoticeTest, DamagedFilesReadAsMissingNotesAndKeepTheReadableOnes)
{
    const std::string good = longString("gut");
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int32_t> unreadable; // ids that read as ""
        // False means that the header or table cannot be relied on, so not even note 7 can be
        // rescued. True means that damage is confined to single entries.
        bool tableUsable;
        bool kept = true; // the save keeps the damaged file aside first
    };
    // With two entries the notes area starts at byte 12 + 2 * 8 = 28. Position -20 thus points at
    // byte 8, the count field, which is inside the file and would pass as a length of 2, so the
    // sign itself must be checked. In the case that ends inside the table, two entries fill 28
    // bytes while a count of 3 needs 36.
    const Case cases[] = {
        {"empty file", "", {7}, false, false},
        {"cut inside the tag",
         std::string("\x04\x00\x00\x00"
                     "De",
                     6),
         {7},
         false},
        {"absurd tag length", int32(0x7FFFFFF0) + "Demo", {7}, false},
        {"negative tag length", int32(-4) + "Demo" + int32(1), {7}, false},
        {"count larger than the file", notesFile({{7, 0}}, good, "Demo", 0x10000000), {7}, false},
        {"negative count", notesFile({}, "", "Demo", -1), {7}, false},
        {"table ends inside", notesFile({{7, 0}, {9, 7}}, "", "Demo", 3).substr(0, 30), {7}, false},
        {"note beyond the end", notesFile({{7, 0}, {9, 1000}}, good), {9}, true},
        {"negative position", notesFile({{7, 0}, {9, -20}}, good), {9}, true},
        {"negative length", notesFile({{7, 0}, {9, 7}}, good + int32(-3)), {9}, true},
        {"length past the end", notesFile({{7, 0}, {9, 7}}, good + int32(50) + "kurz"), {9}, true},
        // Entries sharing one note's bytes would copy them once each: a
        // table of thousands makes a file thousands of times larger.
        {"note shared with another entry", notesFile({{7, 0}, {9, 0}}, good), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case, or copies kept by earlier cases would spoil the
        // count below.
        std::filesystem::remove_all(dir.file("Demo"));
        std::filesystem::create_directories(dir.file("Demo"));
        store(c.bytes);
        TQDArticleNotice notes("Demo");
        EXPECT_EQ(notes.IndexList() != nullptr, c.tableUsable);
        for (int32_t id : c.unreadable) EXPECT_EQ(notes.GetNotice(id), "");
        // Notes are judged one by one: a bad entry 9 must not take the intact note 7 with it.
        if (c.tableUsable) {
            EXPECT_EQ(notes.GetNotice(7), "gut");
        }
        ASSERT_NO_THROW(notes.SaveNotice(20, "neu"));
        // A readable note survives the save; an unreadable one is gone.
        const std::string expected = c.tableUsable ? notesFile({{7, 0}, {20, 7}}, good + longString("neu"))
                                                   : notesFile({{20, 0}}, longString("neu"));
        EXPECT_EQ(stored(), expected);
        // The file as it was lies beside it, and the reader is told where.
        const std::vector<std::string> copies = keptCopies();
        // The empty file holds nothing worth keeping, so it is the one case without a copy and
        // without a message.
        ASSERT_EQ(copies.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(notes.KeptDamagedMessage().empty(), !c.kept);
        if (!c.kept) continue;
        EXPECT_EQ(qdtest::readFile(copies[0]), c.bytes);
        EXPECT_NE(notes.KeptDamagedMessage().find(copies[0]), std::string::npos) << notes.KeptDamagedMessage();
    }
}

TEST_F(ArticleNoticeTest, DamagedFilesAreKeptOnceEachAndNeverOverwritten)
{
    // Two different kinds of damage give two distinguishable contents: an entry pointing past the
    // end, and a count of 5 over a single entry.
    const std::string first = notesFile({{7, 0}, {9, 1000}}, longString("eins"));
    const std::string second = notesFile({{7, 0}}, "", "Demo", 5);
    store(first);
    {
        TQDArticleNotice notes("Demo");
        notes.SaveNotice(20, "neu");
        EXPECT_FALSE(notes.KeptDamagedMessage().empty());
        notes.SaveNotice(21, "noch einer"); // the file is whole now: nothing more to keep, no message
        EXPECT_TRUE(notes.KeptDamagedMessage().empty());
    }
    EXPECT_EQ(keptCopies().size(), 1u);
    store(second); // damaged again the same day
    TQDArticleNotice(std::string("Demo")).SaveNotice(22, "x");
    const std::vector<std::string> copies = keptCopies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(qdtest::readFile(copies[0]), first);
    // A copy name that is already taken gets a suffix, so the first copy stays as it was.
    EXPECT_EQ(copies[1], copies[0] + "-2");
    EXPECT_EQ(qdtest::readFile(copies[1]), second);
}

TEST_F(ArticleNoticeTest, DuplicateEntriesReadAsTheLastAndAreReplacedTogether)
{
    store(notesFile({{7, 0}, {7, 7}}, longString("alt") + longString("neu")));
    TQDArticleNotice notes("Demo");
    EXPECT_EQ(notes.GetNotice(7), "neu");
    // Both entries for id 7 have to go; if only one were replaced, the file would still hold a
    // stale text for the same id.
    notes.SaveNotice(7, "einzig");
    EXPECT_EQ(stored(), notesFile({{7, 0}}, longString("einzig")));
}

TEST_F(ArticleNoticeTest, FailedSaveKeepsThePreviousNotesFile)
{
    {
        TQDArticleNotice notes("Demo");
        notes.SaveNotice(7, "Hallo");
    }
    const std::string before = stored();

    // 1: the temporary cannot be created.
    std::filesystem::create_directories(NoticesTmpFile("Demo"));
    {
        // A directory now occupies the temporary's path, so it cannot be opened as a file.
        TQDArticleNotice notes("Demo");
        try {
            notes.SaveNotice(9, "Neun");
            FAIL() << "no exception";
        } catch (const EQDDatabaseException& e) {
            // Searching backwards from position 0 tests whether the message starts with this
            // sentence; what follows it is left open.
            EXPECT_EQ(std::string(e.what()).rfind(ansi("Die Notiz konnte nicht gespeichert werden."), 0), 0u)
                << e.what();
        }
        EXPECT_EQ(notes.GetNotice(7), "Hallo"); // the store stays usable
    }
    EXPECT_EQ(stored(), before);
    std::filesystem::remove(NoticesTmpFile("Demo"));

    // 2: another saver holds the temporary; its file is left alone.
    {
        ForeignLock lock(NoticesTmpFile("Demo"));
        ASSERT_TRUE(lock.held());
        // flock is advisory, so this plain write works despite the lock. The content shows later
        // whether the failed save truncated the file before it had the lock.
        qdtest::writeFile(NoticesTmpFile("Demo"), "fremd");
        TQDArticleNotice notes("Demo");
        EXPECT_THROW(notes.SaveNotice(9, "Neun"), EQDDatabaseException);
        EXPECT_EQ(qdtest::readFile(NoticesTmpFile("Demo")), "fremd");
    }
    EXPECT_EQ(stored(), before);
    std::filesystem::remove(NoticesTmpFile("Demo"));

    // 3: the disk fills up in the middle of the temporary.
    {
        TQDArticleNotice notes("Demo");
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error that the save can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // The stored file has 29 bytes and the new one would need over 1000, so writing starts
        // normally and breaks off at byte 64. Only the soft limit is lowered, so it can be raised
        // again without privileges.
        limit.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_THROW(notes.SaveNotice(9, std::string(1000, 'x')), EQDDatabaseException);
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(notes.GetNotice(7), "Hallo");
    }
    EXPECT_EQ(stored(), before);
    // Here the save created the temporary itself, so it also has to remove it, unlike the foreign
    // one in the second case.
    EXPECT_FALSE(std::filesystem::exists(NoticesTmpFile("Demo")));
}

TEST_F(ArticleNoticeTest, NotesFileHeldForWritingCannotBeOpened)
{
    store(notesFile({{7, 0}}, longString("gut")));
    ForeignLock lock(NoticesFile("Demo"));
    ASSERT_TRUE(lock.held());
    // The conflict already shows in the constructor, which opens the notes file, not at the first
    // read of a note.
    EXPECT_THROW(TQDArticleNotice notes("Demo"), EFOpenError);
}
