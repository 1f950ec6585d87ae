// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/ArticleScan.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/search/AllowedProcessors.h"
#include "core/search/StripHTMLTags.h"

namespace qd {
namespace {

// Chunks of about half a megabyte of bodies, so that threads share out the
// work evenly and an outcome waits little for its chunk; without bodies an
// article costs so little that larger chunks pay.
constexpr size_t kChunkWithBodies = 48;
constexpr size_t kChunkWithoutBodies = 1024;

// The buffers of threads that have finished, for the next ones; never
// more than the processors may use at once.
class BufferPool {
public:
    std::unique_ptr<TScanBuffers> take()
    {
        const std::lock_guard lock(mutex_);
        if (free_.empty()) return std::make_unique<TScanBuffers>();
        std::unique_ptr<TScanBuffers> buffers = std::move(free_.back());
        free_.pop_back();
        return buffers;
    }
    void giveBack(std::unique_ptr<TScanBuffers> buffers)
    {
        const std::lock_guard lock(mutex_);
        if (free_.size() < AllowedProcessors()) free_.push_back(std::move(buffers));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<TScanBuffers>> free_;
};

BufferPool& bufferPool()
{
    static BufferPool pool;
    return pool;
}

} // namespace

TArticleScan::Matcher::Matcher(const TSearchOptions& options) : buffers(bufferPool().take())
{
    engine.SetOptions(options);
}

TArticleScan::Matcher::~Matcher() { bufferPool().giveBack(std::move(buffers)); }

unsigned TArticleScan::DefaultThreads() { return AllowedProcessors(); }

TArticleScan::TArticleScan(const TSearchOptions& options, const TArticleBodies* bodies, size_t chunk)
    : options_(options), bodies_(bodies), searchBody_(options.Range.Contains(srArticle))
{
    qdAssert(!searchBody_ || bodies_ != nullptr, "Keine Datenbank angegeben", "uQDSearch");
    chunkSize_ = chunk ? chunk : searchBody_ ? kChunkWithBodies : kChunkWithoutBodies;
    own_ = std::make_unique<Matcher>(options_);
}

TArticleScan::TArticleScan(const TSearchOptions& options, const TArticleBodies* bodies,
                           const std::vector<const TNodeObj*>& articles, unsigned threads, size_t chunk)
    : TArticleScan(options, bodies, chunk)
{
    for (const TNodeObj* article : articles) Add(article);
    Close();
    // The calling thread matches too while it waits for an outcome.
    const size_t helpers = std::min<size_t>(threads ? threads : DefaultThreads(), chunks_.size());
    startThreads(helpers > 1 ? helpers - 1 : 0);
}

TArticleScan::TArticleScan(const TSearchOptions& options, const TArticleBodies* bodies, unsigned threads, size_t chunk)
    : TArticleScan(options, bodies, chunk)
{
    // While the calling thread adds articles, the others match; then it
    // joins them, waiting for its outcomes. A helper starts when a sealed
    // chunk finds none free, so a small list starts few.
    const unsigned all = threads ? threads : DefaultThreads();
    maxHelpers_ = all > 1 ? all - 1 : 0;
}

TArticleScan::~TArticleScan()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    chunkSealed_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void TArticleScan::startThreads(size_t count)
{
    for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

void TArticleScan::Add(const TNodeObj* article)
{
    qdAssert(!closed_, "Die Artikelliste ist abgeschlossen", "uQDSearch");
    if (chunks_.size() == sealed_) { // every chunk is full: a new one
        const std::lock_guard lock(mutex_);
        chunks_.emplace_back().articles.reserve(chunkSize_);
    }
    // The chunk at the back is not sealed: no other thread looks at it.
    Chunk& chunk = chunks_.back();
    chunk.articles.push_back(article);
    ++size_;
    if (chunk.articles.size() < chunkSize_) return;
    bool helperWanted = false;
    {
        const std::lock_guard lock(mutex_);
        ++sealed_;
        helperWanted = threads_.size() < maxHelpers_ && sealed_ - claimed_ > idle_;
    }
    if (helperWanted) startThreads(1);
    chunkSealed_.notify_one();
}

void TArticleScan::Close()
{
    {
        const std::lock_guard lock(mutex_);
        if (closed_) return;
        if (chunks_.size() > sealed_) ++sealed_; // the last chunk, as full as it got
        closed_ = true;
    }
    chunkSealed_.notify_all();
}

void TArticleScan::work()
{
    Matcher matcher(options_);
    while (Chunk* chunk = claim(true)) {
        matchChunk(*chunk, matcher);
        finish(*chunk);
    }
}

// The next sealed chunk nobody has taken; waiting for one while more may
// come. Null when there is none (left) or the scan stops.
TArticleScan::Chunk* TArticleScan::claim(bool wait)
{
    std::unique_lock lock(mutex_);
    if (wait) {
        ++idle_;
        chunkSealed_.wait(lock, [&] { return stop_ || claimed_ < sealed_ || closed_; });
        --idle_;
    }
    if (stop_ || claimed_ >= sealed_) return nullptr;
    return &chunks_[claimed_++];
}

void TArticleScan::matchChunk(Chunk& chunk, Matcher& matcher)
{
    const size_t count = chunk.articles.size();
    chunk.outcomes.resize(count);
    if (searchBody_) bodies_->Prepare(chunk.articles.data(), count, matcher.buffers->body);
    for (size_t i = 0; i < count; ++i) {
        if (stop_) return; // nobody will ask for the rest
        try {
            chunk.outcomes[i] = matchOne(*chunk.articles[i], matcher);
        } catch (...) {
            chunk.failedAt = i;
            chunk.error = std::current_exception();
            return;
        }
    }
}

void TArticleScan::finish(Chunk& chunk)
{
    {
        const std::lock_guard lock(mutex_);
        chunk.done = true;
    }
    chunkDone_.notify_all();
}

TScanOutcome TArticleScan::matchOne(const TNodeObj& article, Matcher& matcher) const
{
    std::string_view body;
    if (searchBody_ && article.Loaded) {
        body = TStripHTMLTags::StripTo(bodies_->Body(article.ID, matcher.buffers->body), matcher.buffers->text);
        bodies_->CheckIntact();
    }
    TScanOutcome outcome;
    outcome.Match = matcher.engine.SearchArticle(article.Caption, article.Description, body, outcome.Hits);
    // The body is at hand, stripped: its hits in context cost a few finds.
    if (outcome.Match && options_.Snippets && !body.empty()) outcome.Snippet = matcher.engine.Snippet(body);
    return outcome;
}

TScanOutcome TArticleScan::Next()
{
    qdAssert(closed_ && next_ < size_, "Keine weiteren Artikel", "uQDSearch");
    // Closed: the chunks no longer change places, and every one but the
    // last is full.
    Chunk& chunk = chunks_[next_ / chunkSize_];
    while (!chunk.done) {
        if (Chunk* other = claim(false)) {
            matchChunk(*other, *own_);
            finish(*other);
            continue;
        }
        std::unique_lock lock(mutex_);
        chunkDone_.wait(lock, [&] { return chunk.done.load(); });
    }
    const size_t at = next_ % chunkSize_;
    if (chunk.error && chunk.failedAt <= at) { // again on every later call
        stop_ = true;
        std::rethrow_exception(chunk.error);
    }
    ++next_;
    return std::move(chunk.outcomes[at]);
}

} // namespace qd
