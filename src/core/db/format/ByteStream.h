#pragma once
// The byte streams under the stream classes: a file opened with one of the
// four sharing modes (mapped onto flock), or a block of memory.
#include <cstdint>
#include <string>

namespace qd {

enum class TOpenMode {
    omReadShared,     // read; others may read and write (no lock)
    omReadDenyWrite,  // read; others may only read (shared lock)
    omWriteDenyWrite, // write an existing file, no truncation (exclusive lock)
    omCreate,         // create or truncate, read and write (exclusive lock)
};
using enum TOpenMode;

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads up to count bytes; returns how many were read.
    virtual size_t read(char* buffer, size_t count) = 0;
    // Writes all bytes or throws EWriteError.
    virtual void write(const char* buffer, size_t count) = 0;
    virtual int64_t position() const = 0;
    virtual void setPosition(int64_t position) = 0;
    virtual int64_t size() const = 0;
    // Whether the stream reaches at least to position end. Cheaper than
    // size() where a file can answer from what it already knows.
    virtual bool reaches(int64_t end) const { return end <= size(); }
    // Cuts or extends the stream to the given size.
    virtual void setSize(int64_t size) = 0;
    // Forces written data to the disk (no-op in memory).
    virtual void flush() {}
};

class FileByteStream : public ByteStream {
public:
    // Throws EFOpenError when the file cannot be opened in the mode.
    FileByteStream(const std::string& fileName, TOpenMode mode);
    ~FileByteStream() override;
    FileByteStream(const FileByteStream&) = delete;
    FileByteStream& operator=(const FileByteStream&) = delete;

    size_t read(char* buffer, size_t count) override;
    void write(const char* buffer, size_t count) override;
    int64_t position() const override { return position_; }
    void setPosition(int64_t position) override { position_ = position; }
    int64_t size() const override;
    bool reaches(int64_t end) const override;
    void setSize(int64_t size) override;
    void flush() override;

private:
    // Small reads go through two read-ahead windows: opening a large
    // database reads hundreds of thousands of small records one after the
    // other, and loading articles in a row alternates between the header
    // records and the data region, which one window would refill each time.
    struct Window {
        std::string bytes;
        int64_t start = 0;
        size_t length = 0;
        uint64_t lastUse = 0;
        bool holds(int64_t position) const
        {
            return position >= start && position < start + static_cast<int64_t>(length);
        }
    };
    const Window* windowAt(int64_t position);
    const Window* fillWindow(int64_t position);
    void dropWindows();

    int fd_ = -1;
    int64_t position_ = 0;
    // A size the file is known to have reached; files only grow while
    // open, so a position below it needs no system call (costly here, and
    // asked on every article load).
    mutable int64_t knownSize_ = 0;
    Window windows_[2];
    uint64_t useCounter_ = 0;
};

class MemoryByteStream : public ByteStream {
public:
    MemoryByteStream() = default;
    explicit MemoryByteStream(std::string content) : data_(std::move(content)) {}

    size_t read(char* buffer, size_t count) override;
    void write(const char* buffer, size_t count) override;
    int64_t position() const override { return position_; }
    void setPosition(int64_t position) override { position_ = position; }
    int64_t size() const override { return static_cast<int64_t>(data_.size()); }
    void setSize(int64_t size) override;
    const std::string& data() const { return data_; }

private:
    std::string data_;
    int64_t position_ = 0;
};

bool fileExists(const std::string& fileName);

} // namespace qd
