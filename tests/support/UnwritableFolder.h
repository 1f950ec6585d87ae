// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Makes existing folders refuse new files, also for root, for whom a missing
// write permission changes nothing: as root the folders are made immutable
// (the file system's "i" attribute), otherwise their write permission is
// taken away. Whether it worked is probed with a real write; Available()
// is false where neither way stops it (a file system without the attribute,
// no right to set it). Everything is undone at the end.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/UniqueFd.h"

namespace qdtest {

class UnwritableFolders {
public:
    explicit UnwritableFolders(std::vector<std::string> folders) : folders_(std::move(folders))
    {
        available_ = true;
        for (const std::string& folder : folders_) available_ = lock(folder, true) && available_;
        for (const std::string& folder : folders_) available_ = available_ && !writable(folder);
    }
    ~UnwritableFolders()
    {
        for (const std::string& folder : folders_) lock(folder, false);
    }
    UnwritableFolders(const UnwritableFolders&) = delete;
    UnwritableFolders& operator=(const UnwritableFolders&) = delete;

    bool Available() const { return available_; }

private:
    static bool lock(const std::string& folder, bool on)
    {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) {
            std::error_code ec;
            fs::permissions(folder, fs::perms::owner_write, on ? fs::perm_options::remove : fs::perm_options::add, ec);
            return !ec;
        }
        const qd::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int flags = 0;
        if (fd.get() < 0 || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
    }
    static bool writable(const std::string& folder)
    {
        const std::string probe = folder + "/.probe";
        const qd::UniqueFd fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) return false;
        ::unlink(probe.c_str());
        return true;
    }

    std::vector<std::string> folders_;
    bool available_ = false;
};

} // namespace qdtest
