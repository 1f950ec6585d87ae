#pragma once
// A read cache that a search run puts in front of its article reader's file.
//
// Loading an article reads its header record (in the header region of the
// file) and then its data block (in the data region); the file stream's one
// read-ahead buffer swaps between the two regions on every article and asks
// the system for the file size on every size check. That is right for a
// reader that must see what the update code has just written, but a search
// run reads every article once, in file order, while nothing writes the file
// in between: for the run's length two windows (one per region) and a size
// read once serve it at a fraction of the cost.
#include <cstdint>
#include <memory>
#include <string>

#include "core/db/QDStream.h"

namespace qd {

// A ByteStream over another one: reads go through two windows, the older
// one being refilled on a miss; the size is read once. Writes go straight
// through and drop the windows.
class ReadCacheStream : public ByteStream {
public:
    explicit ReadCacheStream(std::unique_ptr<ByteStream> inner);

    // Hands the inner stream back, positioned where this one is.
    std::unique_ptr<ByteStream> release();

    size_t read(char* buffer, size_t count) override;
    void write(const char* buffer, size_t count) override;
    int64_t position() const override { return position_; }
    void setPosition(int64_t position) override { position_ = position; }
    int64_t size() const override { return size_; }
    void setSize(int64_t size) override;
    void flush() override { inner_->flush(); }

private:
    struct Window {
        std::string bytes;
        int64_t start = 0;
        size_t length = 0;
        uint64_t lastUse = 0;
    };
    static constexpr size_t kWindowSize = 64 * 1024;

    Window* windowAt(int64_t position);
    Window* fill();
    void dropWindows();

    std::unique_ptr<ByteStream> inner_;
    int64_t position_ = 0;
    int64_t size_ = 0;
    Window windows_[2];
    uint64_t uses_ = 0;
};

// Puts a ReadCacheStream in front of a stream's file for as long as it lives
// and restores the file stream afterwards, also when an exception leaves the
// scope. Does nothing for a stream without a file.
class ScopedReadCache {
public:
    explicit ScopedReadCache(TQDCustomStream& stream);
    ~ScopedReadCache();
    ScopedReadCache(const ScopedReadCache&) = delete;
    ScopedReadCache& operator=(const ScopedReadCache&) = delete;

private:
    TQDCustomStream& stream_;
    ReadCacheStream* cache_ = nullptr; // owned by stream_ while installed
};

} // namespace qd
