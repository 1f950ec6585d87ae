// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/StagedOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/db/format/FileOps.h"
#include "core/text/Cp1252.h"

namespace qdtool::import {
namespace {

// Collects blocks in a nameless scratch file and assembles the final file from them under a
// temporary name. Appending a block returns its offset and length, which the caller later hands
// back to copy it into the staged file, in whatever order the layout needs. Headers and blocks
// share one output position, so buffered bytes must reach the file before a block does. Failures
// throw with the errno text, and the target stays untouched until commit.
[[noreturn]] void fail(const std::string& what, const std::string& file)
{
    throw qd::Exception(qd::ansi(what) + " '" + file + "': " + std::strerror(errno));
}

void writeAll(int fd, std::string_view bytes, const std::string& file)
{
    // write() may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // with the rest.
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail("Schreiben fehlgeschlagen", file);
        bytes.remove_prefix(static_cast<size_t>(put));
    }
}

// Creates a file from the mkstemp pattern in name; fails with its name.
int makeTemporary(std::string& name)
{
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) fail("Die Datei kann nicht angelegt werden", name);
    return fd;
}

std::string blocksPattern(const std::string& besideFile) { return besideFile + ".blocks.XXXXXX"; }

} // namespace

// name_ is declared before file_ and so is set first; makeTemporary then replaces the X's in it,
// which gives the unlink below the real name.
BlockStore::BlockStore(const std::string& besideFile) : name_(blocksPattern(besideFile)), file_(makeTemporary(name_))
{
    ::unlink(name_.c_str());
}

BlockLocation BlockStore::append(std::string_view block)
{
    writeAll(file_.get(), block, "Arbeitsdatei");
    const BlockLocation location{size_, static_cast<int64_t>(block.size())};
    // Offsets are counted here, not asked of the system, so this must be the only writer to the
    // descriptor.
    size_ += location.length;
    return location;
}

// mkostemp creates the file readable by its owner only; the mode set here is the one the target
// has after the rename.
StagedFile::StagedFile(std::string target)
    : target_(std::move(target)), temporary_(target_ + ".XXXXXX"), file_(makeTemporary(temporary_))
{
    ::fchmod(file_.get(), 0644);
}

StagedFile::~StagedFile()
{
    if (!committed_) ::unlink(temporary_.c_str());
}

// Small pieces (the header's records) gather in a buffer.
void StagedFile::write(std::string_view bytes)
{
    // With 60000 bytes waiting, 10000 more would pass 65536, so the old ones go out first. This
    // also keeps the order when a large piece bypasses the buffer.
    if (buffer_.size() + bytes.size() > kBufferSize) flush();
    if (bytes.size() >= kBufferSize) writeAll(file_.get(), bytes, temporary_);
    else buffer_ += bytes;
}

void StagedFile::flush()
{
    writeAll(file_.get(), buffer_, temporary_);
    buffer_.clear();
}

void StagedFile::copy(const BlockStore& from, const BlockLocation& block)
{
    flush();
    loff_t in = block.offset;
    for (int64_t left = block.length; left > 0;) {
        // The input offset is explicit, so the store's own write position does not move; the
        // output goes to the current position of the file.
        const ssize_t moved = ::copy_file_range(from.fd(), &in, file_.get(), nullptr, static_cast<size_t>(left), 0);
        if (moved < 0 && errno == EINTR) continue;
        // The kernel or file system cannot copy directly here. The fallback continues from in and
        // left, which already count what was moved.
        if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            copyByReading(from.fd(), in, left);
            return;
        }
        if (moved <= 0) fail("Schreiben fehlgeschlagen", temporary_);
        left -= moved;
    }
}

void StagedFile::copyByReading(int from, int64_t offset, int64_t length)
{
    std::string buffer(static_cast<size_t>(std::min<int64_t>(length, kBufferSize)), '\0');
    while (length > 0) {
        const ssize_t got = ::pread(from, buffer.data(), std::min<size_t>(buffer.size(), length), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) fail("Lesen fehlgeschlagen", "Arbeitsdatei");
        writeAll(file_.get(), std::string_view(buffer.data(), static_cast<size_t>(got)), temporary_);
        offset += got;
        length -= got;
    }
}

void StagedFile::commit()
{
    flush();
    // The data must be on the disk before the rename, or a crash could leave the target name on an
    // incomplete file.
    if (::fsync(file_.get()) != 0) fail("Schreiben fehlgeschlagen", temporary_);
    qd::replaceFileAtomically(temporary_, target_);
    committed_ = true;
}

} // namespace qdtool::import
