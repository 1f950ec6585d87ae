/*
 * Reads and writes bytes at a position the stream keeps itself, in a file or a memory block. The
 * file stream uses pread and pwrite, so the descriptor's own offset plays no part. Small reads are
 * served from two cached windows and large ones go straight to the caller's buffer; a write or
 * resize empties the windows first, so that no later read sees old bytes. A read that meets the
 * end or an error returns a short count, while a failed write throws.
 */
#include "core/db/format/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/SystemError.h"

namespace qd {
namespace {

constexpr size_t kReadAhead = 64 * 1024;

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

// Opens, rejects directories, locks and then truncates, in that order. The destructor does not run
// when a constructor throws, so each failure after the open closes fd_ here.
FileByteStream::FileByteStream(const std::string& fileName, TOpenMode mode)
{
    fd_ = ::open(fileName.c_str(), openFlags(mode) | O_CLOEXEC, 0644);
    if (fd_ < 0) throw EFOpenError(fileName, systemErrorText(errno));
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        throw EFOpenError(fileName, systemErrorText(EISDIR));
    }
    const int lock = lockOperation(mode);
    // LOCK_NB makes a conflicting lock fail at once instead of waiting. flock is advisory, so it
    // holds off only programs that lock too.
    if (lock && ::flock(fd_, lock | LOCK_NB) != 0) {
        // close may overwrite errno, so it is saved first.
        const int error = errno;
        ::close(fd_);
        throw EFOpenError(fileName, error == EWOULDBLOCK ? "Die Datei wird von einem anderen Prozess verwendet."
                                                         : systemErrorText(error));
    }
    // Truncate only once the lock is ours, so a refused open destroys nothing.
    if (mode == omCreate && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        throw EFOpenError(fileName, systemErrorText(error));
    }
    knownSize_ = mode == omCreate ? 0 : st.st_size;
}

FileByteStream::~FileByteStream()
{
    if (fd_ >= 0) ::close(fd_);
}

const FileByteStream::Window* FileByteStream::windowAt(int64_t position)
{
    for (Window& w : windows_) {
        if (w.holds(position)) {
            w.lastUse = ++useCounter_;
            return &w;
        }
    }
    return fillWindow(position);
}

const FileByteStream::Window* FileByteStream::fillWindow(int64_t position)
{
    // The window unused for longest is refilled, which keeps the other region's bytes at hand.
    Window& w = windows_[0].lastUse <= windows_[1].lastUse ? windows_[0] : windows_[1];
    // No larger than the file was at opening (with some room for growth):
    // a small file costs a small window.
    constexpr int64_t kMinWindow = 4096;
    // With a known size of 10,000, position 0 asks for 10,000 bytes and position 9,000 for the
    // minimum of 4,096; a file of several megabytes gets the full 64 KB at its start.
    const int64_t wanted = std::clamp<int64_t>(knownSize_ - position, kMinWindow, kReadAhead);
    if (static_cast<int64_t>(w.bytes.size()) < wanted) w.bytes.resize(static_cast<size_t>(wanted));
    ssize_t got;
    do {
        got = ::pread(fd_, w.bytes.data(), w.bytes.size(), position);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        // End of file and a read error look the same to the caller: an empty window and null.
        w.length = 0;
        return nullptr;
    }
    w.start = position;
    w.length = static_cast<size_t>(got);
    w.lastUse = ++useCounter_;
    return &w;
}

void FileByteStream::dropWindows()
{
    for (Window& w : windows_) w.length = 0;
}

// A request can span windows: with bytes 0 to 149 cached, 80 bytes from position 100 take 50 from
// that window and 30 from one filled at 150.
size_t FileByteStream::read(char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        if (count - done >= kReadAhead) { // large reads bypass the windows
            ssize_t got = ::pread(fd_, buffer + done, count - done, position_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
            position_ += got;
            continue;
        }
        const Window* w = windowAt(position_);
        if (!w) break;
        const size_t offset = static_cast<size_t>(position_ - w->start);
        const size_t take = std::min(count - done, w->length - offset);
        std::memcpy(buffer + done, w->bytes.data() + offset, take);
        done += take;
        position_ += static_cast<int64_t>(take);
    }
    return done;
}

void FileByteStream::write(const char* buffer, size_t count)
{
    dropWindows();
    size_t done = 0;
    while (done < count) {
        ssize_t put = ::pwrite(fd_, buffer + done, count - done, position_);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EWriteError(put < 0 ? errno : ENOSPC); // nothing stored: the disk is full
        done += static_cast<size_t>(put);
        position_ += put;
    }
    knownSize_ = std::max(knownSize_, position_);
}

int64_t FileByteStream::size() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    knownSize_ = st.st_size;
    return st.st_size;
}

bool FileByteStream::reaches(int64_t end) const
{
    // Only a position beyond the known size costs an fstat, which also picks up growth since the
    // last look.
    return end <= knownSize_ || end <= size();
}

void FileByteStream::setSize(int64_t size)
{
    dropWindows();
    if (::ftruncate(fd_, size) != 0) throw EWriteError(errno);
    knownSize_ = size;
}

void FileByteStream::flush()
{
    if (::fsync(fd_) != 0) throw EWriteError(errno);
}

size_t MemoryByteStream::read(char* buffer, size_t count)
{
    if (position_ < 0 || position_ >= size()) return 0;
    const size_t take = std::min(count, static_cast<size_t>(size() - position_));
    std::memcpy(buffer, data_.data() + position_, take);
    position_ += static_cast<int64_t>(take);
    return take;
}

// Writing past the end first grows the block, and resize fills the gap with zeros: 2 bytes at
// position 5 of a 3-byte block give 7 bytes, with bytes 3 and 4 zero.
void MemoryByteStream::write(const char* buffer, size_t count)
{
    if (position_ < 0) throw EWriteError();
    const auto end = static_cast<size_t>(position_) + count;
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, count);
    position_ += static_cast<int64_t>(count);
}

void MemoryByteStream::setSize(int64_t size)
{
    // A negative size empties the block. position_ stays where it was; beyond the new end, read
    // returns 0.
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
}

} // namespace qd
