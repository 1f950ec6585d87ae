// SPDX-License-Identifier: GPL-3.0-or-later
// The bodies read for the threads must be what the article reader loads, on
// sound files and on damaged ones alike, whether they come from a prepared
// run or are read one by one: the same body, or the same exception with the
// same message.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "core/Exceptions.h"
#include "core/db/read/ArticleBodies.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/write/DatabaseWriter.h"
#include "support/GuardCorpus.h"
#include "support/TestSupport.h"

using namespace qd;

namespace {

// "body:<bytes>" or "<exception class>:<message>".
template <class Load>
std::string outcomeOf(Load load)
{
    // The first matching handler wins, so a class has to stand before any base of it. Otherwise
    // two different exceptions with the same message could compare equal.
    try {
        return "body:" + load();
    } catch (const EQDArticleDamaged& e) {
        return std::string("EQDArticleDamaged:") + e.what();
    } catch (const EQDArticleException& e) {
        return std::string("EQDArticleException:") + e.what();
    } catch (const EReadError& e) {
        return std::string("EReadError:") + e.what();
    } catch (const Exception& e) {
        return std::string("Exception:") + e.what();
    }
}

// Writes little-endian whatever the host's byte order: -3 becomes FD FF FF FF. There is no range
// check, so at + 3 must lie inside bytes.
void putInt32(std::string& bytes, int64_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(at + i)] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// Offsets of the sound file, by which the damages find their targets. records[i] belongs to
// index[i], and a record's DataOffset counts from dataStart.
struct Layout {
    int64_t dataStart = 0;
    std::vector<TIndexListEntry> index;
    std::vector<TArticleHeader> records; // in index order
};

Layout layoutOf(const std::string& file)
{
    Layout l;
    TQDStream s(file, true, omReadShared);
    l.dataStart = s.ReadHead().DataStart;
    l.index = s.IndexList->entries();
    // A record that cannot be read is filled with an empty header, so that records and index stay
    // parallel.
    for (const TIndexListEntry& e : l.index)
        l.records.push_back(s.ReadArticleByID(e.ID, false).value_or(TArticleHeader{}));
    return l;
}

// The first loaded article with references, or with authors, in index order.
size_t pick(const Layout& l, const std::string& bytes, int64_t countAt)
{
    // A block starts with the reference count and its 4-byte IDs, followed by the author count and
    // its entries. countAt 0 reads the first count, 1 steps over the references to the second:
    // with 3 references that is 4 + 3 * 4 = 16 bytes into the block.
    for (size_t i = 0; i < l.records.size(); ++i) {
        const TArticleHeader& h = l.records[i];
        if (!h.Loaded) continue;
        const int64_t block = l.dataStart + h.DataOffset;
        int64_t at = block;
        for (int64_t skip = 0; skip < countAt; ++skip) {
            int32_t n = 0;
            std::memcpy(&n, bytes.data() + at, 4);
            at += 4 + n * (skip == 0 ? 4 : TAutorInfo::kSize);
        }
        int32_t n = 0;
        std::memcpy(&n, bytes.data() + at, 4);
        if (n > 0) return i;
    }
    // Also the result when nothing matches, so the corpus must hold such articles for the damages
    // to hit what they name.
    return 0;
}

} // namespace

