// SPDX-License-Identifier: GPL-3.0-or-later
// The article-data answers of a publisher's server: an update of the
// writer's database to a header in which articles 3 and 9 are to be fetched,
// then single articles fetched into the installed file. The answers come
// from the input, one per request in turn, each ended by the byte 01.
#include "FuzzSupport.h"
#include "core/update/QDUpdate.h"

QD_FUZZ_TARGET("update-article")
{
    using namespace qdfuzz;
    const ChangedHeaderAnswer& header = changedHeaderAnswer();
    const std::map<int32_t, std::string>& installed = installDemoForUpdate();

    InputReader input(data, size);
    std::set<int32_t> fetched;
    auto http = std::make_unique<ScriptedHttpClient>([&](const std::string& query) -> std::string {
        if (query == "kat=update&getheader=1") return header.body;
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
        if (update.DownloadHeader(header.digest)) update.ApplyUpdate(true);
        update.UpdateArticle(3);
        update.BeginArticleUpdate();
        update.UpdateArticle(9);
        update.UpdateArticle(3);
        update.EndArticleUpdate();
    });
    // Whatever the answers, the installed database stays readable: every
    // article loads or is reported missing, and one that nobody fetched
    // holds what it held.
    checkAfterUpdate(installed, fetched, size);
}
