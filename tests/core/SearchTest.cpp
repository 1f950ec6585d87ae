// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "core/Exceptions.h"
#include "core/search/Search.h"
#include "core/text/Cp1252.h"

using namespace qd;

namespace {

// Checks the matching, counting and highlighting rules on short texts in memory, without a
// database. Tables of queries and fields go through expectMatches, which gives each row a fresh
// TQDSearch, while the free functions for splitting terms, word characters and tags are tested
// directly. Highlighting and TermFinder also run on random input against slower but simpler
// reference code. The tables are UTF-8 and pass through ansi() first, because the engine works on
// single bytes.
const TSearchRangeSet kAll{srCaption, srDescription, srArticle};

// The defaults mean a case-sensitive phrase search in all three fields without counting, so a
// table row names only what it changes.
struct Opt {
    TSearchLogic logic = slNone;
    bool ignoreCase = false;
    bool wholeWord = false;
    bool orderByHits = false;
    TSearchRangeSet range = kAll;
};

TSearchOptions options(const std::string& query, const Opt& o)
{
    TSearchOptions opts;
    opts.Range = o.range;
    opts.Logic = o.logic;
    opts.IgnoreCase = o.ignoreCase;
    opts.WholeWord = o.wholeWord;
    opts.OrderByHits = o.orderByHits;
    opts.SearchText = ansi(query);
    return opts;
}

Opt logic(TSearchLogic l)
{
    Opt o;
    o.logic = l;
    return o;
}
Opt whole()
{
    Opt o;
    o.wholeWord = true;
    return o;
}
// Turns on OrderByHits, which also makes expectMatches compare the count of the row; the other
// helpers leave it off.
Opt hits(TSearchLogic l = slNone)
{
    Opt o;
    o.logic = l;
    o.orderByHits = true;
    return o;
}

struct MatchCase {
    const char* query;
    Opt opt;
    const char* title;
    const char* description;
    const char* body;
    bool match;
    int hits; // compared only when OrderByHits is set
};

// Rows share no state, so their order does not matter. The message spells out query and fields,
// because a failing EXPECT in the loop would otherwise not tell which row it was.
void expectMatches(const std::vector<MatchCase>& cases)
{
    for (const MatchCase& c : cases) {
        TQDSearch search;
        search.SetOptions(options(c.query, c.opt));
        // Starts at a value no search should leave, so a counter that SearchArticle does not write
        // is noticed. Without OrderByHits the result has to be 0, even where the text matches.
        int hits = -1;
        const bool match = search.SearchArticle(ansi(c.title), ansi(c.description), ansi(c.body), hits);
        const std::string what = std::string("query '") + c.query + "' title '" + c.title + "' description '" +
                                 c.description + "' body '" + c.body + "'";
        EXPECT_EQ(match, c.match) << what;
        if (c.opt.orderByHits) EXPECT_EQ(hits, c.hits) << what;
        else EXPECT_EQ(hits, 0) << what;
    }
}

// The highlighting as a plain transcription of its definition: each term's
// pass deletes the handled prefix from rest and compare and searches again
// from the start, on the page as given; the spans go in at the end. Slow,
// but obviously what is meant; the engine must give the same text.
std::string referenceHighlight(const TSearchOptions& given, const std::string& html)
{
    TSearchOptions o = given;
    // Only the terms and the compare copy are upper-cased. The output is built from the page as
    // given, so "HAMBURG" and "Hamburg" keep their letters inside the spans.
    if (o.IgnoreCase) o.SearchText = ansiUpperCase(o.SearchText);
    std::vector<std::string> terms;
    // A phrase is one term, blanks included. For the other logics the order of the split terms
    // matters: where two occurrences overlap, the earlier term wins.
    if (o.Logic == slNone) terms = {o.SearchText};
    else SplitTerms(o.SearchText, terms);
    // Which bytes of the page each term marks, taken in the page as given;
    // a byte already marked by an earlier term keeps its mark, and an
    // occurrence touching one is not marked.
    std::vector<int> markedBy(html.size(), -1); // index of the mark a byte belongs to
    int marks = 0;
    for (const std::string& term : terms) {
        // Positions found in compare are used on rest and on the page, which works only because
        // upper-casing keeps the length of the text.
        std::string rest = html, compare = o.IgnoreCase ? ansiUpperCase(html) : html;
        size_t offset = 0; // position of rest in the page
        // An empty term would be found at position 0 again and again without the text getting
        // shorter, so the loop would never end.
        size_t p = term.empty() ? std::string::npos : compare.find(term);
        while (p != std::string::npos) {
            const size_t e = p + term.size();
            bool inside = false;
            // The scan begins at the first character of the occurrence and the first angle bracket
            // decides: '>' means inside a tag, '<' or the end of the text means outside. A '>' in
            // plain text therefore hides the occurrence as well.
            for (size_t i = p; i < rest.size(); ++i) {
                if (rest[i] == '<') break;
                if (rest[i] == '>') {
                    inside = true;
                    break;
                }
            }
            bool free = true;
            // A single marked byte is enough to refuse the occurrence. With the terms "ab" and
            // "bc" on "abc", the first marks bytes 0 and 1, and the second touches byte 1 and is
            // left out.
            for (size_t i = offset + p; i < offset + e; ++i) free = free && markedBy[i] < 0;
            // The whole-word test sees rest, not the page, so text already removed does not count
            // as a neighbour. For "aa" in "aaaa" the first occurrence is followed by 'a' and
            // fails; the second starts the remaining "aa" and passes.
            if (!inside && !(o.WholeWord && !IsWholeWord(rest, p, term.size())) && free) {
                for (size_t i = offset + p; i < offset + e; ++i) markedBy[i] = marks;
                ++marks;
            }
            // Happens whether or not the occurrence was marked, so a refused one is stepped over
            // as a whole and occurrences of one term never overlap.
            rest.erase(0, e);
            compare.erase(0, e);
            // Keeps offset plus the length of rest equal to the length of the page, which is what
            // makes offset + p a valid index into markedBy.
            offset += e;
            p = compare.find(term);
        }
    }
    std::string result;
    for (size_t i = 0; i < html.size(); ++i) {
        // Spans open and close where the mark number changes, not only where marking starts or
        // ends. For "aa" in "aaaaa" the numbers are 0 0 1 1 -1, which gives two spans side by side
        // and a plain last letter.
        if (markedBy[i] >= 0 && (i == 0 || markedBy[i - 1] != markedBy[i])) result += "<span class=\"highlight\">";
        result += html[i];
        if (markedBy[i] >= 0 && (i + 1 == html.size() || markedBy[i + 1] != markedBy[i])) result += "</span>";
    }
    return result;
}

} // namespace

