// What searches find, in which order and with how many hits, must not change
// when the search gets faster. A table of queries runs over the guard corpus
// (and over two damaged copies of it) and the complete outcome is compared
// with the record in tests/core/data/search-guard.txt, made by the plain
// one-article-at-a-time search. On a difference the outcome of this run is
// written beside the record's name in the temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/Exceptions.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/read/HeaderPart.h"
#include "core/search/SearchDriver.h"
#include "support/GuardCorpus.h"
#include "support/TestSupport.h"

using namespace qd;

namespace {

// Runs TQDSearchDriver on databases written into a temporary directory and turns what it leaves
// behind into text that can be compared byte for byte. The SearchGuard fixture drives the query
// table through one shared result list, so the rows depend on their order, then adds a cancelled
// run and the damaged copies; expectRecorded compares that text with the stored record. The second
// test needs no record: it fills a tree and searches it, then lets FillAndRun do both at once, and
// expects the same text. Both tests share printResults and errorName, so changing either format
// also changes what the record must contain.
struct GuardQuery {
    const char* name;
    const char* text; // UTF-8
    TSearchLogic logic;
    TSearchRangeSet range;
    bool ignoreCase, wholeWord, orderByHits;
    // Rows that leave this out replace the list. Only Replace rows can run on their own, which is
    // why the test at the end skips the others.
    TResultMode mode = TResultMode::Replace;
};

constexpr TSearchRangeSet kAll{srCaption, srDescription, srArticle};

// In this order: Append and Narrow work on the list the query before left.
const GuardQuery kQueries[] = {
    {"phrase", "Hamburg", slNone, kAll, false, false, false},
    {"phrase ignore case", "hamburg", slNone, kAll, true, false, false},
    {"phrase hits", "hamburg", slNone, kAll, true, false, true},
    {"whole word", "Hamburg", slNone, kAll, false, true, true},
    {"whole word ignore case", "HAMBURG", slNone, kAll, true, true, false},
    {"two words", "Hamburg Hafen", slNone, kAll, true, false, true},
    {"or", "Hamburg Hafen", slOr, kAll, false, false, false},
    {"or hits", "hamburg hafen elbe", slOr, kAll, true, false, true},
    {"and", "hamburg hafen", slAnd, kAll, true, false, false},
    {"and hits", "Netz Router", slAnd, kAll, false, false, true},
    {"and double blank", "Hamburg  Hafen", slAnd, kAll, false, false, false},
    {"or double blank", "Hamburg  Hafen", slOr, kAll, false, false, true},
    {"or leading blank", " Hafen", slOr, kAll, false, false, false},
    {"trailing blank", "Hafen ", slAnd, kAll, true, false, true},
    {"umlaut folded", "ärger", slNone, kAll, true, false, true},
    {"umlaut exact", "ÄRGER", slNone, kAll, false, false, false},
    {"sharp s", "STRASSE", slNone, kAll, true, false, true},
    {"accented boundary", "Caf", slNone, kAll, false, true, false},
    {"word char boundary", "tick", slNone, kAll, false, true, true},
    {"y diaeresis folded", "ÿ", slNone, kAll, true, false, true},
    {"one letter", "x", slNone, kAll, true, false, true},
    {"overlapping", "aa", slNone, kAll, false, false, true},
    {"decoded entity", "<", slNone, kAll, false, false, true},
    {"entity drops next", "&Hafen", slNone, kAll, false, false, true},
    {"entity stays", "&nbsp", slNone, kAll, false, false, true},
    {"ampersand", "&", slNone, kAll, false, false, true},
    {"split by tag", "Hamburg Hafen", slNone, {srArticle}, false, false, true},
    {"across tags", "HamburgHafen", slNone, kAll, true, false, true},
    {"inside a comment", "Hafen -->", slNone, kAll, false, false, false},
    {"after NUL", "nach dem NUL", slNone, kAll, false, false, false},
    {"absent", "Zollhaus", slNone, kAll, true, false, false},
    {"title only", "Hamburg", slNone, {srCaption}, true, false, true},
    {"description only", "Hafen", slOr, {srDescription}, false, false, true},
    {"body only", "Hamburg Elbe", slAnd, {srArticle}, true, true, true},
    {"title and body", "Brücke", slNone, {srCaption, srArticle}, true, false, true},
    {"append", "Elbe", slNone, kAll, false, false, false, TResultMode::Append},
    {"narrow", "Hafen", slNone, kAll, true, false, true, TResultMode::Narrow},
    {"narrow again", "Hamburg", slOr, kAll, false, true, false, TResultMode::Narrow},
    {"replace after narrow", "Speicher Daten", slOr, kAll, true, false, true},
    {"narrow whole words", "daten", slNone, kAll, false, true, true, TResultMode::Narrow},
};

// The table is UTF-8 but the search works on single-byte text, so the query is converted here:
// "ärger" is six bytes in the table and five in SearchText.
TSearchOptions optionsOf(const GuardQuery& q)
{
    TSearchOptions o;
    o.Range = q.range;
    o.Logic = q.logic;
    o.IgnoreCase = q.ignoreCase;
    o.WholeWord = q.wholeWord;
    o.OrderByHits = q.orderByHits;
    o.SearchText = ansi(q.text);
    return o;
}

// The type is found by dynamic_cast, so an exception derived from one of the two named classes
// prints under that name. Anything else becomes "other", and only the message then tells such
// failures apart.
std::string errorName(const std::exception& e)
{
    if (dynamic_cast<const EQDArticleException*>(&e)) return "EQDArticleException";
    if (dynamic_cast<const EReadError*>(&e)) return "EReadError";
    return "other";
}

// The list as the query left it: ids in order, with hits when they count.
void printResults(std::ostream& out, const TVirtualTree& results, bool withHits)
{
    // An empty list still prints its line end, so a query without results keeps its own line in
    // the outcome. With hits an entry reads 12:3, without them just 12.
    for (int i = 0; i < results.RootCount(); ++i) {
        const TNodeObj& a = *results.Root(i)->Data();
        out << (i ? " " : "") << a.ID;
        if (withHits) out << ':' << a.Hits;
    }
    out << '\n';
}

class SearchGuard : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so each one searches a freshly written database in its
    // own directory.
    void SetUp() override
    {
        file_ = dir_.file("Articles.db");
        qdtest::writeFile(file_, buildDatabase(qdtest::guardCorpus()));
    }

