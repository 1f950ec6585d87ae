// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A read-only map of a whole file for the search's readers: the bytes are
// read where the page cache holds them, without the copy a positioned read
// makes (measured here: a fifth less time per search on one or two cores).
//
// A file cut shorter by another program while it is mapped would end the
// process with SIGBUS on the first touch beyond its new end. A handler for
// that signal puts a page of zeros in place of the missing one and marks
// the mapping damaged; the reader checks Damaged after using the bytes and
// reports the file as it does a short read. (This program never cuts a
// database in place: an update replaces the file, and the map keeps the old
// one.)
#include <atomic>
#include <cstdint>

namespace qd {

class TFileMapping {
public:
    // Maps size bytes of the open file fd. Fails quietly: Data() is null
    // when the file is empty or cannot be mapped (the caller reads instead).
    TFileMapping(int fd, int64_t size);
    ~TFileMapping();
    TFileMapping(const TFileMapping&) = delete;
    TFileMapping& operator=(const TFileMapping&) = delete;

    const char* Data() const { return data_; }
    // Whether a touch found a page the file no longer holds; stays so.
    bool Damaged() const;

private:
    const char* data_ = nullptr;
    int64_t size_ = 0;
    int slot_ = -1; // in the table the signal handler looks at
};

} // namespace qd
