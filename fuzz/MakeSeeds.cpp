// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpora of the fuzz targets into DIR/<target>/, made by
// the project's own writers: the database writer, the notes and favourites
// stores, the settings store. Seeds stay small; the fuzzer grows its own
// corpus from them.
//
//     quilldex-fuzz-seeds DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/db/store/ArticleNotice.h"
#include "core/db/store/Favorites.h"
#include "core/settings/Options.h"
#include "core/update/Routines.h"

namespace fs = std::filesystem;
using namespace qdfuzz;

namespace {

std::string outDir;

void seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(outDir + "/" + target);
    writeFile(outDir + "/" + target + "/" + name, bytes);
}

std::string fileOf(const std::string& path) { return qd::readWholeFile(path).value_or(std::string()); }

// An article-data answer as a publisher's server writes it.
std::string articleAnswer(int32_t date, const std::string& lists, const std::string& body)
{
    return std::to_string(date) + "\r\n" + lists + body;
}

void databaseSeeds()
{
    seed("database", "demo", demoDatabase());
    seed("database", "header", demoHeader());
    seed("article", "demo", demoDatabase());
}

void storeSeeds()
{
    Workspace& ws = Workspace::get();
    ws.reset();
    writeFile(ws.databaseFile("Demo", "Articles.db"), demoDatabase());
    {
        qd::TQDArticleNotice notes("Demo");
        notes.SaveNotice(7, "Hallo");
        notes.SaveNotice(12, "Zweite\r\nZeile");
        notes.SaveNotice(3, "");
    }
    seed("notes", "three", fileOf(qd::NoticesFile("Demo")));
    {
        qd::TQDFavorites favorites("Demo");
        favorites.Add(7);
        favorites.Add(15);
        favorites.Add(99);
    }
    seed("favorites", "three", fileOf(qd::FavoritesFile("Demo")));
    {
        qd::TQDOptionen options;
        options.Load();
        options.Save();
    }
    seed("ini", "defaults", fileOf(qd::OptionsFile()));
    seed("ini", "sections",
         "; Kommentar\r\n[Position]\r\nLeft=10\r\nTop = 0x20\r\n[Optionen]\r\nUseProxy=1\r\n"
         "ProxyServer=\"proxy\"\r\nSplitter=0,5\r\n[position]\r\nleft=3\r\n");
    ws.reset();
}

void updateSeeds()
{
    // update-header: a mode byte, then the header. Mode 0: the harness
    // compresses the rest and announces its digest; mode 1: the rest is the
    // zlib stream as the server sends it; mode 2: as 0, with the head's data
    // start set to the header's length.
    seed("update-header", "plain", std::string(1, '\0') + demoHeader());
    seed("update-header", "any-length", std::string(1, '\2') + demoHeader());
    seed("update-header", "zlib", std::string(1, '\1') + compressed(demoHeader()));
    // update-article: the answers for the articles in index order, each
    // ended by the byte 01.
    const int32_t date9 = qd::DateToUnixSeconds(38000.5 + 9 + 1);
    const int32_t date3 = qd::DateToUnixSeconds(38000.5 + 3 + 1);
    const std::string author = "Anna Muster\r\nanna@example.org\r\nhttp://anna.example.org/\r\n";
    const std::string history = std::to_string(qd::DateToUnixSeconds(38000.0)) + "\r\nErstfassung\r\n";
    std::string answers;
    answers += articleAnswer(date3, "1\r\n9\r\n1\r\n" + author + "1\r\n" + history, std::string(120, 'u')) + '\1';
    answers +=
        articleAnswer(date9, "0\r\n1\r\n" + author + "1\r\n" + history, "<b>TCP</b> ist zuverl\xe4ssig &amp; alt.") +
        '\1';
    seed("update-article", "two", answers);
    seed("update-connections", "two", answers);
    seed("update-name", "demo", "Demo");
    seed("update-name", "other", "Andere");
    // http-answer: a mode byte, then the raw answers of the connections, parted by "\n#\n".
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Type: text/plain\r\n\r\nDemo";
    seed("http-answer", "sized", std::string(1, '\0') + ok);
    seed("http-answer", "chunked",
         std::string(1, '\1') +
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nDemo\r\n3;x=y\r\nabc\r\n0\r\n"
             "Trailer: 1\r\n\r\n");
    seed("http-answer", "redirect",
         std::string(1, '\2') +
             "HTTP/1.1 302 Found\r\nLocation: /anders.php?kat=getdbname\r\nContent-Length: 0\r\n\r\n"
             "\n#\n" +
             ok);
    seed("http-answer", "error", std::string(1, '\0') + "HTTP/1.0 404 Not Found\r\n\r\nweg");
    seed("http-answer", "no-length", std::string(1, '\0') + "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nbis zum Ende");
}

void manifestSeeds()
{
    // manifest: the JSON source of "quilldex-tool build".
    seed(
        "manifest", "small",
        R"({"format_version": 101, "info": {"DBName": "Demo", "UpdateURL": "http://127.0.0.1/update.php"},)"
        R"( "stand": "2004-03-01T00:00:00", "editorial": "<p>Hallo</p>", "categories": [{"category": {"name": "Alles",)"
        R"( "description": "Alles", "items": [{"category": {"name": "Unter", "items": []}}, {"article": {"id": 7,)"
        R"( "title": "Router", "description": "Netze", "loaded": true, "keywords": ["Netz", "Router"],)"
        R"( "date": "2004-02-01T12:00:00", "body": "<p>Ein Router</p>", "refs": [9],)"
        R"( "authors": [{"name": "Anna", "mail": "a@example.org", "homepage": ""}],)"
        R"( "history": [{"date": "2004-01-15T10:30:00", "comment": "Erstfassung"}]}}]}}]})");
}

void textSeeds()
{
    // search: options byte, query, title, description (each ended by 01), body.
    seed("search", "or", std::string(1, '\x07') + "Router netz\1Router\1Wege finden\1Ein Router verbindet Netze.");
    seed("search", "phrase-case", std::string(1, '\x3f') + "\xc4rger Haus\1\xe4rger\1Hausx\1Das Haus, \xc4RGER haus");
    // highlight: options byte, query (ended by 01), HTML.
    seed("highlight", "link",
         std::string(1, '\x07') + "Hamburg <\1<a href=\"qd://Hamburg\">Hamburg</a> &amp; <b>hamburg</b>");
    seed("highlight", "entities", std::string(1, '\x2a') + "a &lt;\1&lt;p&gt; a<!-- x --><script>a</script>");
    // text: a selector byte, then the text.
    seed("text", "lines", std::string(1, '\0') + "1739527200\r\n0\n\r0\0rest");
    seed("text", "cp1252", std::string(1, '\1') + "\xe4\xf6\xfc\xdf\x80\x9f \xc3\xa4");
    seed("text", "date", std::string(1, '\2') + "2004-02-01T12:00:00");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    outDir = argv[1];
    databaseSeeds();
    storeSeeds();
    updateSeeds();
    textSeeds();
    manifestSeeds();
    return 0;
}
