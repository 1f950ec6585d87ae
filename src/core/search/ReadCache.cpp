/*
 * Serves small reads from two in-memory windows and keeps its own position, so a hit never touches
 * the inner stream. The inner position therefore lags behind, and each transfer to or from the
 * inner stream seeks first. ScopedReadCache moves a stream's file into such a cache and takes it
 * back out on destruction.
 */
#include "core/search/ReadCache.h"

#include <algorithm>
#include <cstring>

namespace qd {

ReadCacheStream::ReadCacheStream(std::unique_ptr<ByteStream> inner)
    : inner_(std::move(inner)), position_(inner_->position()), size_(inner_->size())
{
}

std::unique_ptr<ByteStream> ReadCacheStream::release()
{
    inner_->setPosition(position_);
    return std::move(inner_);
}

ReadCacheStream::Window* ReadCacheStream::windowAt(int64_t position)
{
    for (Window& w : windows_) {
        if (w.length && position >= w.start && position - w.start < static_cast<int64_t>(w.length)) {
            w.lastUse = ++uses_;
            return &w;
        }
    }
    return nullptr;
}

ReadCacheStream::Window* ReadCacheStream::fill()
{
    // The window used longest ago is replaced; on a tie, as at the start when both are 0, it is
    // the first.
    Window& w = windows_[0].lastUse <= windows_[1].lastUse ? windows_[0] : windows_[1];
    w.bytes.resize(kWindowSize);
    inner_->setPosition(position_);
    w.length = inner_->read(w.bytes.data(), kWindowSize);
    w.start = position_;
    w.lastUse = ++uses_;
    return w.length ? &w : nullptr;
}

size_t ReadCacheStream::read(char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        Window* w = windowAt(position_);
        if (!w && count - done >= kWindowSize) { // a large read goes straight through
            inner_->setPosition(position_);
            const size_t got = inner_->read(buffer + done, count - done);
            done += got;
            position_ += static_cast<int64_t>(got);
            break;
        }
        if (!w && !(w = fill())) break; // end of the file
        const size_t offset = static_cast<size_t>(position_ - w->start);
        // With a window over bytes 0 to 65535 and 100 bytes wanted at 65500, this pass takes 36
        // and the next refills at 65536 for the other 64.
        const size_t take = std::min(count - done, w->length - offset);
        std::memcpy(buffer + done, w->bytes.data() + offset, take);
        done += take;
        position_ += static_cast<int64_t>(take);
    }
    return done;
}

void ReadCacheStream::dropWindows()
{
    for (Window& w : windows_) w.length = 0;
}

void ReadCacheStream::write(const char* buffer, size_t count)
{
    // Dropped before the inner write, so that a write that throws midway leaves no stale bytes to
    // serve.
    dropWindows();
    inner_->setPosition(position_);
    inner_->write(buffer, count);
    position_ = inner_->position();
    size_ = inner_->size();
}

void ReadCacheStream::setSize(int64_t size)
{
    dropWindows();
    inner_->setSize(size);
    size_ = inner_->size();
}

ScopedReadCache::ScopedReadCache(TQDCustomStream& stream) : stream_(stream)
{
    if (!stream_.Stream) return;
    auto cache = std::make_unique<ReadCacheStream>(std::move(stream_.Stream));
    // Must be read before the move below empties the unique_ptr.
    cache_ = cache.get();
    stream_.Stream = std::move(cache);
}

ScopedReadCache::~ScopedReadCache()
{
    // Only when the cache is still the stream in place (nobody replaced it).
    if (cache_ && stream_.Stream.get() == cache_) stream_.Stream = cache_->release();
}

} // namespace qd
