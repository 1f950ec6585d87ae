// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files an import writes while it runs. The data blocks go to a scratch
// file in the order the pages are read, since the file's layout (the tree
// in front of the data) is known only after the last page; the database is
// then put together in a temporary beside the target and renamed into place,
// so a reader sees the old file or the whole new one.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/UniqueFd.h"

namespace qdtool::import {

struct BlockLocation {
    int64_t offset = 0;
    int64_t length = 0;
};

// Unlinked at once: nothing stays behind, however the import ends.
class BlockStore {
public:
    explicit BlockStore(const std::string& besideFile);
    BlockLocation append(std::string_view block);
    int fd() const { return file_.get(); }

private:
    std::string name_;
    qd::UniqueFd file_;
    int64_t size_ = 0;
};

class StagedFile {
public:
    explicit StagedFile(std::string target);
    ~StagedFile(); // removes the temporary unless committed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void write(std::string_view bytes);
    void copy(const BlockStore& from, const BlockLocation& block);
    // Flushes to the disk and renames over the target.
    void commit();

private:
    static constexpr size_t kBufferSize = 1 << 16;
    void flush();
    void copyByReading(int from, int64_t offset, int64_t length);

    std::string target_;
    std::string temporary_;
    qd::UniqueFd file_;
    std::string buffer_;
    bool committed_ = false;
};

} // namespace qdtool::import
