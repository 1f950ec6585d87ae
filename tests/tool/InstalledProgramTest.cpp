// SPDX-License-Identifier: GPL-3.0-or-later
// The program as installed: the tool in <prefix>/bin with its own files in
// <prefix>/share/quilldex keeps databases in the user's data directory, and
// the Debian package unpacked into a scratch root runs from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "ServiceProcesses.h"
#include "ToolRunner.h"
#include "core/Version.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qdtest::readFile;
using qdtest::TempDir;

namespace {

// Sets an environment variable for the tool runs of one test.
class ScopedEnv {
public:
    // A null value removes the variable for the object's lifetime. Only the pointer to the name is
    // kept, so the name must outlive the object; the callers pass string literals.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a string before setenv runs, because the pointer getenv
        // returns may no longer hold it afterwards.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // The optional tells a variable that was unset from one that was set to an empty string:
        // the first is removed again, the second gets its empty value back.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

const std::string kDemoManifest = QUILLDEX_SOURCE_DIR "/data/demo/manifest.json";

// An installed program's first run lists the demo database copied into the
// user's data directory; the program's own files stay as they are.
void expectFirstRunInstallsTheDemo(const std::string& tool, const std::string& share, const std::string& home)
{
    const ScopedEnv homeEnv("HOME", home.c_str());
    const ScopedEnv xdgEnv("XDG_DATA_HOME", nullptr);
    const auto list = qdtest::runToolAt(tool, {"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "Demo\n");
    const std::string data = home + "/.local/share/quilldex/";
    EXPECT_EQ(readFile(data + "Demo/Articles.db"), readFile(share + "Demo/Articles.db"));
    EXPECT_EQ(readFile(data + "Optionen.ini"), readFile(share + "Optionen.ini"));
    EXPECT_FALSE(fs::exists(fs::path(tool).parent_path() / "Optionen.ini"));

    // A database argument may be the name the list shows; a file of that
    // name in the working directory comes first; an unknown name stays a path.
    const auto byName = qdtest::runToolAt(tool, {"dump", "Demo"});
    ASSERT_EQ(byName.exitCode, 0) << byName.err;
    EXPECT_EQ(nlohmann::json::parse(byName.out)["info"]["DBName"], "Demo");
    const auto search = qdtest::runToolAt(tool, {"search", "Demo", "a", "--range", "caption"});
    EXPECT_EQ(search.exitCode, 0) << search.err;
    const auto unknown = qdtest::runToolAt(tool, {"dump", "Fehlt"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("'Fehlt' ist nicht vorhanden"), std::string::npos) << unknown.err;

    // A database the user removed does not come back.
    fs::remove_all(data + "Demo");
    const auto again = qdtest::runToolAt(tool, {"list"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "");
}

} // namespace

TEST(InstalledProgram, KeepsDatabasesInTheUserDataDirectoryAndStartsWithTheDemo)
{
    TempDir dir;
    const std::string root = dir.file("root");
    const std::string share = root + "/usr/share/quilldex/";
    fs::create_directories(root + "/usr/bin");
    fs::create_directories(share + "Demo");
    fs::copy_file(QUILLDEX_TOOL_PATH, root + "/usr/bin/quilldex-tool");
    // The tool from the build tree makes the demo database, so that the copied tool finds it in
    // place on its first run. An ASSERT, since the comparisons that follow need the file.
    ASSERT_EQ(qdtest::runTool({"build", kDemoManifest, share + "Demo/Articles.db"}).exitCode, 0);
    fs::copy_file(QUILLDEX_SOURCE_DIR "/data/Optionen.ini", share + "Optionen.ini");
    expectFirstRunInstallsTheDemo(root + "/usr/bin/quilldex-tool", share, dir.file("home"));
}

// Without a folder of the user's own the installed program stops with a
// message rather than keep its files in a place other users share.
TEST(InstalledProgram, StopsWithoutAUsableUserFolder)
{
    TempDir dir;
    const std::string root = dir.file("root");
    fs::create_directories(root + "/usr/bin");
    fs::create_directories(root + "/usr/share/quilldex");
    fs::copy_file(QUILLDEX_TOOL_PATH, root + "/usr/bin/quilldex-tool");
    qdtest::writeFile(dir.file("a-file"), "");
    struct Case {
        const char* home;
        const char* xdg;
        const char* message;
    };
    const std::string aFile = dir.file("a-file");
    const Case cases[] = {
        {nullptr, nullptr, "HOME ist nicht gesetzt"},
        {"", nullptr, "HOME ist nicht gesetzt"},
        {"/home/u", aFile.c_str(), "kann nicht angelegt oder beschrieben werden"},
    };
    for (const Case& c : cases) {
        const ScopedEnv homeEnv("HOME", c.home);
        const ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg);
        const auto list = qdtest::runToolAt(root + "/usr/bin/quilldex-tool", {"list"});
        EXPECT_EQ(list.exitCode, 1) << c.message;
        EXPECT_NE(list.err.find(c.message), std::string::npos) << list.err;
        EXPECT_EQ(list.out, "");
    }
}

// scripts/package leaves the packages of the checked-out commit there.
std::string packageFile(const std::string& name)
{
    return std::string(QUILLDEX_PACKAGE_DIR) + "/" + name + "_" + qd::ProgramVersionNumber() +
           "_" QUILLDEX_DEB_ARCH ".deb";
}

#ifdef QUILLDEX_WITH_VIEWER
// The desktop learns the database type from the package's MIME file:
// a database by its first bytes under any name, and any file named
// Articles.db; other files stay what they were.
void expectDatabaseFilesRecognised(const std::string& root, TempDir& dir)
{
    const std::string update = qdtest::findProgram("update-mime-database");
    const std::string xdgMime = qdtest::findProgram("xdg-mime");
    if (update.empty() || xdgMime.empty() || qdtest::findProgram("mimetype").empty()) {
        ADD_FAILURE() << "update-mime-database, xdg-mime and mimetype are needed (scripts/setup)";
        return;
    }
    const std::string share = root + "/usr/share";
    const auto built = qdtest::runToolAt(update, {share + "/mime"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const ScopedEnv dirs("XDG_DATA_DIRS", share.c_str());
    const ScopedEnv home("XDG_DATA_HOME", dir.file("no-data").c_str());
    const ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);

    fs::copy_file(share + "/quilldex/Demo/Articles.db", dir.file("Kopie.dat"));
    qdtest::writeFile(dir.file("Notizen.txt"), "Keine Datenbank\n");
    fs::create_directories(dir.file("Leer"));
    qdtest::writeFile(dir.file("Leer/Articles.db"), "");
    const std::pair<std::string, std::string> cases[] = {
        {share + "/quilldex/Demo/Articles.db", "application/x-quilldex-database"},
        {dir.file("Kopie.dat"), "application/x-quilldex-database"},
        {dir.file("Leer/Articles.db"), "application/x-quilldex-database"},
        {dir.file("Notizen.txt"), "text/plain"},
    };
    for (const auto& [file, type] : cases) {
        const auto query = qdtest::runToolAt(xdgMime, {"query", "filetype", file});
        EXPECT_EQ(query.exitCode, 0) << query.err;
        EXPECT_EQ(query.out, type + "\n") << file;
    }
}
#endif

TEST(Package, UnpackedPackageRunsAndHoldsItsFiles)
{
    const std::string deb = packageFile("quilldex");
    if (!fs::exists(deb)) GTEST_SKIP() << "the package has not been built: " << deb << " (scripts/package)";
    const std::string dpkgDeb = qdtest::findProgram("dpkg-deb");
    ASSERT_FALSE(dpkgDeb.empty());
    EXPECT_TRUE(fs::exists(packageFile("quilldex-dbgsym")));

    TempDir dir;
    const std::string root = dir.file("root");
    const auto unpack = qdtest::runToolAt(dpkgDeb, {"-x", deb, root});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;

    // The file list: everything the program needs, nothing elsewhere.
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    std::set<std::string> expected = {"usr/bin/quilldex-tool",
                                      "usr/share/quilldex/Changelog.txt",
                                      "usr/share/quilldex/Optionen.ini",
                                      "usr/share/quilldex/Demo/Articles.db",
                                      "usr/share/quilldex/Demo/Style.css",
                                      "usr/share/man/man1/quilldex.1.gz",
                                      "usr/share/man/man1/quilldex-tool.1.gz",
                                      "usr/share/doc/quilldex/copyright",
                                      "usr/share/doc/quilldex/changelog.gz"};
#ifdef QUILLDEX_WITH_VIEWER
    const std::string id = "org.quilldex.Quilldex";
    expected.insert({"usr/bin/quilldex", "usr/share/applications/" + id + ".desktop",
                     "usr/share/metainfo/" + id + ".metainfo.xml", "usr/share/mime/packages/" + id + ".xml",
                     "usr/share/icons/hicolor/scalable/apps/" + id + ".svg"});
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected.insert("usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + id +
                        ".png");
#endif
#ifdef QUILLDEX_WITH_DEMOS
    expected.insert(
        {"usr/bin/zenitor", "usr/bin/wachstor", "usr/share/man/man1/zenitor.1.gz", "usr/share/man/man1/wachstor.1.gz"});
#endif
    for (const std::string& file : expected) EXPECT_EQ(files.count(file), 1u) << file;
    const std::string allowed[] = {"usr/bin/",
                                   "usr/share/quilldex/",
                                   "usr/share/applications/",
                                   "usr/share/metainfo/",
                                   "usr/share/icons/hicolor/",
                                   "usr/share/man/man1/",
                                   "usr/share/mime/packages/",
                                   "usr/share/doc/quilldex/"};
    for (const std::string& file : files)
        EXPECT_TRUE(std::any_of(std::begin(allowed), std::end(allowed), [&](const std::string& dir) {
            return file.rfind(dir, 0) == 0;
        })) << file;
    EXPECT_EQ(readFile(root + "/usr/share/quilldex/Changelog.txt"),
              readFile(QUILLDEX_SOURCE_DIR "/data/Changelog.txt"));

    // The package's version is the programs' own; the libraries come from
    // dpkg-shlibdeps, the plugins the viewer loads are named by hand.
    const auto version = qdtest::runToolAt(dpkgDeb, {"-f", deb, "Version"});
    EXPECT_EQ(version.out, std::string(qd::ProgramVersionNumber()) + "\n");
    const auto depends = qdtest::runToolAt(dpkgDeb, {"-f", deb, "Depends"});
    for (const char* library : {"libc6", "libcurl4", "libssl3", "zlib1g"})
        EXPECT_NE(depends.out.find(library), std::string::npos) << library << " in " << depends.out;
#ifdef QUILLDEX_WITH_VIEWER
    for (const char* plugin : {"libqt6svg6", "qt6-qpa-plugins"})
        EXPECT_NE(depends.out.find(plugin), std::string::npos) << plugin << " in " << depends.out;
    const auto recommends = qdtest::runToolAt(dpkgDeb, {"-f", deb, "Recommends"});
    EXPECT_EQ(recommends.out, "qt6-image-formats-plugins, qt6-translations-l10n\n");
    const std::string validate = qdtest::findProgram("desktop-file-validate");
    ASSERT_FALSE(validate.empty());
    const auto entry = qdtest::runToolAt(validate, {root + "/usr/share/applications/" + id + ".desktop"});
    EXPECT_EQ(entry.exitCode, 0) << entry.out << entry.err;
    EXPECT_EQ(entry.out + entry.err, "");
    expectDatabaseFilesRecognised(root, dir);
#endif

    // The installed tool: the demo on first run, then build and dump from there.
    const std::string tool = root + "/usr/bin/quilldex-tool";
    expectFirstRunInstallsTheDemo(tool, root + "/usr/share/quilldex/", dir.file("home"));
    const auto build = qdtest::runToolAt(tool, {"build", kDemoManifest, dir.file("demo.db")});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    const auto dump = qdtest::runToolAt(tool, {"dump", dir.file("demo.db")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const auto json = nlohmann::json::parse(dump.out);
    EXPECT_EQ(json["info"]["DBName"], "Demo");
    EXPECT_EQ(json["articleTree"].size(), nlohmann::json::parse(readFile(kDemoManifest))["categories"].size());
    EXPECT_EQ(readFile(dir.file("demo.db")), readFile(root + "/usr/share/quilldex/Demo/Articles.db"));
}
