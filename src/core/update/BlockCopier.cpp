// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/update/BlockCopier.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <utility>

#include "core/Exceptions.h"
#include "core/SystemError.h"

namespace qd {
namespace {

// Large enough that a run costs two system calls per piece, small enough to
// stay in the processor's caches between the read and the write.
constexpr int64_t kPiece = int64_t{1} << 20;
// Writeback is started after this many bytes.
constexpr int64_t kSyncEvery = int64_t{8} << 20;

int openOrThrow(const std::string& fileName, int flags)
{
    const int fd = ::open(fileName.c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw EFOpenError(fileName, systemErrorText(errno));
    return fd;
}

} // namespace

TBlockCopier::TBlockCopier(const std::string& from, const std::string& to, const std::atomic<bool>* cancel)
    : in_(openOrThrow(from, O_RDONLY)), out_(openOrThrow(to, O_WRONLY)), cancel_(cancel)
{
}

TBlockCopier::~TBlockCopier()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void TBlockCopier::Add(int64_t from, int64_t to, int64_t length)
{
    if (length <= 0) return;
    if (!runs_.empty()) {
        Run& last = runs_.back();
        if (last.from + last.length == from && last.to + last.length == to) {
            last.length += length;
            return;
        }
    }
    runs_.push_back({from, to, length});
}

void TBlockCopier::copy(const Run& run)
{
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(kPiece));
    for (int64_t done = 0; done < run.length;) {
        if (stop_ || (cancel_ && cancel_->load())) throw EAbort();
        const auto want = static_cast<size_t>(std::min(kPiece, run.length - done));
        const ssize_t got = ::pread(in_.get(), buffer_.get(), want, run.from + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw EReadError(); // the installed file shrank under the update
        for (ssize_t put = 0; put < got;) {
            const ssize_t n =
                ::pwrite(out_.get(), buffer_.get() + put, static_cast<size_t>(got - put), run.to + done + put);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw EWriteError(n < 0 ? errno : ENOSPC);
            put += n;
        }
        done += got;
        unsynced_ += got;
        if (unsynced_ >= kSyncEvery) {
            ::sync_file_range(out_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
            unsynced_ = 0;
        }
    }
}

void TBlockCopier::Flush()
{
    const std::vector<Run> runs = std::move(runs_);
    runs_.clear();
    for (const Run& run : runs) copy(run);
}

void TBlockCopier::Start()
{
    thread_ = std::thread([this] {
        try {
            Flush();
            // What is left of the copy goes to the disk while the fetch runs on.
            ::sync_file_range(out_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        } catch (...) {
            error_ = std::current_exception();
        }
    });
}

void TBlockCopier::Finish()
{
    if (thread_.joinable()) thread_.join();
    else Flush();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

} // namespace qd