    // Every query of the table, the progress reports of one run, a cancelled
    // run and the runs on the damaged copies, as text.
    std::string outcome(const std::function<void(TQDSearchDriver&)>& setUp)
    {
        std::ostringstream out;
        Trees trees(file_);
        // One list serves the whole table. The Append and Narrow rows start from what the row
        // before left in it, so moving or inserting a row can change the results of the rows
        // behind it.
        TVirtualTree results;
        for (const GuardQuery& q : kQueries) {
            // run() builds a new driver for each query, so setUp has to be handed along each time;
            // a thread count set once would not last.
            const TSearchRunResult r = run(trees, results, optionsOf(q), q.mode, setUp);
            out << q.name << ": count " << r.Count << " examined " << r.Examined << "\n  ";
            printResults(out, results, q.orderByHits);
        }

        std::vector<size_t> reports;
        // Chosen by position: this is "phrase hits", which replaces the list and counts hits. A
        // row inserted in front of it would silently select another query and change the record.
        const GuardQuery& first = kQueries[2];
        const TSearchRunResult cancelled = run(trees, results, optionsOf(first), TResultMode::Replace, [&](TQDSearchDriver& d) {
            setUp(d);
            // Each report is stored before it is answered, so the one that is refused appears in
            // the outcome too. The answer is true up to 249 examined articles and false from 250
            // on.
            d.SetProgress([&](size_t examined) { reports.push_back(examined); return examined < 250; }, 50);
        });
        out << "cancelled: count " << cancelled.Count << " examined " << cancelled.Examined << " cancelled "
            << cancelled.Cancelled << " reports";
        for (size_t r : reports) out << ' ' << r;
        out << "\n  ";
        printResults(out, results, true);

        // Comes last and works on a result list and trees of its own, so the list used above plays
        // no part in it.
        damaged(out, setUp);
        return out.str();
    }

private:
    // The header part is needed only while the trees are filled and is gone when the constructor
    // ends. The trees are members and already exist when the constructor body runs, so their
    // addresses can be handed over there. The same filled trees then serve many queries.
    struct Trees {
        explicit Trees(const std::string& file)
        {
            TQDHeaderPart header(file, true);
            header.SetArticleTree(&articles);
            header.SetKeyWordTree(&keyWords);
            header.FillTrees();
        }
        TVirtualTree articles, keyWords;
    };