TEST(Search, SplitTermsKeepsEmptyTermsButNoTrailingOne)
{
    // Each blank ends a term, and text left over after the last blank forms one more. So "Hamburg
    // " gives one term, " " gives one empty term, and only the blank separates: tab and line end
    // stay inside a term.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"Hamburg", {"Hamburg"}},
        {"Hamburg Hafen", {"Hamburg", "Hafen"}},
        {"Hamburg  Hafen", {"Hamburg", "", "Hafen"}},
        {" Hamburg", {"", "Hamburg"}},
        {"Hamburg ", {"Hamburg"}},
        {"Hamburg  ", {"Hamburg", ""}},
        {" ", {""}},
        {"Ham\tburg\r\nHafen", {"Ham\tburg\r\nHafen"}},
    };
    for (const auto& [text, expected] : cases) {
        // Starts with an old entry to show that SplitTerms replaces the contents and does not add
        // to them.
        std::vector<std::string> terms = {"alt"};
        SplitTerms(text, terms);
        EXPECT_EQ(terms, expected) << "'" << text << "'";
    }
}

TEST(Search, WordCharsAreExactlyTheListedCodes)
{
    // Must be in ascending order, since the codes below are collected from 0 to 255 and the
    // vectors are compared element by element. The ranges take in '@' (64), '_' (95) and the
    // backtick (96), but not 91 to 94.
    std::vector<int> expected;
    for (int c = 48; c <= 57; ++c) expected.push_back(c);
    for (int c = 64; c <= 90; ++c) expected.push_back(c);
    for (int c = 95; c <= 122; ++c) expected.push_back(c);
    // Beyond the plain letters only these codes count. An accented letter such as é is missing, so
    // it ends a word: "Caf" is a whole word in "Café", while "Stra" is none in "Straße".
    for (int c : {180, 196, 214, 220, 223, 228, 246, 252}) expected.push_back(c);
    std::vector<int> actual;
    for (int c = 0; c < 256; ++c)
        if (IsWordChar(static_cast<char>(c))) actual.push_back(c);
    EXPECT_EQ(actual, expected);
}

