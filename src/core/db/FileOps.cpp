/*
 * Reads whole files and replaces files so that a reader finds either the old content or the new
 * under the name. writeFileAtomically fills a neighbouring ".part" file, and replaceFileAtomically
 * syncs it, renames it over the target and syncs the directory.
 */
#include "core/db/FileOps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/db/ByteStream.h"

namespace qd {
namespace {

// "/x/a.db" gives "/x", "/a.db" gives "/" and a bare "a.db" gives ".".
std::string parentDirectory(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Best effort: neither a failed open nor a failed fsync is reported.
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
    // fread returns 0 at the end and on an error alike; only ferror tells them apart.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return content;
}

void replaceFileAtomically(const std::string& from, const std::string& to)
{
    syncFile(from, O_RDONLY);
    // rename swaps the name in one step, but only within one file system.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw EFileReplaceError(to, std::strerror(errno));
    // The new name is an entry in the directory, which needs its own sync to survive a power loss.
    syncFile(parentDirectory(to), O_RDONLY | O_DIRECTORY);
}

void writeFileAtomically(const std::string& fileName, const std::string& bytes)
{
    const std::string temporary = fileName + ".part";
    ScopeExit removeTemporary([&temporary] { std::remove(temporary.c_str()); });
    {
        // The inner scope closes the file, and with it the lock, before the rename.
        FileByteStream out(temporary, omCreate);
        out.write(bytes.data(), bytes.size());
        out.flush();
    }
    replaceFileAtomically(temporary, fileName);
    removeTemporary.release();
}

} // namespace qd