// Compares the outcomes of both readers for each article of each damaged file. The reader's own
// result is the expected value, so no message is spelled out here.
TEST(ArticleBodies, BodiesAndFailuresAreThoseOfTheArticleReader)
{
    qdtest::TempDir dir;
    const std::string sound = buildDatabase(qdtest::guardCorpus(120, 5));
    const std::string soundFile = dir.file("sound.db");
    qdtest::writeFile(soundFile, sound);
    const Layout l = layoutOf(soundFile);
    const size_t withRefs = pick(l, sound, 0);
    const size_t withAuthors = pick(l, sound, 1);
    // The loaded article whose block starts furthest back: cutting the file inside that block
    // leaves the starts of the other loaded blocks in place.
    const size_t last = [&] {
        size_t found = 0;
        for (size_t i = 0; i < l.records.size(); ++i)
            if (l.records[i].Loaded && l.records[i].DataOffset >= l.records[found].DataOffset) found = i;
        return found;
    }();
    // The index holds positions from the start of the file, whereas blocks are counted from
    // dataStart.
    auto recordAt = [&](size_t i) { return static_cast<int64_t>(l.index[i].Position); };
    auto blockAt = [&](size_t i) { return l.dataStart + l.records[i].DataOffset; };

    struct Damage {
        const char* name;
        std::function<void(std::string&)> apply;
    };
    // Index entries take 8 bytes, the ID first and the position 4 bytes on, so entry 3 has its
    // position at kIndexPosition + 28. Within a record the data offset is at 182, the body length
    // at 186 and the loaded flag at 194. An offset of -dataStart - 40 puts the block at -40,
    // before the file.
    const Damage damages[] = {
        {"sound", [](std::string&) {}},
        {"cut inside the last body", [&](std::string& b) { b.resize(static_cast<size_t>(blockAt(last) + 20)); }},
        {"cut before the last block's counts",
         [&](std::string& b) { b.resize(static_cast<size_t>(blockAt(last) + 8)); }},
        {"index entry past the end",
         [&](std::string& b) { putInt32(b, kIndexPosition + 8 * 3 + 4, static_cast<int32_t>(b.size()) - 100); }},
        {"index entry negative", [&](std::string& b) { putInt32(b, kIndexPosition + 8 * 4 + 4, -50); }},
        {"ids repeated in the index",
         [&](std::string& b) {
             // Entry 1 gets the ID of entry 2, entry 3 that of entry 4, and so on, so IDs come in
             // equal pairs at different positions.
             for (size_t i = 1; i + 1 < l.index.size(); i += 2)
                 putInt32(b, kIndexPosition + 8 * static_cast<int64_t>(i), l.index[i + 1].ID);
         }},
        {"data offset past the end", [&](std::string& b) { putInt32(b, recordAt(withRefs) + 182, 0x7ffffff0); }},
        {"data offset before the file",
         [&](std::string& b) { putInt32(b, recordAt(withRefs) + 182, -l.dataStart - 40); }},
        {"absurd reference count", [&](std::string& b) { putInt32(b, blockAt(withRefs), 5000000); }},
        {"reference count slightly too large", [&](std::string& b) { putInt32(b, blockAt(last), 4000); }},
        {"reference to a damaged record",
         [&](std::string& b) {
             // Takes the first referenced ID, just behind the count, and spoils the position of
             // that article's index entry; the referring article itself stays intact.
             int32_t ref = 0;
             std::memcpy(&ref, b.data() + blockAt(withRefs) + 4, 4);
             for (size_t i = 0; i < l.index.size(); ++i)
                 if (l.index[i].ID == ref) putInt32(b, kIndexPosition + 8 * static_cast<int64_t>(i) + 4, -1);
         }},
        {"negative author count",
         [&](std::string& b) {
             // The author count follows the references: with n of them it lies 4 + 4 * n bytes
             // into the block.
             const int64_t refs = blockAt(withRefs);
             int32_t n = 0;
             std::memcpy(&n, b.data() + refs, 4);
             putInt32(b, refs + 4 + 4 * n, -3);
         }},
        {"absurd author count",
         [&](std::string& b) {
             int32_t n = 0;
             std::memcpy(&n, b.data() + blockAt(withAuthors), 4);
             putInt32(b, blockAt(withAuthors) + 4 + 4 * n, 1 << 24);
         }},
        {"negative body length", [&](std::string& b) { putInt32(b, recordAt(withRefs) + 186, -7); }},
        {"body longer than the file", [&](std::string& b) { putInt32(b, recordAt(last) + 186, 1 << 30); }},
        {"not loaded", [&](std::string& b) { b[static_cast<size_t>(recordAt(withRefs) + 194)] = 0; }},
        {"data start damaged", [&](std::string& b) { putInt32(b, 45, -1000); }},
    };
    for (const Damage& d : damages) {
        // Each damage starts from a fresh copy, so the offsets taken from the sound file hold and
        // damages do not add up.
        std::string bytes = sound;
        d.apply(bytes);
        const std::string file = dir.file("damaged.db");
        qdtest::writeFile(file, bytes);
        // Both live for one pass only, so they are gone before the next pass overwrites the same
        // file.
        TQDArticlePart reader("Waechter", file);
        const TArticleBodies bodies("Waechter", file);
        std::vector<TNodeObj> articles;
        // Two IDs that do not come from the index go first, then every indexed one, repeated IDs
        // included.
        for (int32_t id : {-1, 999999}) articles.emplace_back(id, "", "", 0);
        for (const TIndexListEntry& e : l.index) articles.emplace_back(e.ID, "", "", 0);
        std::vector<const TNodeObj*> list;
        // Pointers are taken only now that articles is complete; a later emplace_back could move
        // the elements and leave them dangling.
        for (TNodeObj& a : articles) {
            a.SetLoaded(true);
            list.push_back(&a);
        }
        // Prepared in runs of this many articles; 0: never prepared.
        for (size_t run : {size_t{0}, size_t{7}, list.size()}) {
            // A new buffer for each run length, so that nothing prepared for one length can answer
            // for the next.
            TBodyBuffer buffer;
            for (size_t i = 0; i < list.size(); ++i) {
                // The last run may be shorter: 17 articles in runs of 7 are prepared as 7, 7 and
                // 3. With run 0 the first test also keeps the modulo from dividing by zero.
                if (run && i % run == 0) bodies.Prepare(list.data() + i, std::min(run, list.size() - i), buffer);
                const int32_t id = list[i]->ID;
                const std::string expected = outcomeOf([&] {
                    reader.Load(id);
                    return reader.Body;
                });
                const std::string actual = outcomeOf([&] { return std::string(bodies.Body(id, buffer)); });
                EXPECT_EQ(actual, expected) << d.name << ", runs of " << run << ", article " << id;
            }
        }
    }
}

// Only the constructors run here. Each lambda returns an empty string, so an opening that succeeds
// comes out as a bare "body:".
TEST(ArticleBodies, OpeningFailsLikeTheArticleReader)
{
    qdtest::TempDir dir;
    const std::string sound = buildDatabase(qdtest::guardCorpus(30, 6));
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string shortIndex = sound;
    putInt32(shortIndex, kStatistikPosition + 4, 1 << 28);
    const Case cases[] = {
        {"empty", ""},
        {"shorter than the frame", sound.substr(0, 540)},
        {"index longer than the file", shortIndex},
    };
    for (const Case& c : cases) {
        const std::string file = dir.file("short.db");
        qdtest::writeFile(file, c.bytes);
        const std::string expected = outcomeOf([&] {
            TQDArticlePart reader("Waechter", file);
            return std::string();
        });
        const std::string actual = outcomeOf([&] {
            TArticleBodies bodies("Waechter", file);
            return std::string();
        });
        EXPECT_EQ(actual, expected) << c.name;
        // Equality alone would also hold if both opened the file without complaint.
        EXPECT_NE(actual, "body:") << c.name;
    }
    // For a missing file the message is compared with databaseMissingMessage() and not with what
    // the article reader throws.
    const std::string missing = outcomeOf([&] {
        TArticleBodies bodies("Waechter", dir.file("missing.db"));
        return std::string();
    });
    EXPECT_EQ(missing, "Exception:" + databaseMissingMessage("Waechter"));
}
