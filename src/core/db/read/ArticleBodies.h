// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The article bodies of a database file for many threads at once: the file
// open for positioned reads, its index in memory, and an article's body
// found with exactly the checks (and exceptions) of the article reader's
// Load, without reading references, authors and history into lists.
//
// A search reads a run of articles that lie together in the file (tree
// order is file order). Prepare reads the header records and the data of
// such a run in two large reads into the thread's buffer, so that each body
// is a view into it: a few system calls per run instead of several per
// article. Where the file can be mapped (TFileMapping), nothing is read
// ahead or copied: each body is a view into the map.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/format/QDStream.h"
#include "core/db/read/FileMapping.h"
#include "core/db/read/ScratchBuffer.h"
#include "core/db/tree/NodeObj.h"

namespace qd {

// One thread's buffers; used with one TArticleBodies at a time.
class TBodyBuffer {
private:
    friend class TArticleBodies;
    struct Window {
        int64_t start = 0;
        size_t length = 0; // bytes read into the storage
        ScratchBuffer bytes;
        bool holds(int64_t offset, int64_t n) const
        {
            return offset >= start && offset - start + n <= static_cast<int64_t>(length);
        }
    };
    Window records_, data_;
    ScratchBuffer scratch_;
};

class TArticleBodies {
public:
    // Throws EQDDatabaseException when the file is missing (the message of
    // the article reader), EFOpenError when it cannot be opened, EReadError
    // when it is too short for its index.
    TArticleBodies(const std::string& dbName, const std::string& fileName);
    ~TArticleBodies();
    TArticleBodies(const TArticleBodies&) = delete;
    TArticleBodies& operator=(const TArticleBodies&) = delete;

    // Reads what Body will need for these articles (in this order) into
    // buffer, where they lie close together; never fails (Body reports).
    void Prepare(const TNodeObj* const* articles, size_t count, TBodyBuffer& buffer) const;

    // The HTML body of article id as the article reader loads it: empty for
    // an article whose data are not present. Throws EQDArticleException for
    // an id the index does not know, EQDArticleDamaged for present data
    // outside the file, cut or garbled, EReadError for a record outside it.
    // The view lies in buffer and holds until its next use. Safe from
    // several threads, each with its own buffer.
    std::string_view Body(int32_t id, TBodyBuffer& buffer) const;

    size_t ArticleCount() const { return index_.size(); }

    // Throws EReadError when a body given out may have been cut short: the
    // file became shorter while it was mapped. Call after using a body.
    void CheckIntact() const;

private:
    bool find(int32_t id, size_t& index) const;
    bool holds(int64_t offset, int64_t length) const;
    void readAt(int64_t offset, size_t length, char* into) const;
    void fill(TBodyBuffer::Window& window, int64_t start, int64_t end) const;
    void copy(int64_t offset, size_t length, char* into, const TBodyBuffer& buffer) const;
    std::string_view view(int64_t offset, size_t length, TBodyBuffer& buffer) const;
    int32_t int32At(int64_t offset, const TBodyBuffer& buffer) const;

    std::string dbName_;
    int fd_ = -1;
    int64_t size_ = 0;
    std::unique_ptr<TFileMapping> map_; // null where the file is read instead
    std::vector<TIndexListEntry> index_;
    int64_t dataStart_ = 0;
};

} // namespace qd