TEST(Search, OrAndAndPhraseLogic)
{
    // With slAnd each term has to occur in some field, so an empty term makes the match
    // impossible; with slOr it just adds nothing. That is why a leading blank spoils an slAnd
    // query and a single trailing blank does not. A phrase is not split, so " " finds the blank in
    // "a b" under slNone but nothing under slOr.
    expectMatches({
        {"Hamburg Hafen", logic(slOr), "", "", "Nur der Hafen", true, 0},
        {"Hamburg Hafen", logic(slAnd), "", "", "Nur der Hafen", false, 0},
        {"Hamburg Hafen", logic(slAnd), "Hamburg", "", "Hafen", true, 0}, // terms may sit in different fields
        {"Hamburg Hafen", logic(slNone), "", "", "Hafen Hamburg", false, 0},
        {"Hamburg Hafen", logic(slNone), "", "", "Hamburg  Hafen", false, 0},
        {"Hamburg Hafen", logic(slNone), "", "", "Der Hamburg Hafen", true, 0},
        // The empty term between two blanks never matches.
        {"Hamburg  Hafen", logic(slAnd), "Hamburg Hafen", "Hamburg Hafen", "Hamburg  Hafen", false, 0},
        {"Hamburg  Hafen", logic(slOr), "", "", "Hafen", true, 0},
        {"Hamburg Hafen ", logic(slAnd), "Hamburg Hafen", "", "", true, 0},
        {" Hamburg Hafen", logic(slAnd), "Hamburg Hafen", "", "", false, 0},
        {" Hamburg Hafen", logic(slOr), "", "", "Hafen", true, 0},
        {" ", logic(slOr), " ", " ", " ", false, 0},
        {" ", logic(slNone), "", "a b", "", true, 0},
        // Empty fields are valid and simply do not match.
        {"Hamburg", logic(slNone), "", "", "", false, 0},
    });
}

TEST(Search, RangeSelectsTheFields)
{
    auto in = [](std::initializer_list<TSearchRange> r) {
        Opt o;
        o.range = TSearchRangeSet(r);
        return o;
    };
    // The text is put into the fields outside the range as well, so a search that looks too far
    // gives a wrong match. An empty range looks at no field and finds nothing.
    expectMatches({
        {"Hamburg", in({srCaption}), "", "Hamburg", "Hamburg", false, 0},
        {"Hamburg", in({srCaption}), "Hamburg", "", "", true, 0},
        {"Hamburg", in({srDescription}), "Hamburg", "Hamburg", "Hamburg", true, 0},
        {"Hamburg", in({srDescription}), "Hamburg", "", "Hamburg", false, 0},
        {"Hamburg", in({srArticle}), "Hamburg", "Hamburg", "", false, 0},
        {"Hamburg", in({}), "Hamburg", "Hamburg", "Hamburg", false, 0},
    });
}

