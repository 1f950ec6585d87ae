// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copies the data blocks an update keeps from the installed file into the
// new one. Blocks that follow each other in both files are joined into one
// run and copied in large pieces through one buffer; the disk's writeback
// starts while the copy goes on, so the final flush finds little left. The
// runs are copied on the caller's thread (Flush) or, when no other write can
// overlap them, on a thread of their own while the articles are fetched
// (Start).
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/UniqueFd.h"

namespace qd {

class TBlockCopier {
public:
    // Throws EFOpenError when a file cannot be opened.
    TBlockCopier(const std::string& from, const std::string& to, const std::atomic<bool>* cancel);
    // Stops a copy under way and waits for it.
    ~TBlockCopier();
    TBlockCopier(const TBlockCopier&) = delete;
    TBlockCopier& operator=(const TBlockCopier&) = delete;

    // length bytes at from in the installed file go to to in the new one.
    void Add(int64_t from, int64_t to, int64_t length);
    // Copies what was added, on this thread; EWriteError, EReadError or
    // EAbort (cancelled) when that fails.
    void Flush();
    // Copies what was added on a thread of its own; Finish waits for it.
    void Start();
    // Waits for the copy (or flushes) and raises what made it fail.
    void Finish();

private:
    struct Run {
        int64_t from = 0, to = 0, length = 0;
    };
    void copy(const Run& run);

    UniqueFd in_, out_;
    const std::atomic<bool>* cancel_;
    std::atomic<bool> stop_{false};
    std::vector<Run> runs_;
    std::unique_ptr<char[]> buffer_;
    int64_t unsynced_ = 0;
    std::thread thread_;
    std::exception_ptr error_;
};

} // namespace qd