    // Makes a reader and a driver for this one search. The trees must come from the same file the
    // reader opens: outcome() leaves the name empty and means file_, while damaged() passes the
    // copy its trees were read from. The driver holds a pointer to the reader, so the reader is
    // declared first and destroyed last.
    TSearchRunResult run(Trees& trees, TVirtualTree& results, const TSearchOptions& options, TResultMode mode,
                         const std::function<void(TQDSearchDriver&)>& setUp, const std::string& file = {})
    {
        TQDArticlePart reader("Waechter", file.empty() ? file_ : file);
        TQDSearchDriver driver(options, &reader);
        setUp(driver);
        return driver.Run(trees.articles, results, mode);
    }

    // Cut inside the body of the last loaded article in the file, and in
    // front of its lists: a read error, and an article missing.
    void damaged(std::ostream& out, const std::function<void(TQDSearchDriver&)>& setUp)
    {
        TArticleHeader last;
        int64_t dataStart = 0;
        {
            TQDStream s(file_, true, omReadShared);
            dataStart = s.ReadHead().DataStart;
            // Looks for the loaded article with the highest data offset, whatever its place in the
            // index. The stream is closed at the end of this block, before the file is copied.
            for (const TIndexListEntry& e : s.IndexList->entries()) {
                const TArticleHeader h = s.ReadArticleByID(e.ID, false).value_or(TArticleHeader{});
                if (h.Loaded && h.DataOffset >= last.DataOffset) last = h;
            }
        }
        // The cut is the number of bytes kept from the start of the last article's data. With a
        // body length of 1000 the first copy keeps 1000 / 2 + 12 = 512 of them, the second keeps
        // 6.
        for (const int64_t cut : {int64_t{last.BodyLength / 2 + 12}, int64_t{6}}) {
            const std::string copy = dir_.file("cut" + std::to_string(cut) + ".db");
            std::filesystem::copy_file(file_, copy, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::resize_file(copy, static_cast<uintmax_t>(dataStart + last.DataOffset + cut));
            // Stands outside the try block: the trees must still load from the shortened copy, and
            // only the search is expected to throw. An exception here fails the test instead of
            // becoming part of the outcome.
            Trees trees(copy);
            TVirtualTree results;
            // Again chosen by position, "phrase hits" and "or hits". Both count hits, as the
            // printing below assumes.
            for (const GuardQuery& q : {kQueries[2], kQueries[7]}) {
                out << "cut " << cut << ' ' << q.name << ": ";
                try {
                    run(trees, results, optionsOf(q), TResultMode::Replace, setUp, copy);
                    out << "no error";
                } catch (const Exception& e) {
                    // The message goes into the outcome as well, so rewording an error text makes
                    // the comparison with the record fail.
                    out << errorName(e) << ' ' << e.what();
                }
                out << "\n  ";
                // Printed after a failure too: what the search had put into the list before it
                // threw is part of the recorded behaviour.
                printResults(out, results, true);
            }
        }
    }

    qdtest::TempDir dir_;
    std::string file_;
};

std::string record()
{
    return qdtest::readFile(std::string(QUILLDEX_SOURCE_DIR) + "/tests/core/data/search-guard.txt");
}

void expectRecorded(const std::string& actual, const std::string& label)
{
    // A match must be exact, down to blanks and line ends.
    if (actual == record()) return;
    const auto written = std::filesystem::temp_directory_path() / ("search-guard." + label + ".txt");
    // Binary mode keeps the line ends as they are, so the file can be compared with the record
    // directly. The label in the name keeps the runs of one test from overwriting each other.
    std::ofstream(written, std::ios::binary) << actual;
    // Does not end the test, so the remaining thread counts still run and write their own files.
    ADD_FAILURE() << label << ": the outcome differs from the record (or there is none); this run's outcome is in "
                  << written;
}

} // namespace

TEST_F(SearchGuard, OutcomeIsTheRecordedOneForEveryThreadCount)
{
    // The empty function leaves the driver at its own thread setting. The later runs must give the
    // same text, so there is a single record and not one per thread count.
    expectRecorded(outcome([](TQDSearchDriver&) {}), "default");
    for (unsigned threads : {1u, 3u, 8u})
        expectRecorded(outcome([threads](TQDSearchDriver& d) { d.SetThreads(threads); }),
                       std::to_string(threads) + "-threads");
}