TEST(Search, WholeWordTestsTheFirstOccurrenceOfAField)
{
    // Only the first occurrence in a field is tested, and a failure there is final for that field:
    // "Hamburger und Hamburg" does not match although the second word would. Another field can
    // still match. An occurrence qualifies when the characters on both sides are no word
    // characters or the field ends there.
    expectMatches({
        {"Hamburg", whole(), "", "", "Hamburger", false, 0},
        {"Hamburg", whole(), "", "", "in Hamburg.", true, 0},
        {"Hamburg", whole(), "", "", "(Hamburg)", true, 0},
        {"Hamburg", whole(), "", "", "Hamburg-Altona", true, 0},
        {"Hamburg", whole(), "", "", "Hamburg", true, 0},
        {"Hamburg", whole(), "", "", "nach Hamburg", true, 0},
        {"Hamburg", whole(), "", "", "Hamburg ist", true, 0},
        {"Hamburg", whole(), "", "", "xHamburg", false, 0},
        {"Haus", whole(), "", "", "Das Hausx", false, 0},
        {"Hamburg", whole(), "", "", "Hamburger und Hamburg", false, 0},
        {"Hamburg", whole(), "Hamburger", "", "in Hamburg", true, 0}, // each field has its own first occurrence
        {"Hamburg", whole(), "", "", "_Hamburg", false, 0},
        {"Hamburg", whole(), "", "", "@Hamburg", false, 0},
        {"Hamburg", whole(), "", "", "Hamburg1", false, 0},
        {"Hamburg", whole(), "", "", "Hamburg´", false, 0},
        {"Hamburg", whole(), "", "", "Hamburg's", true, 0},
        {"Caf", whole(), "", "", "Café", true, 0},
        {"Stra", whole(), "", "", "Straße", false, 0},
        {"Stra", whole(), "", "", "Straäe", false, 0},
        {"Gr", whole(), "", "", "Grün", false, 0},
        {"Gr", whole(), "", "", "Grèn", true, 0},
        {"Hamburg Hafen", whole(), "", "", "Hamburg Hafens", false, 0},
    });
}

TEST(Search, IgnoreCaseUpperCasesTheCodePage)
{
    Opt ic;
    ic.ignoreCase = true;
    // Query and text are both upper-cased byte by byte. The ß has no capital in the code page and
    // stays as it is, so "straße" finds "STRAßE", but "STRASSE" does not find "straße", which
    // would need one byte to become two.
    expectMatches({
        {"ÄRGER", ic, "", "", "ärger", true, 0},
        {"ÄRGER", Opt(), "", "", "ärger", false, 0},
        {"ärger", ic, "", "", "ÄRGER", true, 0},
        {"straße", ic, "", "", "STRAßE", true, 0},
        {"STRASSE", ic, "", "", "straße", false, 0},
        {"œuvre", ic, "", "", "ŒUVRE", true, 0},
        {"ÿ", ic, "Ÿ", "", "", true, 0},
        {"Hamburg", ic, "HAMBURG", "", "", true, 0},
    });
}

TEST(Search, HitCountsSumOccurrencesOverTermsAndFields)
{
    Opt wholeHits = hits();
    wholeHits.wholeWord = true;
    Opt andHits = hits(slAnd);
    // The count is the sum over terms and fields, without overlaps: "aa" in "aaaaa" is found at 0
    // and 2, which makes 2. For "a b" with slAnd the title "a b b" gives 1 + 2 and the description
    // "b" one more, together 4. Whole-word search decides the match by the first occurrence but
    // still counts the others, so "Hamburg Hamburger" counts 2.
    expectMatches({
        // The first term in the title only: the article matches with its count.
        {"Hamburg Hafen", hits(slOr), "Hamburg, Hamburg", "", "nichts", true, 2},
        {"aa", hits(), "", "", "aaaa", true, 2},
        {"aa", hits(), "", "", "aaaaa", true, 2},
        {"Hamburg", hits(), "Hamburg", "Hamburg Hamburg", "Hamburg", true, 4},
        {"a b", hits(slOr), "a b b", "", "", true, 3},
        {"a b", andHits, "a b b", "b", "", true, 4},
        {"Hamburg Hafen", hits(), "Hamburg Hafen", "", "Hamburg Hafen Hamburg Hafen", true, 3},
        // Every occurrence counts, whole word or not.
        {"Hamburg", wholeHits, "Hamburg Hamburger", "", "", true, 2},
        {"Hamburg", hits(), "", "", "", false, 0},
    });
}

