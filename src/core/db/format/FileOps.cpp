// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/db/format/FileOps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/SystemError.h"
#include "core/UniqueFd.h"
#include "core/db/format/ByteStream.h"

namespace qd {
namespace {

std::string parentDirectory(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// Copies every byte of in to out; false (errno set) on the first failure.
// Throws EAbort once cancel is set, checked before each chunk.
bool copyBytes(int in, int out, const std::atomic<bool>* cancel)
{
    // Sized by the file, up to 1 MB: a notes file of a few hundred bytes
    // need not zero (and fault in) a megabyte for every save.
    constexpr off_t kLargest = off_t{1} << 20;
    struct stat info {};
    const off_t size = ::fstat(in, &info) == 0 ? info.st_size : kLargest;
    std::string buffer(static_cast<size_t>(std::clamp<off_t>(size + 1, 4096, kLargest)), '\0');
    for (;;) {
        if (cancelled(cancel)) throw EAbort();
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

// Renames without replacing: fails with EEXIST when `to` exists.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails just as well when
    // `to` exists.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

void syncFile(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

EFileReplaceError::EFileReplaceError(const std::string& to, const std::string& reason)
    : Exception("Die Datei '" + to + "' konnte nicht ersetzt werden: " + reason), reason_(reason)
{
}

bool directoryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> readWholeFile(const std::string& fileName)
{
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string content;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return content;
}

void replaceFileAtomically(const std::string& from, const std::string& to)
{
    syncFile(from, O_RDONLY);
    if (std::rename(from.c_str(), to.c_str()) != 0) throw EFileReplaceError(to, systemErrorText(errno));
    syncFile(parentDirectory(to), O_RDONLY | O_DIRECTORY);
}

std::string copyFileAtomically(const std::string& from, const std::string& to, bool replace,
                               const std::atomic<bool>* cancel)
{
    const UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return systemErrorText(errno);
    std::string temporary = to + ".XXXXXX";
    UniqueFd out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0) return systemErrorText(errno);
    ScopeExit removeTemporary([&temporary] { ::unlink(temporary.c_str()); });
    const bool copied =
        copyBytes(in.get(), out.get(), cancel) && ::fchmod(out.get(), 0644) == 0 && ::fsync(out.get()) == 0;
    const int copyError = errno;
    if (!out.close() || !copied) return systemErrorText(copied ? errno : copyError);
    // The last chance to stop: after the rename the old file is gone.
    if (cancelled(cancel)) throw EAbort();
    const bool renamed = replace ? std::rename(temporary.c_str(), to.c_str()) == 0 : renameNoReplace(temporary, to);
    if (!renamed) return systemErrorText(errno);
    removeTemporary.release();
    syncFile(parentDirectory(to), O_RDONLY | O_DIRECTORY);
    return {};
}

void writeFileAtomically(const std::string& fileName, const std::string& bytes)
{
    const std::string temporary = fileName + ".part";
    ScopeExit removeTemporary([&temporary] { std::remove(temporary.c_str()); });
    {
        FileByteStream out(temporary, omCreate);
        out.write(bytes.data(), bytes.size());
        out.flush();
    }
    replaceFileAtomically(temporary, fileName);
    removeTemporary.release();
}

} // namespace qd
