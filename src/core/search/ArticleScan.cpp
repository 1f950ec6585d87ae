#include "core/search/ArticleScan.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/search/StripHTMLTags.h"

namespace qd {
namespace {

// Chunks of about half a megabyte of bodies, so that threads share out the
// work evenly and an outcome waits little for its chunk; without bodies an
// article costs so little that larger chunks pay.
constexpr size_t kChunkWithBodies = 48;
constexpr size_t kChunkWithoutBodies = 1024;

} // namespace

TArticleScan::Matcher::Matcher(const TSearchOptions& options)
{
    engine.SetOptions(options);
}

unsigned TArticleScan::DefaultThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

TArticleScan::TArticleScan(const TSearchOptions& options, const TArticleBodies* bodies,
                           std::vector<const TNodeObj*> articles, unsigned threads, size_t chunk)
    : options_(options), bodies_(bodies), searchBody_(options.Range.Contains(srArticle)), articles_(std::move(articles))
{
    qdAssert(!searchBody_ || bodies_ != nullptr, "Keine Datenbank angegeben", "uQDSearch");
    chunkSize_ = chunk ? chunk : searchBody_ ? kChunkWithBodies : kChunkWithoutBodies;
    outcomes_.resize(articles_.size());
    chunkCount_ = (articles_.size() + chunkSize_ - 1) / chunkSize_;
    chunks_ = std::make_unique<Chunk[]>(chunkCount_);
    own_ = std::make_unique<Matcher>(options_);
    // The calling thread matches too while it waits for an outcome.
    const size_t helpers = std::min<size_t>(threads ? threads : DefaultThreads(), chunkCount_);
    for (size_t i = 1; i < helpers; ++i) threads_.emplace_back([this] { work(); });
}

TArticleScan::~TArticleScan()
{
    stop_ = true;
    for (std::thread& t : threads_) t.join();
}

void TArticleScan::work()
{
    Matcher matcher(options_);
    while (claimAndMatch(matcher)) {
    }
}

// Takes the next chunk nobody has taken; false when there is none left.
bool TArticleScan::claimAndMatch(Matcher& matcher)
{
    if (stop_) return false;
    const size_t chunk = nextChunk_.fetch_add(1);
    if (chunk >= chunkCount_) return false;
    matchChunk(chunk, matcher);
    {
        std::lock_guard lock(mutex_);
        chunks_[chunk].done = true;
    }
    chunkDone_.notify_all();
    return true;
}

void TArticleScan::matchChunk(size_t chunk, Matcher& matcher)
{
    const size_t begin = chunk * chunkSize_;
    const size_t end = std::min(articles_.size(), begin + chunkSize_);
    if (searchBody_) bodies_->Prepare(articles_.data() + begin, end - begin, matcher.buffer);
    for (size_t i = begin; i < end; ++i) {
        if (stop_) return; // nobody will ask for the rest
        try {
            outcomes_[i] = matchOne(*articles_[i], matcher);
        } catch (...) {
            chunks_[chunk].failedAt = i;
            chunks_[chunk].error = std::current_exception();
            return;
        }
    }
}

TScanOutcome TArticleScan::matchOne(const TNodeObj& article, Matcher& matcher) const
{
    std::string_view body;
    if (searchBody_ && article.Loaded) {
        const size_t length = TStripHTMLTags::StripTo(bodies_->Body(article.ID, matcher.buffer), matcher.text);
        body = std::string_view(matcher.text.data(), length);
    }
    TScanOutcome outcome;
    outcome.Match = matcher.engine.SearchArticle(article.Caption, article.Description, body, outcome.Hits);
    return outcome;
}

TScanOutcome TArticleScan::Next()
{
    qdAssert(next_ < articles_.size(), "Keine weiteren Artikel", "uQDSearch");
    Chunk& chunk = chunks_[next_ / chunkSize_];
    while (!chunk.done) {
        if (claimAndMatch(*own_)) continue;
        std::unique_lock lock(mutex_);
        chunkDone_.wait(lock, [&] { return chunk.done.load(); });
    }
    if (chunk.error && chunk.failedAt <= next_) { // again on every later call
        stop_ = true;
        std::rethrow_exception(chunk.error);
    }
    return outcomes_[next_++];
}

} // namespace qd
