// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool export: the update service's answers as files, the switch
// of editions and the nginx server block.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "PublishTestSupport.h"

namespace fs = std::filesystem;
using qdtest::readFile;
using qdtest::runTool;
using qdtest::TempDir;

namespace {

// Directories are listed as well as files, so an expected set has to name "articles" beside
// "articles/7". Paths are relative to dir, which lets two editions be compared with each other.
std::set<std::string> filesBelow(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(entry.path(), dir).string());
    return names;
}

// Searching backwards from position 0 can only match at the start, so this is a prefix test that
// leaves out current, nginx.conf and the lock file.
std::set<std::string> editionsIn(const std::string& outDir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(outDir))
        if (entry.path().filename().string().rfind("edition-", 0) == 0) names.insert(entry.path().filename().string());
    return names;
}

// Returns the link's target as it is stored, unresolved. Comparing it with a bare "edition-..."
// name therefore also proves that the link is relative.
std::string currentEdition(const std::string& outDir) { return fs::read_symlink(outDir + "/current").string(); }

// stat follows links, so asking for current gives the mode of the edition directory and not of the
// link. The mask drops the file type bits.
int modeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return static_cast<int>(st.st_mode & 07777);
}

} // namespace

TEST(Export, WritesTheAnswersOfTheUpdateServiceAndAServerBlock)
{
    TempDir dir;
    const std::string db = dir.file("Articles.db");
    qdtest::writeFile(db, qdtest::buildFromJson(qdtest::demoManifest()));
    const std::string out = dir.file("pub");
    const auto result = runTool({"export", db, out, "--listen", "127.0.0.1:8099", "--location", "/qd/update.php",
                                 "--feedback", "127.0.0.1:8098"});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // The expected answers come from an update server object opened on the same database, so the
    // files are held against what the service would say and not against copied text.
    const auto reference = qdtool::UpdateServer::FromDatabaseFile(db);
    const std::string current = out + "/current/";
    EXPECT_EQ(readFile(current + "check"), reference->CheckAnswer());
    EXPECT_EQ(readFile(current + "name"), "Demo");
    EXPECT_EQ(readFile(current + "header.z"), reference->CompressedHeader());
    // Article 12 has an empty body but counts as loaded, so it still gets a file.
    for (int id : {7, 9, 12, 15})
        EXPECT_EQ(readFile(current + "articles/" + std::to_string(id)), reference->ArticleAnswer(id).value()) << id;
    // Article 3 has no data yet: no file, so the web server answers 404 as serve does.
    EXPECT_EQ(filesBelow(current), (std::set<std::string>{"check", "name", "header.z", "articles", "articles/7",
                                                          "articles/9", "articles/12", "articles/15"}));
    EXPECT_EQ(currentEdition(out), "edition-" + reference->HeaderDigest());
    // Readable for a web server that runs as another user.
    EXPECT_EQ(modeOf(current), 0755);
    EXPECT_EQ(modeOf(current + "articles"), 0755);
    EXPECT_EQ(modeOf(current + "articles/7"), 0644);

    const std::string conf = readFile(out + "/nginx.conf");
    // The root is the resolved output folder with "/current" appended afterwards, so the link
    // itself stays in the path and a switch of editions needs no new configuration. The proxy
    // address joins the --feedback host and port with the --location path.
    for (const std::string& line :
         std::vector<std::string>{"listen 127.0.0.1:8099;", "root \"" + fs::canonical(out).string() + "/current\";",
                                  "location = /qd/update.php {", "proxy_pass http://127.0.0.1:8098/qd/update.php;",
                                  "\"~^kat=update&getheader=1$\" /header.z;"})
        EXPECT_NE(conf.find(line), std::string::npos) << line << "\n" << conf;
    EXPECT_NE(result.out.find("mit 4 Artikeln ist jetzt aktuell"), std::string::npos) << result.out;

    // Without a collector the feedback post has nowhere to go.
    ASSERT_EQ(runTool({"export", db, out}).exitCode, 0);
    // The second export rewrote nginx.conf, now with the default address and path.
    const std::string plain = readFile(out + "/nginx.conf");
    EXPECT_NE(plain.find("listen 127.0.0.1:8080;"), std::string::npos);
    EXPECT_NE(plain.find("location = /update.php {"), std::string::npos);
    EXPECT_EQ(plain.find("proxy_pass"), std::string::npos);
}