TEST(Search, EmptyQueryIsAProgrammingError)
{
    TQDSearch search;
    // SetOptions stands outside the try block because it accepts an empty query. Only the
    // operations that need a term, SearchArticle and Highlight, raise the assertion.
    search.SetOptions(options("", Opt()));
    int hits = 0;
    try {
        search.SearchArticle("a", "b", "c", hits);
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
        // Looks for the text within the message, so the assertion may put more around it.
        EXPECT_NE(std::string(e.what()).find("Kein Suchbegriff angegeben"), std::string::npos) << e.what();
    }
    try {
        search.Highlight("a");
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("Kein Suchbegriff"), std::string::npos) << e.what();
    }
}

TEST(Search, SetOptionsUpperCasesTheStoredQueryOnlyWhenIgnoringCase)
{
    TQDSearch search;
    Opt ic;
    ic.ignoreCase = true;
    search.SetOptions(options("straße ärger", ic));
    EXPECT_EQ(search.Options().SearchText, ansi("STRAßE ÄRGER"));
    // Reuses the same object to show that the upper-casing of the earlier options does not stick:
    // the new query is stored as given.
    search.SetOptions(options("straße ärger", Opt()));
    EXPECT_EQ(search.Options().SearchText, ansi("straße ärger"));
}

TEST(Search, InsideTagLooksForTheNextAngleBracket)
{
    // Holds "Hamburg" in an attribute, as link text and at the end after a stray '>'. The "und" is
    // plain text but counts as inside a tag, because the next bracket after it is '>'. The last
    // "Hamburg" has no bracket behind it and counts as outside.
    const std::string text = "<a href=\"x/Hamburg\">Hamburg</a> und > Hamburg";
    EXPECT_TRUE(InsideTag(text, text.find("Hamburg")));
    EXPECT_FALSE(InsideTag(text, text.find(">Hamburg") + 1));
    EXPECT_TRUE(InsideTag(text, text.find("und")));
    EXPECT_FALSE(InsideTag(text, text.rfind("Hamburg")));
    EXPECT_TRUE(InsideTag("a>", 1)); // the first character itself is looked at
}

TEST(Search, HighlightWrapsQualifyingOccurrences)
{
    struct Case {
        const char* query;
        Opt opt;
        const char* html;
        const char* expected;
    };
    Opt ic;
    ic.ignoreCase = true;
    Opt icWhole = whole();
    icWhole.ignoreCase = true;
    // The whole output is compared, so text outside the spans must come through unchanged as well.
    // With IgnoreCase the spans hold the letters of the page, not the upper-cased query.
    const Case cases[] = {
        {"Hamburg", Opt(), "<a href=\"http://x/Hamburg\">Hamburg</a>",
         "<a href=\"http://x/Hamburg\"><span class=\"highlight\">Hamburg</span></a>"},
        {"hamburg", ic, "HAMBURG und Hamburg",
         "<span class=\"highlight\">HAMBURG</span> und <span class=\"highlight\">Hamburg</span>"},
        {"Hamburg", Opt(), "<p>Nichts davon</p>", "<p>Nichts davon</p>"},
        {"hamburg", Opt(), "Hamburg", "Hamburg"},
        // Unlike the search, the highlighter tests every occurrence.
        {"Hamburg", whole(), "Hamburger Hamburg", "Hamburger <span class=\"highlight\">Hamburg</span>"},
        // The whole-word test sees only the text after the previous
        // occurrence, so an occurrence right behind it starts "the text".
        {"aa", whole(), "aaaa", "aa<span class=\"highlight\">aa</span>"},
        {"aa", Opt(), "aaaaa", "<span class=\"highlight\">aa</span><span class=\"highlight\">aa</span>a"},
        {"ab", icWhole, "xAB AB", "xAB <span class=\"highlight\">AB</span>"},
        {"Hamburg Hafen", logic(slOr), "Hamburg Hafen",
         "<span class=\"highlight\">Hamburg</span> <span class=\"highlight\">Hafen</span>"},
        {"Hamburg  Hafen", logic(slOr), "Hafen", "<span class=\"highlight\">Hafen</span>"},
        {"Hamburg Hafen", logic(slNone), "Hamburg Hafen, Hamburg",
         "<span class=\"highlight\">Hamburg Hafen</span>, Hamburg"},
        // The highlighter's own spans are never searched.
        {"Hamburg highlight span", logic(slOr), "Hamburg highlight",
         "<span class=\"highlight\">Hamburg</span> <span class=\"highlight\">highlight</span>"},
        // A '>' later in plain text makes an occurrence count as inside a tag.
        {"Hamburg", Opt(), "x Hamburg > y", "x Hamburg > y"},
        {"Hamburg", Opt(), "x Hamburg < y >", "x <span class=\"highlight\">Hamburg</span> < y >"},
        {"ärger", ic, "ÄRGER", "<span class=\"highlight\">ÄRGER</span>"},
    };
    for (const Case& c : cases) {
        TQDSearch search;
        search.SetOptions(options(c.query, c.opt));
        EXPECT_EQ(search.Highlight(ansi(c.html)), ansi(c.expected)) << c.query << " / " << c.html;
    }
}

