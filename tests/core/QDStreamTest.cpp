/*
 * Exercises the stream classes that read and write database files: article lookup through the
 * index, the file head, plain values, file sharing, tags and zlib inflation. Tests work on files
 * in a temporary folder or on a stream in memory. The second constructor argument of TQDStream
 * decides whether the index is read on opening. The calls by article id are made on streams opened
 * with it, and a damaged article count is noticed only then. Where a file is written and then
 * opened again in another mode, an inner block closes the first stream beforehand.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <zlib.h>

#include "core/Exceptions.h"
#include "core/db/format/QDStream.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::TempDir;

namespace {

// Writes a database with one article per id, titled "T" plus the id, and opens it with its index.
// Each call overwrites a.db, so the stream of an earlier call should be gone by then; the loop in
// the next test sees to that by its scope.
std::unique_ptr<TQDStream> indexStream(const TempDir& dir, const std::vector<int32_t>& ids)
{
    std::string json = R"({"info": {"DBName": "X"}, "categories": [{"category": {"name": "K", "items": [)";
    for (size_t i = 0; i < ids.size(); ++i)
        json.append(i ? "," : "")
            .append(R"({"article": {"id": )")
            .append(std::to_string(ids[i]))
            .append(R"(, "title": "T)")
            .append(std::to_string(ids[i]))
            .append(R"(", "loaded": true}})");
    json += "]}}]}";
    qdtest::writeFile(dir.file("a.db"), qdtest::buildFromJson(json));
    return std::make_unique<TQDStream>(dir.file("a.db"), true, omReadShared);
}

} // namespace

TEST(QDStream, FindArticleGivesFoundFlagAndInsertPosition)
{
    TempDir dir;
    struct Case {
        std::vector<int32_t> ids;
        int32_t key;
        bool found;
        int index;
    };
    // For a missing key the index is the place where it would have to be inserted: in 3, 7, 9 the
    // key 8 gives 2, between 7 and 9, and 10 gives 3, one past the end. An empty index gives 0.
    const Case cases[] = {
        {{}, 5, false, 0},         {{3, 7, 9}, 1, false, 0}, {{3, 7, 9}, 10, false, 3},
        {{3, 7, 9}, 8, false, 2},  {{3, 7, 9}, 3, true, 0},  {{3, 7, 9}, 9, true, 2},
        {{3, 7, 9, 11}, 7, true, 1},
    };
    for (const Case& c : cases) {
        auto s = indexStream(dir, c.ids);
        const IndexLookup lookup = s->FindArticle(c.key);
        EXPECT_EQ(lookup.found, c.found) << "key " << c.key;
        EXPECT_EQ(static_cast<bool>(lookup), c.found) << "key " << c.key;
        EXPECT_EQ(lookup.index, c.index) << "key " << c.key;
    }
}

TEST(QDStream, ReadArticleByIdKeepsPositionWhenAskedFoundOrNot)
{
    TempDir dir;
    auto s = indexStream(dir, {3, 7, 9});
    // An arbitrary mark. It lets the checks below see whether a lookup moved the stream.
    s->SetPosition(100);
    const std::optional<TArticleHeader> h = s->ReadArticleByID(7, true);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->ID, 7);
    EXPECT_EQ(h->Title, "T7");
    EXPECT_EQ(s->Position(), 100);
    EXPECT_EQ(s->ReadArticleByID(8, true), std::nullopt);
    EXPECT_EQ(s->Position(), 100);
    EXPECT_EQ(s->ReadArticleByID(8, false), std::nullopt);
    EXPECT_EQ(s->Position(), 100) << "an unknown id leaves the position alone";
    // Only a successful read without the request to keep the position may leave the stream
    // elsewhere.
    ASSERT_TRUE(s->ReadArticleByID(9, false));
    EXPECT_NE(s->Position(), 100);
}

TEST(QDStream, WriteArticleByIdChangesTheIndexedRecord)
{
    TempDir dir;
    {
        auto s = indexStream(dir, {3, 7});
    }
    TQDStream rw(dir.file("a.db"), true, omWriteDenyWrite);
    TArticleHeader h = rw.ReadArticleByID(7, false).value();
    h.Loaded = 0;
    h.Reserved = 0xAB;
    ASSERT_TRUE(rw.WriteArticleByID(7, h, true));
    // Read again through the index, so the values come from the stored record and not from h.
    const TArticleHeader back = rw.ReadArticleByID(7, false).value();
    EXPECT_EQ(back.Loaded, 0);
    EXPECT_EQ(back.Reserved, 0xAB);
    // An id that is not in the index is answered with false, not with an exception.
    EXPECT_FALSE(rw.WriteArticleByID(8, h, false));
}

TEST(QDStream, ReadHeadRestoresDigestAndToleratesShortFiles)
{
    TempDir dir;
    std::string head = encode(TFileHead{101, 0, std::string(16, 'a') + std::string(16, 'b'), 600, 700});
    // encode stores the halves exchanged: b..b a..a
    EXPECT_EQ(head.substr(9, 32), std::string(16, 'b') + std::string(16, 'a'));
    qdtest::writeFile(dir.file("h.db"), head);
    TQDStream s(dir.file("h.db"), false, omReadShared);
    const TFileHead read = s.ReadHead();
    EXPECT_EQ(read.Digest, std::string(16, 'a') + std::string(16, 'b'));
    EXPECT_EQ(read.TreeStart, 600);
    EXPECT_EQ(read.DataStart, 700);

    // The digest text fills bytes 9 to 40 of the head, so a cut after 20 bytes falls inside it.
    // The format version in front of it survives, but there are no two full halves to exchange.
    qdtest::writeFile(dir.file("short.db"), head.substr(0, 20));
    TQDStream shortStream(dir.file("short.db"), false, omReadShared);
    TFileHead partial;
    EXPECT_NO_THROW(partial = shortStream.ReadHead());
    EXPECT_EQ(partial.FormatVersion, 101);
    EXPECT_EQ(partial.Digest, "") << "a short head is not swapped";
}

TEST(QDStream, StringAndCopyEdgeCases)
{
    auto mem = TQDStream::CreateInMemory();
    EXPECT_EQ(mem->ReadString(0), "");
    EXPECT_EQ(mem->ReadString(-5), "");
    mem->WriteString("");
    // An empty string leaves no trace, neither a length nor a terminator. Readers therefore have
    // to know the length, as ReadString(3) does below.
    EXPECT_EQ(mem->Size(), 0);
    mem->WriteInteger(-2);
    mem->WriteString("abc");
    mem->SetPosition(0);
    EXPECT_EQ(mem->ReadInteger(), -2);
    EXPECT_EQ(mem->ReadString(3), "abc");
    // The 4-byte integer and the 3 characters are used up, so the stream stands at its end. Asking
    // for even one more byte is an error, whereas lengths of 0 or less return an empty string
    // without reading.
    EXPECT_THROW(mem->ReadString(1), EReadError);
    EXPECT_THROW(mem->ReadInteger(), EReadError);

    auto target = TQDStream::CreateInMemory();
    mem->SetPosition(4);
    // A count of 0 copies nothing; it does not stand for the whole source. The source also stays
    // at position 4, or the next copy would miss "abc".
    target->CopyFrom(*mem, 0);
    EXPECT_EQ(target->Size(), 0);
    target->CopyFrom(*mem, 3);
    target->SetPosition(0);
    EXPECT_EQ(target->ReadString(3), "abc");
}

TEST(QDStream, MissingFileAndCountsPastTheEnd)
{
    TempDir dir;
    // Opening a missing file for reading does not throw. The caller has to look at Exists, because
    // reading from such an object is an assertion failure.
    TQDStream missing(dir.file("none.db"), true, omReadShared);
    EXPECT_FALSE(missing.Exists);
    EXPECT_EQ(missing.Stream, nullptr);
    EXPECT_THROW(missing.ReadArticleByID(1, false), EAssertionFailed);
    // Tolerating a short file is no licence to hide a programming error.
    EXPECT_THROW(missing.ReadHead(), EAssertionFailed);

    // An ArticleCount of 2,147,483,647 in a 600-byte file fails at once.
    std::string bytes = qdtest::buildFromJson(R"({"info": {"DBName": "X"}, "categories": []})");
    bytes.resize(600, '\0');
    TStatistik huge;
    huge.ArticleCount = INT32_MAX;
    // Replaces the statistics record by one of the same size, so nothing else in the file moves.
    bytes.replace(kStatistikPosition, TStatistik::kSize, encode(huge));
    qdtest::writeFile(dir.file("huge.db"), bytes);
    EXPECT_THROW(TQDStream(dir.file("huge.db"), true, omReadShared), EReadError);
    // Without the index the count is not used, and the same file opens.
    EXPECT_NO_THROW(TQDStream(dir.file("huge.db"), false, omReadShared));
}

TEST(QDStream, ConflictingOpenModesGiveTheFileOpenError)
{
    TempDir dir;
    qdtest::writeFile(dir.file("f.db"), "0123456789");
    // Stays open to the end of the test; every later open has to get along with it.
    TQDAdditionalStream reader(dir.file("f.db"), omReadDenyWrite);
    try {
        TQDAdditionalStream writer(dir.file("f.db"), omWriteDenyWrite);
        FAIL() << "a writer must be refused while a deny-write reader holds the file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(ansi("Datei '") + dir.file("f.db") + ansi("' kann nicht geöffnet werden. "), 0), 0u)
            << e.what();
    }
    // Other readers are fine, also shared ones; the content is untouched.
    EXPECT_NO_THROW(TQDAdditionalStream(dir.file("f.db"), omReadDenyWrite));
    EXPECT_NO_THROW(TQDStream(dir.file("f.db"), false, omReadShared));
    // Creating has to be refused before the file is emptied. If it were truncated first, the
    // content would be lost although the open failed.
    EXPECT_THROW(TQDAdditionalStream(dir.file("f.db"), omCreate), EFOpenError);
    EXPECT_EQ(qdtest::readFile(dir.file("f.db")), "0123456789");
}

TEST(QDStream, TagsAreComparedWithLetterCase)
{
    TempDir dir;
    {
        TQDAdditionalStream w(dir.file("tag.db"), omCreate);
        w.WriteTag("demo");
        w.WriteInteger(1);
    }
    TQDAdditionalStream r(dir.file("tag.db"), omReadDenyWrite);
    // A failed comparison must not use up the tag: the next check on the same stream still has to
    // find it.
    EXPECT_FALSE(r.CheckTag("Demo"));
    EXPECT_TRUE(r.CheckTag("demo"));
    EXPECT_EQ(r.ReadInteger(), 1);
}

TEST(QDStream, DecompressToInflatesAndReportsCorruptInput)
{
    TempDir dir;
    const std::string plain = qdtest::buildFromJson(qdtest::demoManifest(), true);
    // compressBound gives the worst case for the buffer. compress then sets size to the length
    // really used, and the string is cut to it.
    uLongf size = compressBound(plain.size());
    std::string packed(size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                       plain.size()),
              Z_OK);
    packed.resize(size);

    qdtest::writeFile(dir.file("z.bin"), packed + "trailing bytes are ignored");
    TQDStream(dir.file("z.bin"), false, omReadShared).DecompressTo(dir.file("out.db"));
    EXPECT_EQ(qdtest::readFile(dir.file("out.db")), plain);

    // Cut input yields what was inflated so far, without an error.
    qdtest::writeFile(dir.file("cut.bin"), packed.substr(0, packed.size() / 2));
    EXPECT_NO_THROW(TQDStream(dir.file("cut.bin"), false, omReadShared).DecompressTo(dir.file("cut.db")));
    EXPECT_LT(qdtest::readFile(dir.file("cut.db")).size(), plain.size());

    std::string corrupt = packed;
    // The first two bytes of a zlib stream are a header with its own check value, so this change
    // is noticed before anything is inflated.
    corrupt[0] = 'X';
    qdtest::writeFile(dir.file("bad.bin"), corrupt);
    EXPECT_THROW(TQDStream(dir.file("bad.bin"), false, omReadShared).DecompressTo(dir.file("bad.db")),
                 EZDecompressionError);
}

TEST(QDStream, DecompressToCanRequireTheWholeStreamAndShowEveryPiece)
{
    TempDir dir;
    const std::string plain = qdtest::buildFromJson(qdtest::demoManifest(), true) + std::string(300000, 'x');
    uLongf size = compressBound(plain.size());
    std::string packed(size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                       plain.size()),
              Z_OK);
    packed.resize(size);

    // Every byte written passes the inspector first, in order.
    std::string seen;
    TInflateOptions watch;
    watch.RequireStreamEnd = true;
    // Joining the pieces makes the check independent of how large each one is; a missing, repeated
    // or swapped piece would still show.
    watch.Inspect = [&](std::string_view piece) { seen.append(piece); };
    qdtest::writeFile(dir.file("z.bin"), packed);
    TQDStream(dir.file("z.bin"), false, omReadShared).DecompressTo(dir.file("out.db"), watch);
    EXPECT_EQ(seen, plain);
    EXPECT_EQ(qdtest::readFile(dir.file("out.db")), plain);

    // A stream cut short is corrupt when its end is required.
    qdtest::writeFile(dir.file("cut.bin"), packed.substr(0, packed.size() - 4));
    try {
        TQDStream(dir.file("cut.bin"), false, omReadShared).DecompressTo(dir.file("cut.db"), watch);
        FAIL() << "no exception";
    } catch (const EZDecompressionError& e) {
        // This is zlib's own text for running out of input before the end of the stream.
        EXPECT_STREQ(e.what(), "buffer error");
    }

    // The inspector stops the inflation by throwing: nothing more is written.
    TInflateOptions limit;
    // Throws on the first piece. As a piece is inspected before it is written, the output file
    // exists but stays empty.
    limit.Inspect = [&](std::string_view) { throw EAbort(); };
    EXPECT_THROW(TQDStream(dir.file("z.bin"), false, omReadShared).DecompressTo(dir.file("stop.db"), limit), EAbort);
    EXPECT_EQ(qdtest::readFile(dir.file("stop.db")), "");
}
