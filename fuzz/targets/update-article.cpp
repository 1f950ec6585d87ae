// SPDX-License-Identifier: GPL-3.0-or-later
// The article-data answers of a publisher's server: an update of the
// writer's database to a header in which articles 3 and 9 are to be fetched,
// then single articles fetched into the installed file. The answers come
// from the input, one per request in turn, each ended by the byte 01.
#include "FuzzSupport.h"
#include "core/db/read/ArticlePart.h"
#include "core/update/QDUpdate.h"
#include "core/update/Routines.h"

QD_FUZZ_TARGET("update-article")
{
    using namespace qdfuzz;
    Workspace& ws = Workspace::get();
    static const std::string header = changedDemoHeader();
    static const std::string body = compressed(header, 1);
    static const std::string digest = qd::MD5Hex(header);
    ws.reset();
    writeFile(ws.databaseFile("Demo", "Articles.db"), demoDatabase());
    static const std::map<int32_t, std::string> installed = articleContents("Demo");

    InputReader input(data, size);
    std::set<int32_t> fetched;
    auto http = std::make_unique<ScriptedHttpClient>([&](const std::string& query) -> std::string {
        if (query == "kat=update&getheader=1") return body;
        constexpr std::string_view kArticle = "kat=update&getartikelinfos=";
        if (query.rfind(kArticle, 0) == 0) {
            fetched.insert(std::stoi(query.substr(kArticle.size())));
            if (input.empty()) throw qd::ESocketError("Verbindung abgebrochen");
            return std::string(input.until('\1'));
        }
        throw qd::EHTTPProtocolError(404, "HTTP/1.1 404 Not Found");
    });
    guarded([&] {
        qd::TQDUpdate update("Demo", std::move(http));
        update.UpdateURL = "http://127.0.0.1:1/update.php";
        if (update.DownloadHeader(digest)) update.ApplyUpdate(true);
        update.UpdateArticle(3);
        update.BeginArticleUpdate();
        update.UpdateArticle(9);
        update.UpdateArticle(3);
        update.EndArticleUpdate();
    });
    // Whatever the answers, the installed database stays readable: every
    // article loads or is reported missing, and one that nobody fetched
    // holds what it held.
    guarded([&] {
        qd::TQDArticlePart reader("Demo");
        for (int32_t id : {3, 7, 9, 12, 15}) guarded([&] { reader.Load(id); });
    });
    checkNothingUnfetchedChanged(installed, "Demo", fetched);
    check(ws.bytesOnDisk() <= 70 * static_cast<int64_t>(size) + (1 << 16), "the update wrote more than its answers");
}