TEST(Search, HighlightEqualsItsLiteralDefinitionOnRandomTexts)
{
    // The fixed seed gives the same sequence on each run, and the engine's output is set by the
    // standard, so a failure can be repeated. Using the remainder rather than a library
    // distribution keeps it that way across standard libraries.
    std::mt19937 rng(7);
    // Few characters, so that short terms occur often. Among them are letters in both cases, a
    // blank that splits terms, brackets that form tags and a '-' that ends words. The conversion
    // makes each one a single byte, which picking by index needs.
    const std::string alphabet = ansi("aAbä Ä<>-");
    auto randomText = [&](size_t maxLength) {
        std::string s(rng() % (maxLength + 1), ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int i = 0; i < 3000; ++i) {
        TSearchOptions o;
        // Relies on 0, 1 and 2 being values of TSearchLogic; another numbering would leave a logic
        // untested.
        o.Logic = static_cast<TSearchLogic>(rng() % 3);
        o.IgnoreCase = rng() % 2;
        o.WholeWord = rng() % 2;
        // Draws again on an empty text, because Highlight raises an assertion for it. A query of
        // blanks alone is kept: with terms split it holds only empty ones, and nothing may be
        // marked.
        do o.SearchText = randomText(4);
        while (o.SearchText.empty());
        const std::string html = randomText(40);
        TQDSearch search;
        search.SetOptions(o);
        // Both sides get the query in its original case and upper-case it themselves. ASSERT ends
        // the test at the first difference, and the message holds everything needed to turn it
        // into a table row.
        ASSERT_EQ(search.Highlight(html), referenceHighlight(o, html))
            << "query '" << o.SearchText << "' logic " << int(o.Logic) << " ic " << o.IgnoreCase << " ww "
            << o.WholeWord << " html '" << html << "'";
    }
}

TEST(Search, TermsFollowTheLastOperation)
{
    TQDSearch search;
    // The same query text runs under two logics: split, it gives three terms with an empty one
    // between the blanks; as a phrase it stays one term with both blanks. Terms() is read after an
    // operation each time, once after SearchArticle and once after Highlight.
    search.SetOptions(options("Hamburg  Hafen", logic(slOr)));
    int hits = 0;
    search.SearchArticle("x", "", "", hits);
    EXPECT_EQ(search.Terms(), (std::vector<std::string>{"Hamburg", "", "Hafen"}));
    search.SetOptions(options("Hamburg  Hafen", logic(slNone)));
    search.Highlight("x");
    EXPECT_EQ(search.Terms(), (std::vector<std::string>{"Hamburg  Hafen"}));
}

TEST(TextScan, TermFinderAgreesWithPlainSearch)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 4000; ++i) {
        // Odd rounds use two letters, which gives many partial matches; even rounds use nine
        // characters, where matches are rarer and far apart.
        const std::string alphabet = i % 2 ? "ab" : "abcdefgh<";
        std::string text(rng() % 200, 'a');
        for (char& c : text) c = alphabet[rng() % alphabet.size()];
        std::string term(1 + rng() % 6, 'a');
        for (char& c : term) c = alphabet[rng() % alphabet.size()];
        // For a text of length n this gives 0 to n + 1, so searches that start exactly at the end
        // and one past it are covered too. Starting past the end must find nothing rather than
        // fail.
        const size_t from = text.empty() ? 0 : rng() % (text.size() + 2);
        ASSERT_EQ(TermFinder(term).find(text, from), from > text.size() ? std::string::npos : text.find(term, from))
            << term << " in " << text << " from " << from;
    }
    // Long runs of one letter push the search off its fast path.
    const std::string run(100000, 'a');
    // Each position in the run matches 50 letters before the missing 'b' shows up, which is the
    // costly case for a search that compares from the front.
    const TermFinder nearMiss(std::string(50, 'a') + "ba");
    EXPECT_EQ(nearMiss.find(run), std::string::npos);
    // The match needs the last 50 letters of the run followed by "ba", so it starts at 100000 - 50
    // = 99950.
    EXPECT_EQ(nearMiss.find(run + "ba"), run.size() - 50);
    // Differs from std::string::find, which finds an empty string at once. This fits the rule that
    // an empty term never matches.
    EXPECT_EQ(TermFinder("").find("abc"), std::string::npos);
}

