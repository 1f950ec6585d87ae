/*
 * Writes an edition to disk beside the one being served and then makes it the served one.
 * exportEdition checks the output directory, locks it and notes the current edition before it
 * fills a scratch directory, flushes it and renames it to its final name. The nginx block follows,
 * then the switch of the link, and old directories are deleted last. A failure before the link is
 * renamed leaves the link as it was.
 */
#include "EditionExport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/UniqueFd.h"
#include "core/db/format/FileOps.h"
#include "core/text/Cp1252.h"

namespace qdtool {
namespace {

namespace fs = std::filesystem;

// removeStale deletes by these prefixes, so nothing meant to stay may begin with one;
// .export.lock, current and nginx.conf do not.
constexpr const char* kEditionPrefix = "edition-";
constexpr const char* kIncomingPrefix = ".incoming-";
constexpr const char* kLinkPrefix = ".current-";

// Reads errno, so it must run before another call can change it.
qd::Exception systemError(const std::string& what, const std::string& path)
{
    return qd::Exception(qd::ansi(what) + " '" + path + "': " + std::strerror(errno));
}

// One export at a time per output directory; the lock ends with the process.
class ExportLock {
public:
    // Only the flock counts, not the file: a .export.lock left by an earlier run blocks nothing.
    // LOCK_NB makes a second export fail at once instead of waiting.
    explicit ExportLock(const std::string& outDir)
        : file_(::open((outDir + "/.export.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (file_.get() < 0) throw systemError("Die Sperrdatei kann nicht angelegt werden in", outDir);
        if (::flock(file_.get(), LOCK_EX | LOCK_NB) != 0)
            throw qd::Exception(qd::ansi("In '") + outDir + qd::ansi("' läuft schon ein Export."));
    }

private:
    qd::UniqueFd file_;
};

// A directory removed at the end unless it was kept.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& outDir)
    {
        // mkdtemp fills in the X's and creates the directory with mode 0700, so it stays closed to
        // other users until makePublicDirectory opens it.
        std::string pattern = outDir + "/" + kIncomingPrefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) throw systemError("Kein Arbeitsverzeichnis in", outDir);
        path_ = pattern;
    }
    ~ScratchDirectory()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }
    // To be called after the rename, when the old path no longer names this directory.
    void keep() { path_.clear(); }

private:
    std::string path_;
};

// Readable for the web server whatever the publisher's umask.
void writePublicFile(const std::string& path, const std::string& bytes)
{
    // O_EXCL refuses an existing file. The fchmod is needed because the umask cuts the mode given
    // to open: 077 would leave 0600.
    const qd::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.get() < 0 || ::fchmod(file.get(), 0644) != 0) throw systemError("Die Datei kann nicht angelegt werden:", path);
    // write may take only a part: if 4096 of 10000 bytes went out, the next round sends the
    // remaining 5904. A result of 0 counts as failure, or the loop might never end.
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw systemError("Die Datei kann nicht geschrieben werden:", path);
        written += static_cast<size_t>(n);
    }
}

void makePublicDirectory(const std::string& path)
{
    // EEXIST is accepted because the scratch directory already exists when it is passed in here;
    // chmod then sets its mode.
    if ((::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) || ::chmod(path.c_str(), 0755) != 0)
        throw systemError("Das Verzeichnis kann nicht angelegt werden:", path);
}

// Everything on the file system of `path` reaches the disk.
void syncAll(const std::string& path)
{
    const qd::UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::syncfs(dir.get()) != 0) throw systemError("Die Daten erreichen die Platte nicht:", path);
}

void writeEdition(const Edition& edition, const std::string& dir)
{
    writePublicFile(dir + "/" + kCheckFile, edition.CheckAnswer());
    writePublicFile(dir + "/" + kNameFile, edition.Name);
    writePublicFile(dir + "/" + kHeaderFile, edition.Compressed);
    makePublicDirectory(dir + "/" + kArticlesDir);
    for (const auto& [id, answer] : edition.Articles)
        writePublicFile(dir + "/" + kArticlesDir + "/" + std::to_string(id), answer);
}

