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
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/db/ArticleBodies.h"
#include "core/db/NodeObj.h"
#include "core/search/Search.h"

namespace qd {

struct TScanOutcome {
    bool Match = false;
    int Hits = 0; // meaningful with OrderByHits, as the engine's count
};

class TArticleScan {
public:
    // articles: in the order their outcomes are wanted; the objects must not
    // change until the scan is gone (their Hits may: the scan never reads
    // them). bodies: the database of the articles, needed when the options
    // search the body. threads: 0 for one per processor. chunk: articles
    // per chunk, 0 for a size that suits the options.
    TArticleScan(const TSearchOptions& options, const TArticleBodies* bodies, std::vector<const TNodeObj*> articles,
                 unsigned threads = 0, size_t chunk = 0);
    // Stops the threads; chunks under way are abandoned after the article
    // they are at.
    ~TArticleScan();
    TArticleScan(const TArticleScan&) = delete;
    TArticleScan& operator=(const TArticleScan&) = delete;

    size_t Size() const { return articles_.size(); }
    bool AtEnd() const { return next_ >= articles_.size(); }

    // The outcome of the next article of the list. Rethrows what matching
    // that article raised (a damaged body: EReadError, EQDArticleException),
    // then at every later call: the articles after it are never handed out.
    TScanOutcome Next();

    // The number of threads a scan uses when asked for 0.
    static unsigned DefaultThreads();

private:
    // What one thread needs to match articles: engine and text buffers.
    struct Matcher {
        explicit Matcher(const TSearchOptions& options);
        TQDSearch engine;
        TBodyBuffer buffer;
        std::string text;
    };
    struct Chunk {
        std::atomic<bool> done{false};
        size_t failedAt = 0; // index of the failed article when error is set
        std::exception_ptr error;
    };

    void work();
    bool claimAndMatch(Matcher& matcher);
    void matchChunk(size_t chunk, Matcher& matcher);
    TScanOutcome matchOne(const TNodeObj& article, Matcher& matcher) const;

    TSearchOptions options_;
    const TArticleBodies* bodies_;
    bool searchBody_;
    std::vector<const TNodeObj*> articles_;
    size_t chunkSize_;
    std::vector<TScanOutcome> outcomes_;
    std::unique_ptr<Chunk[]> chunks_;
    size_t chunkCount_ = 0;
    std::atomic<size_t> nextChunk_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable chunkDone_;
    size_t next_ = 0;
    std::unique_ptr<Matcher> own_; // the calling thread's
    std::vector<std::thread> threads_;
};

} // namespace qd