TEST(TextScan, TermFinderIgnoringCaseFindsWhatTheUpperCasedTextShows)
{
    std::mt19937 rng(13);
    // Chosen to catch shortcuts in case folding. In the code page é and É lie 32 apart, but so do
    // × and ÷, and ß and ÿ, which are no pairs of cases. The capitals of ÿ and š lie at other
    // distances. Flipping one bit would therefore match too much here and miss real pairs there.
    const std::string alphabet = ansi("aAäÄßsSÿŸšŠéÉ÷×µ");
    auto random = [&](size_t length) {
        std::string s(length, ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int i = 0; i < 4000; ++i) {
        const std::string text = random(rng() % 120);
        const std::string term = random(1 + rng() % 4);
        const size_t from = rng() % (text.size() + 1);
        // The finder gets text and term in mixed case, while the reference upper-cases both first.
        // The positions can be compared because upper-casing does not change the length.
        ASSERT_EQ(TermFinder(term, true).find(text, from), ansiUpperCase(text).find(ansiUpperCase(term), from))
            << term << " in " << text << " from " << from;
    }
    // The same long run as above, with the letter case mixed in.
    std::string run(100000, 'a');
    // Every third letter becomes a capital, so the run is uniform only once case is ignored.
    for (size_t i = 0; i < run.size(); i += 3) run[i] = 'A';
    const TermFinder nearMiss(std::string(50, 'a') + "ba", true);
    EXPECT_EQ(nearMiss.find(run), std::string::npos);
    EXPECT_EQ(nearMiss.find(run + "Ba"), run.size() - 50);
    // A finder that ignores case gives back its term in upper case, not as it was passed in.
    EXPECT_EQ(nearMiss.term(), std::string(50, 'A') + "BA");
}

// Covers the 256 byte values one by one. It holds as long as both letters of a pair are listed or
// neither is: ä and Ä both count, é and É both do not. Adding only one letter of a pair to the
// word characters would break it.
TEST(Search, WordCharsDoNotDependOnLetterCase)
{
    // The engine tests whole words on the text as it is, not on its upper
    // case; that is the same only because of this.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsWordChar(static_cast<char>(c)), IsWordChar(ansiUpper(static_cast<char>(c)))) << c;
}
