// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Matches a list of articles against one query on every processor: the
// list is cut into chunks that threads take in turn, each with its own
// engine and buffers, and the outcomes are handed out in list order, one at
// a time, on the thread that asks. So the order, the hit counts and the
// point where an error or a cancel stops a run are those of one thread
// matching one article after the other; the calling thread keeps control
// between two outcomes (progress, repainting, cancelling).
//
// The unit knows articles, not trees or result lists: a search over one
// database (TQDSearchDriver) or over several hands it the articles it wants.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/db/read/ArticleBodies.h"
#include "core/db/tree/NodeObj.h"
#include "core/search/Search.h"

namespace qd {

// A thread's text buffers. They outlive the scan: the next scan (the
// viewer's next search) takes them back as they are, already grown to the
// bodies of the database, instead of faulting in fresh pages.
struct TScanBuffers {
    TBodyBuffer body;
    ScratchBuffer text;
};

struct TScanOutcome {
    bool Match = false;
    int Hits = 0;        // meaningful with OrderByHits, as the engine's count
    std::string Snippet; // with the options' Snippets: a match's hits in its body
};

class TArticleScan {
public:
    // articles: in the order their outcomes are wanted; the objects must not
    // change until the scan is gone (their Hits may: the scan never reads
    // them). bodies: the database of the articles, needed when the options
    // search the body. threads: 0 for one per processor. chunk: articles
    // per chunk, 0 for a size that suits the options.
    TArticleScan(const TSearchOptions& options, const TArticleBodies* bodies,
                 const std::vector<const TNodeObj*>& articles, unsigned threads = 0, size_t chunk = 0);
    // A scan whose articles are handed in one at a time (Add) while the
    // other threads (threads - 1 of them) already match the chunks that are
    // full, until Close; the calling thread then joins them in Next.
    TArticleScan(const TSearchOptions& options, const TArticleBodies* bodies, unsigned threads = 0, size_t chunk = 0);
    // Stops the threads; chunks under way are abandoned after the article
    // they are at.
    ~TArticleScan();
    TArticleScan(const TArticleScan&) = delete;
    TArticleScan& operator=(const TArticleScan&) = delete;

    // The next article of the list (not after Close).
    void Add(const TNodeObj* article);
    // No more articles: the last chunk is matched as it is.
    void Close();

    size_t Size() const { return size_; }
    bool AtEnd() const { return next_ >= size_; }

    // The outcome of the next article of the list (after Close), handed
    // out once. Rethrows
    // what matching that article raised (a damaged body: EReadError,
    // EQDArticleException), then at every later call: the articles after it
    // are never handed out.
    TScanOutcome Next();

    // The number of threads a scan uses when asked for 0.
    static unsigned DefaultThreads();

private:
    // What one thread needs to match articles: engine and text buffers.
    struct Matcher {
        explicit Matcher(const TSearchOptions& options);
        ~Matcher();
        Matcher(const Matcher&) = delete;
        Matcher& operator=(const Matcher&) = delete;
        TQDSearch engine;
        std::unique_ptr<TScanBuffers> buffers;
    };
    // A run of articles matched by one thread. Its articles are complete
    // once it is sealed; its outcomes once it is done.
    struct Chunk {
        std::vector<const TNodeObj*> articles;
        std::vector<TScanOutcome> outcomes;
        std::atomic<bool> done{false};
        size_t failedAt = 0; // index in the chunk of the failed article when error is set
        std::exception_ptr error;
    };

    TArticleScan(const TSearchOptions& options, const TArticleBodies* bodies, size_t chunk);
    void startThreads(size_t count);
    void work();
    Chunk* claim(bool wait);
    void matchChunk(Chunk& chunk, Matcher& matcher);
    void finish(Chunk& chunk);
    TScanOutcome matchOne(const TNodeObj& article, Matcher& matcher) const;

    TSearchOptions options_;
    const TArticleBodies* bodies_;
    bool searchBody_;
    size_t chunkSize_;
    // Chunks are added at the back under the mutex and never move; a thread
    // holds on to the one it claimed.
    std::deque<Chunk> chunks_;
    size_t sealed_ = 0;  // chunks whose articles are complete
    size_t claimed_ = 0; // chunks taken by a thread
    bool closed_ = false;
    size_t size_ = 0; // articles added
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable chunkSealed_, chunkDone_;
    size_t next_ = 0;
    std::unique_ptr<Matcher> own_;     // the calling thread's
    std::vector<std::thread> threads_; // changed by the adding thread alone
    size_t maxHelpers_ = 0;            // threads_ may grow to this while articles are added
    size_t idle_ = 0;                  // helpers waiting for a sealed chunk
};

} // namespace qd
