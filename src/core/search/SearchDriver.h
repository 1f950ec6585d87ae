// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs one search over the articles of a database: depth-first over the
// article tree (or over an earlier result list), each article's body read
// and stripped only when the body is searched and the article's data are
// present, hit counts stored in the article objects, results optionally
// ordered by hits. The matching runs on every processor (TArticleScan); the
// list, the progress reports and the cancelling stay on the calling thread,
// in article order. The viewer's search tab and the tool share it; cursor,
// repainting and messages stay with the caller.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/db/read/ArticleBodies.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/tree/VirtualTree.h"
#include "core/search/ArticleScan.h"
#include "core/search/Search.h"
#include "core/search/Snippet.h"
#include "core/search/StripHTMLTags.h"

namespace qd {

// What a run does with the result list it is given.
enum class TResultMode {
    Replace, // clear the list, then list every match
    Append,  // keep the earlier results and append the new matches after them
    Narrow,  // match the listed results again; those that fail leave the list
};

// Called every few articles with the number examined so far; returning false
// cancels the run, which keeps what it has found (or kept) up to then.
using TSearchProgress = std::function<bool(size_t examined)>;

struct TSearchRunResult {
    size_t Examined = 0; // articles matched against the query
    size_t Count = 0;    // entries of the result list afterwards
    bool Cancelled = false;
    bool TreeIncomplete = false; // FillAndRun: the tree stopped early (EAbort)
};

class TQDSearchDriver {
public:
    // reader: the run's one article reader, on the database whose trees are
    // searched; used only when the options search the body, and may be null
    // otherwise. options must hold a query (the engine asserts it).
    TQDSearchDriver(const TSearchOptions& options, TQDArticlePart* reader);

    const TSearchOptions& Options() const { return options_; }

    // Called on the calling thread, between two articles.
    void SetProgress(TSearchProgress progress, size_t interval = 256);
    // Threads that match articles (0, the default: one per processor). The
    // outcome is the same for every count.
    void SetThreads(unsigned threads) { threads_ = threads; }
    // Each match's hits in context go to table (by its article object; a
    // match without one leaves it); a Replace run empties it first. Before
    // the run, and the table must outlive it. Null: no snippets.
    void SetSnippets(TSnippetTable* table);

    // Matches one article; on a match its hit count goes to the object's Hits.
    bool MatchArticle(TNodeObj& article);

    // One search. Replace and Append visit the article nodes of articles in
    // depth-first order (categories are skipped) and append each match to
    // the top level of results as a node that borrows the article's object;
    // Narrow re-matches the top-level nodes of results in order and removes
    // the failures. With OrderByHits the list is then ordered by hits, most
    // first, equal counts keeping their order. An error from reading an
    // article ends the run with the results found so far left in place.
    TSearchRunResult Run(const TVirtualTree& articles, TVirtualTree& results, TResultMode mode);

    // A Replace run while header fills its article tree (and its keyword
    // tree, if one is set): each article is matched as soon as it is read,
    // on the other processors, while this thread reads on. Finds what
    // FillTrees followed by Run(articles, results, Replace) finds. A tree
    // that stops early (EAbort) is searched as far as it was read; other
    // failures of the filling propagate.
    TSearchRunResult FillAndRun(TQDHeaderPart& header, TVirtualTree& results);
    // Whether FillAndRun got past the filling: a failure after it is one of
    // the matching, with the results found before it listed.
    bool TreeRead() const { return treeRead_; }

    // The stable ordering of the result list: most hits first.
    static void OrderResultsByHits(TVirtualTree& results);

private:
    std::string_view bodyText(const TNodeObj& article);
    bool examined(); // counts one article; false when the caller cancels
    const TArticleBodies* bodies();
    TArticleScan scanOf(const std::vector<TNodeObj*>& articles);
    void appendMatches(const TVirtualTree& articles, TVirtualTree& results);
    void collect(const std::vector<TNodeObj*>& articles, TArticleScan& scan, TVirtualTree& results);
    void narrow(TVirtualTree& results);
    void keepSnippet(const TNodeObj* article, TScanOutcome& outcome);

    TSearchOptions options_; // as given, SearchText not upper-cased
    TQDArticlePart* reader_;
    TQDSearch engine_;
    bool searchBody_;
    std::string body_;                       // the plain text of the current body, reused
    std::unique_ptr<TArticleBodies> bodies_; // the reader's file, for the threads
    unsigned threads_ = 0;
    TSnippetTable* snippets_ = nullptr;
    TSearchProgress progress_;
    size_t interval_ = 256;
    size_t examined_ = 0;
    bool cancelled_ = false;
    bool treeRead_ = false;
};

} // namespace qd