// A fresh directory name for the edition: its header digest, numbered when
// the same header was exported before.
std::string editionName(const Edition& edition, const std::string& outDir)
{
    const std::string base = kEditionPrefix + edition.Digest;
    std::string name = base;
    // The digest leaves the articles out, so two different editions can share it. If edition-X and
    // edition-X-2 exist, the new name is edition-X-3. symlink_status makes a dangling link count
    // as taken too. The name stays free until the rename only because the export lock is held.
    for (int n = 2; fs::exists(fs::symlink_status(outDir + "/" + name)); ++n) name = base + "-" + std::to_string(n);
    return name;
}

std::string currentEdition(const std::string& outDir)
{
    std::error_code error;
    const fs::path target = fs::read_symlink(outDir + "/" + kCurrentLink, error);
    return error ? std::string() : target.filename().string();
}

// Points `current` at the edition with one rename of a fresh link over it.
void switchCurrent(const std::string& outDir, const std::string& edition)
{
    const std::string link = outDir + "/" + kLinkPrefix + edition;
    std::error_code ignored;
    // symlink fails on an existing name, so a leftover link goes first. The target is a bare
    // directory name, resolved from the link's own directory.
    fs::remove(link, ignored);
    if (::symlink(edition.c_str(), link.c_str()) != 0) throw systemError("Der Verweis kann nicht angelegt werden:", link);
    if (::rename(link.c_str(), (outDir + "/" + kCurrentLink).c_str()) != 0) {
        // The exception is built before the cleanup, which could overwrite errno.
        const qd::Exception error = systemError("Der Verweis kann nicht umgestellt werden:", outDir + "/" + kCurrentLink);
        fs::remove(link, ignored);
        throw error;
    }
    syncAll(outDir);
}

// Removes editions other than the two kept and what earlier runs left behind.
void removeStale(const std::string& outDir, const ExportResult& kept)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(outDir, error)) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 tests for a prefix. With editions a, b and c, where c is new and b
        // was current, only a goes. Under the lock, incoming directories and spare links can only
        // be leftovers. A failed removal is ignored, as the new edition is already in place.
        const bool stale = (name.rfind(kEditionPrefix, 0) == 0 && name != kept.Edition && name != kept.Previous) ||
                           name.rfind(kIncomingPrefix, 0) == 0 || name.rfind(kLinkPrefix, 0) == 0;
        std::error_code ignored;
        if (stale) fs::remove_all(entry.path(), ignored);
    }
}

} // namespace

ExportResult exportEdition(const Edition& edition, const std::string& outDir, const NginxSite& site)
{
    std::error_code error;
    fs::create_directories(outDir, error);
    if (error) throw qd::Exception("Das Verzeichnis '" + outDir + "' kann nicht angelegt werden: " + error.message());
    // canonical needs an existing path, so the directory is created first.
    const std::string root = fs::canonical(outDir, error).string();
    if (error) throw qd::Exception("Das Verzeichnis '" + outDir + "' ist nicht erreichbar: " + error.message());
    if (!isServableRoot(root))
        throw qd::Exception("Der Pfad '" + root + qd::ansi("' enthält Zeichen, die nginx anders liest ($, \", \\)."));

    const ExportLock lock(root);
    ExportResult result;
    // Read under the lock, so that no other export can switch the link in between.
    result.Previous = currentEdition(root);
    {
        ScratchDirectory scratch(root);
        writeEdition(edition, scratch.path());
        makePublicDirectory(scratch.path());
        // The data reaches the disk before the directory gets its final name.
        syncAll(scratch.path());
        result.Edition = editionName(edition, root);
        if (::rename(scratch.path().c_str(), (root + "/" + result.Edition).c_str()) != 0)
            throw systemError("Die Ausgabe kann nicht abgelegt werden in", root);
        scratch.keep();
    }
    // The block names the link, not the edition, so its path holds across exports. If this write
    // fails, the old edition stays current and the next export removes the new directory as stale.
    qd::writeFileAtomically(root + "/" + kNginxFile,
                            nginxServerBlock(site, root + "/" + kCurrentLink, edition.Name));
    ::chmod((root + "/" + kNginxFile).c_str(), 0644);
    switchCurrent(root, result.Edition);
    removeStale(root, result);
    return result;
}

} // namespace qdtool