// Matching while the tree is read finds what matching the read tree finds:
// every query that replaces the list, on the corpus, on a copy whose tree
// stops early and on copies cut inside the last body and in front of its
// lists, on one thread and on several.
TEST(SearchGuardWhileReading, FindsWhatTheReadTreeFinds)
{
    qdtest::TempDir dir;
    std::vector<std::string> files = {dir.file("whole.db"), dir.file("stopping.db")};
    const DatabaseSource whole = qdtest::guardCorpus();
    const std::string bytes = buildDatabase(whole);
    qdtest::writeFile(files[0], bytes);
    DatabaseSource stopping = qdtest::guardCorpus();
    // std::get throws if the third top-level entry is no category, so a rearranged corpus shows up
    // here rather than as a tree that no longer stops.
    std::get<std::unique_ptr<SourceCategory>>(stopping.Categories.at(2))->ArticlesCount = 2001;
    qdtest::writeFile(files[1], buildDatabase(stopping));
    // These cuts count bytes removed from the end of the file, unlike those in damaged(), which
    // count from the start of the last article's data.
    for (const size_t cut : {size_t{200}, size_t{6000}}) {
        files.push_back(dir.file("cut" + std::to_string(cut) + ".db"));
        qdtest::writeFile(files.back(), bytes.substr(0, bytes.size() - cut));
    }

    // The list, its count, the articles examined, and a failure, as text.
    size_t failures = 0, incomplete = 0;
    // Also counts failures and incomplete trees for the checks at the end. It runs for both sides
    // of a comparison, so a case can count twice; the checks only ask for more than zero.
    auto describe = [&](const TVirtualTree& results, const TSearchRunResult& r, const std::string& failure) {
        std::ostringstream out;
        out << "count " << r.Count << " examined " << r.Examined << ' ';
        if (failure.empty()) out << "incomplete " << r.TreeIncomplete;
        out << failure << "\n  ";
        printResults(out, results, true);
        failures += !failure.empty();
        incomplete += failure.empty() && r.TreeIncomplete;
        return out.str();
    };
    for (const std::string& file : files) {
        for (const GuardQuery& q : kQueries) {
            // Append and Narrow need the list of an earlier query, but each comparison here starts
            // with an empty one.
            if (q.mode != TResultMode::Replace) continue;
            for (const unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(file + " " + q.name + " threads " + std::to_string(threads));
                std::string expected, actual;
                {
                    TVirtualTree articles, results;
                    TQDHeaderPart header(file, true);
                    header.SetArticleTree(&articles);
                    TSearchRunResult r;
                    try {
                        header.FillTrees();
                    } catch (const EAbort&) {
                        // The tree stopped early. The part read so far is searched all the same,
                        // as FillAndRun is expected to do.
                        r.TreeIncomplete = true;
                    }
                    TQDArticlePart reader("Waechter", file);
                    TQDSearchDriver driver(optionsOf(q), &reader);
                    driver.SetThreads(threads);
                    std::string failure;
                    try {
                        // Run returns a whole new result, which would wipe out the flag set above,
                        // so it is kept aside and put back afterwards.
                        const bool incomplete = r.TreeIncomplete;
                        r = driver.Run(articles, results, TResultMode::Replace);
                        r.TreeIncomplete = incomplete;
                    } catch (const Exception& e) {
                        failure = errorName(e) + ' ' + e.what();
                        // A throwing Run returns nothing, so the count is taken from the list it
                        // left. The other side does the same, which keeps both texts comparable.
                        r.Count = static_cast<size_t>(results.RootCount());
                    }
                    expected = describe(results, r, failure);
                }
                {
                    TVirtualTree articles, results;
                    TQDHeaderPart header(file, true);
                    header.SetArticleTree(&articles);
                    TQDArticlePart reader("Waechter", file);
                    TQDSearchDriver driver(optionsOf(q), &reader);
                    driver.SetThreads(threads);
                    TSearchRunResult r;
                    std::string failure;
                    try {
                        // Has to report a stopped tree through TreeIncomplete. If it threw
                        // instead, the text would differ from the expected one, where the stop is
                        // caught and only the flag remains.
                        r = driver.FillAndRun(header, results);
                    } catch (const Exception& e) {
                        failure = errorName(e) + ' ' + e.what();
                        r.Count = static_cast<size_t>(results.RootCount());
                    }
                    actual = describe(results, r, failure);
                }
                EXPECT_EQ(actual, expected);
            }
        }
    }
    // The damaged copies did fail, and the stopping tree did stop.
    EXPECT_GT(failures, 0u);
    EXPECT_GT(incomplete, 0u);
}
