/*
 * Gives the database code positioned reads and writes over a file descriptor or over a string in
 * memory. Both streams keep their own position; the file stream hands it to pread and pwrite, so
 * the kernel's file offset plays no part. Small file reads are served from a read-ahead window,
 * which write and setSize drop before they change the file, since it would otherwise return old
 * bytes. The lock taken while opening lasts as long as the descriptor, which the destructor
 * closes.
 */
#include "core/db/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"

namespace qd {
namespace {

// A run of 4-byte reads costs one pread per 4096 of them; a request with at least this much
// outstanding outside the window skips the buffer.
constexpr size_t kReadAhead = 16 * 1024;

int openFlags(TOpenMode mode)
{
    switch (mode) {
    case omReadShared:
    case omReadDenyWrite: return O_RDONLY;
    case omWriteDenyWrite: return O_RDWR;
    case omCreate: return O_RDWR | O_CREAT;
    }
    return O_RDONLY;
}

// Zero means that no lock is requested. flock is advisory, so omReadShared opens a file even while
// a writer holds LOCK_EX.
int lockOperation(TOpenMode mode)
{
    switch (mode) {
    case omReadShared: return 0;
    case omReadDenyWrite: return LOCK_SH;
    case omWriteDenyWrite:
    case omCreate: return LOCK_EX;
    }
    return 0;
}

} // namespace

bool fileExists(const std::string& fileName)
{
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileByteStream::FileByteStream(const std::string& fileName, TOpenMode mode)
{
    // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise hold the
    // lock open too. The mode 0644 matters only when omCreate makes a new file.
    fd_ = ::open(fileName.c_str(), openFlags(mode) | O_CLOEXEC, 0644);
    if (fd_ < 0) throw EFOpenError(fileName, std::strerror(errno));
    struct stat st {};
    // Opening a directory with O_RDONLY succeeds, hence the test. The destructor does not run when
    // a constructor throws, so each failing path closes the descriptor itself.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        throw EFOpenError(fileName, std::strerror(EISDIR));
    }
    const int lock = lockOperation(mode);
    if (lock && ::flock(fd_, lock | LOCK_NB) != 0) {
        // Saved because close may overwrite errno.
        const int error = errno;
        ::close(fd_);
        throw EFOpenError(fileName, error == EWOULDBLOCK
                                        ? "Die Datei wird von einem anderen Prozess verwendet."
                                        : std::strerror(error));
    }
    // Truncate only once the lock is ours, so a refused open destroys nothing.
    if (mode == omCreate && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        throw EFOpenError(fileName, std::strerror(error));
    }
}

FileByteStream::~FileByteStream()
{
    if (fd_ >= 0) ::close(fd_);
}

bool FileByteStream::fillBuffer()
{
    buffer_.resize(kReadAhead);
    ssize_t got;
    do {
        got = ::pread(fd_, buffer_.data(), kReadAhead, position_);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) { dropBuffer(); return false; }
    bufferStart_ = position_;
    bufferLength_ = static_cast<size_t>(got);
    return true;
}

// A short count means end of file or a failed read. With the window holding bytes 0 to 16383 and
// the position at 16380, a 10-byte read copies 4, refills at 16384 and copies the other 6.
size_t FileByteStream::read(char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const bool inBuffer = position_ >= bufferStart_ && position_ < bufferStart_ + static_cast<int64_t>(bufferLength_);
        if (!inBuffer) {
            if (count - done >= kReadAhead) { // large reads bypass the buffer
                ssize_t got = ::pread(fd_, buffer + done, count - done, position_);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                done += static_cast<size_t>(got);
                position_ += got;
                continue;
            }
            if (!fillBuffer()) break;
        }
        const size_t offset = static_cast<size_t>(position_ - bufferStart_);
        const size_t take = std::min(count - done, bufferLength_ - offset);
        std::memcpy(buffer + done, buffer_.data() + offset, take);
        done += take;
        position_ += static_cast<int64_t>(take);
    }
    return done;
}

// pwrite may take fewer bytes than offered, so the loop resumes after the part written. When it
// throws, earlier parts stay in the file and the position stands behind them.
void FileByteStream::write(const char* buffer, size_t count)
{
    dropBuffer();
    size_t done = 0;
    while (done < count) {
        ssize_t put = ::pwrite(fd_, buffer + done, count - done, position_);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EWriteError();
        done += static_cast<size_t>(put);
        position_ += put;
    }
}

int64_t FileByteStream::size() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    return st.st_size;
}

void FileByteStream::setSize(int64_t size)
{
    dropBuffer();
    if (::ftruncate(fd_, size) != 0) throw EWriteError();
}

void FileByteStream::flush()
{
    if (::fsync(fd_) != 0) throw EWriteError();
}

size_t MemoryByteStream::read(char* buffer, size_t count)
{
    if (position_ < 0 || position_ >= size()) return 0;
    const size_t take = std::min(count, static_cast<size_t>(size() - position_));
    std::memcpy(buffer, data_.data() + position_, take);
    position_ += static_cast<int64_t>(take);
    return take;
}

// Writing beyond the end fills the gap with zero bytes: 3 bytes at position 10 of a 4-byte block
// give size 13, with bytes 4 to 9 zero.
void MemoryByteStream::write(const char* buffer, size_t count)
{
    if (position_ < 0) throw EWriteError();
    const auto end = static_cast<size_t>(position_) + count;
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, count);
    position_ += static_cast<int64_t>(count);
}

// A negative size empties the block. The position stays put, and a read beyond the new end returns
// 0.
void MemoryByteStream::setSize(int64_t size)
{
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
}

} // namespace qd
