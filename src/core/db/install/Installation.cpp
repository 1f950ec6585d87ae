#include "core/db/install/Installation.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"

#ifndef QUILLDEX_DATA_DIR_FROM_BIN
#define QUILLDEX_DATA_DIR_FROM_BIN "../share/quilldex"
#endif

namespace qd {
namespace {

std::string withSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

std::string userDataDir(const std::string& xdgDataHome, const std::string& home)
{
    std::string base;
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/') base = xdgDataHome; // a relative one is to be ignored
    else if (!home.empty()) base = withSlash(home) + ".local/share";
    else base = "/tmp";
    return withSlash(base) + "quilldex/";
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string runningExecutable()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

void makeDirectories(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
}

// Copies through a temporary and a rename, so `to` is whole or absent.
void copyWhole(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string part = to + ".part";
    if (fs::copy_file(from, part, fs::copy_options::overwrite_existing, error)) fs::rename(part, to, error);
    if (error) fs::remove(part, error);
}

// What a fresh program directory of an installed program starts with. Every
// step is optional: a file that is missing or cannot be copied is left out.
void seedProgramDir(const ProgramLocations& at)
{
    copyWhole(at.DataDir + "Optionen.ini", at.ProgramDir + "Optionen.ini");
    const std::string demo = at.DataDir + "Demo/";
    if (!DirectoryExists(demo)) return;
    makeDirectories(at.ProgramDir + "Demo");
    for (const char* file : {"Style.css", "Articles.db"}) // the database last: its presence makes it installed
        copyWhole(demo + file, at.ProgramDir + "Demo/" + file);
}

} // namespace

ProgramLocations LocateProgram(const std::string& executable, const std::string& xdgDataHome, const std::string& home)
{
    ProgramLocations at;
    const std::string exeDir = executable.substr(0, executable.find_last_of('/') + 1);
    const std::string shared =
        withSlash(std::filesystem::path(exeDir + QUILLDEX_DATA_DIR_FROM_BIN).lexically_normal().string());
    if (!exeDir.empty() && DirectoryExists(shared)) {
        at.Installed = true;
        at.DataDir = shared;
        at.ProgramDir = userDataDir(xdgDataHome, home);
        return at;
    }
    // A build tree, or a copy of the program somewhere: everything beside it,
    // unless the user may not write there.
    at.DataDir = exeDir.empty() ? "./" : exeDir;
    at.ProgramDir = !exeDir.empty() && ::access(exeDir.c_str(), W_OK) == 0 ? exeDir : userDataDir(xdgDataHome, home);
    return at;
}

void UseDefaultDirectories()
{
    const ProgramLocations at = LocateProgram(runningExecutable(), environment("XDG_DATA_HOME"), environment("HOME"));
    const bool fresh = !DirectoryExists(at.ProgramDir);
    if (fresh) makeDirectories(at.ProgramDir);
    if (fresh && at.Installed) seedProgramDir(at);
    SetProgramDir(at.ProgramDir);
    SetDataDir(at.DataDir);
}

} // namespace qd
