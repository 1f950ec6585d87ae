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
    void setSize(int64_t size) override;
    void flush() override;

private:
    // Small reads go through a read-ahead buffer: opening a large database
    // reads hundreds of thousands of small records one after the other.
    bool fillBuffer();
    void dropBuffer() { bufferStart_ = 0; bufferLength_ = 0; }

    int fd_ = -1;
    int64_t position_ = 0;
    std::string buffer_;
    int64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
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