TEST(Export, EachExportSwitchesCurrentAndKeepsTheEditionBefore)
{
    TempDir dir;
    const std::string out = dir.file("pub");
    std::vector<std::string> editions;
    // The last number is repeated on purpose: an unchanged manifest gives the same header digest
    // and so the same directory name, which is already taken by the edition in use.
    for (int number : {1, 2, 3, 3}) {
        const auto result = qdtest::exportEdition(dir, number, out);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        editions.push_back(currentEdition(out));
        // From the second run on, the output has to name the edition that was current before it.
        if (editions.size() > 1) {
            EXPECT_NE(result.out.find(editions[editions.size() - 2]), std::string::npos) << result.out;
        }
    }
    // The same header again gets a directory of its own: the one being served is never rewritten.
    EXPECT_EQ(editions[3], editions[2] + "-2");
    // Four runs made four directories, but only the current one and its predecessor remain;
    // editions 1 and 2 have been removed.
    EXPECT_EQ(editionsIn(out), (std::set<std::string>{editions[2], editions[3]}));
    EXPECT_EQ(readFile(out + "/current/check"),
              qdtool::Edition::FromSource(qd::parseManifest(qdtest::edition(3)), qdtool::Edition::Damage::Stop)
                  ->CheckAnswer());
    // Nothing is left over from the runs.
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "current" || name == "nginx.conf" || name == ".export.lock" || editionsIn(out).count(name))
            << name;
    }
}

TEST(Export, DamagedDatabaseStopsWithTheReadersMessageAndTheEditionStaysCurrent)
{
    TempDir dir;
    const std::string out = dir.file("pub");
    ASSERT_EQ(qdtest::exportEdition(dir, 1, out).exitCode, 0);
    // The state after one good export is the baseline that each damaged input below must leave
    // untouched.
    const std::string served = currentEdition(out);
    const auto before = filesBelow(out + "/current/");
    const std::string whole = qdtest::buildFromJson(qdtest::edition(2));

    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // The inputs fail at different depths. A cut at 300 bytes hits the frame, while losing the
    // last 10 bytes only hurts the last article, 15. With the header alone no body can be read, so
    // the message already names the first article, 7.
    const Case cases[] = {
        {"cut in the frame", whole.substr(0, 300), "Stream-Lesefehler"},
        {"other format version",
         qdtest::buildFromJson(qdtest::updateManifest("Demo", "", "2004-01-01T00:00:00", {{1, "", "x"}}, 100)),
         "(Version: 100) ist inkompatibel zum Anzeige-Programm (Version: 101)"},
        {"data region cut", whole.substr(0, whole.size() - 10), "(ID 15) sind nicht lesbar"},
        {"header only", qdtest::buildFromJson(qdtest::edition(2), true), "(ID 7) sind nicht lesbar"},
    };
    for (const Case& c : cases) {
        qdtest::writeFile(dir.file("bad.db"), c.bytes);
        const auto result = runTool({"export", dir.file("bad.db"), out});
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        // Three things must hold after a failure: the link still points to the old edition, that
        // edition has the same files, and no half-made edition directory is left beside it.
        EXPECT_EQ(currentEdition(out), served) << c.what;
        EXPECT_EQ(filesBelow(out + "/current/"), before) << c.what;
        EXPECT_EQ(editionsIn(out), std::set<std::string>{served}) << c.what;
    }
    EXPECT_EQ(runTool({"export", dir.file("missing.db"), out}).exitCode, 1);
    EXPECT_EQ(currentEdition(out), served);
}

TEST(Export, OptionsThatWouldBreakTheServerBlockAreRefused)
{
    TempDir dir;
    qdtest::writeFile(dir.file("a.db"), qdtest::buildFromJson(qdtest::edition(1)));
    // Each entry is an option and a bad value: a missing port, a port above 65535, a path without
    // its leading slash or with a ".." segment, or characters such as space, ";" and "{" that have
    // a meaning of their own in nginx syntax.
    const std::vector<std::string> cases[] = {
        {"--listen", "127.0.0.1:8080; include /etc/passwd"},
        {"--listen", "127.0.0.1"},
        {"--listen", "127.0.0.1:70000"},
        {"--location", "update.php"},
        {"--location", "/a b"},
        {"--location", "/x/../y"},
        {"--location", "/x/.."},
        {"--location", "/update.php { return 200; }"},
        {"--feedback", "localhost"},
    };
    for (const auto& option : cases) {
        std::vector<std::string> args = {"export", dir.file("a.db"), dir.file("pub")};
        args.insert(args.end(), option.begin(), option.end());
        const auto result = runTool(args);
        // Wrong usage ends with 2, unlike the 1 for an unreadable database.
        EXPECT_EQ(result.exitCode, 2) << option[1];
        EXPECT_NE(result.err.find(option[0]), std::string::npos) << result.err;
    }
    // The options are checked before anything is written, so not even the output folder exists.
    EXPECT_FALSE(fs::exists(dir.file("pub")));
}
