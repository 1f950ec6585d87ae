// SPDX-License-Identifier: GPL-3.0-or-later
// The article-data answers of a publisher's server, fetched over several
// connections at once: an update of the writer's database to a header in
// which articles 3 and 9 are to be fetched, with two connections. The input
// holds one answer per article (3 first, then 9), each ended by the byte
// 01; each article gets its own answer whichever connection asks, so an
// input means the same in every run.
#include <mutex>
#include <vector>

#include "FuzzSupport.h"
#include "core/db/read/ArticlePart.h"
#include "core/update/QDUpdate.h"
#include "core/update/Routines.h"

QD_FUZZ_TARGET("update-connections")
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
    std::vector<std::string> answers;
    while (!input.empty() && answers.size() < 2) answers.emplace_back(input.until('\1'));
    std::mutex fetchedLock;
    std::set<int32_t> fetched;
    qd::HttpSettings settings;
    settings.Connections = 2;
    auto http = std::make_unique<ScriptedHttpClient>(
        [&](const std::string& query) -> std::string {
            if (query == "kat=update&getheader=1") return body;
            constexpr std::string_view kArticle = "kat=update&getartikelinfos=";
            if (query.rfind(kArticle, 0) == 0) {
                const int32_t id = std::stoi(query.substr(kArticle.size()));
                {
                    const std::lock_guard lock(fetchedLock);
                    fetched.insert(id);
                }
                const size_t slot = id == 3 ? 0 : 1;
                if (slot >= answers.size()) throw qd::ESocketError("Verbindung abgebrochen");
                return answers[slot];
            }
            throw qd::EHTTPProtocolError(404, "HTTP/1.1 404 Not Found");
        },
        settings);
    guarded([&] {
        qd::TQDUpdate update("Demo", std::move(http));
        update.UpdateURL = "http://127.0.0.1:1/update.php";
        if (update.DownloadHeader(digest)) update.ApplyUpdate(true);
    });
    guarded([&] {
        qd::TQDArticlePart reader("Demo");
        for (int32_t id : {3, 7, 9, 12, 15}) guarded([&] { reader.Load(id); });
    });
    checkNothingUnfetchedChanged(installed, "Demo", fetched);
    check(ws.bytesOnDisk() <= 70 * static_cast<int64_t>(size) + (1 << 16), "the update wrote more than its answers");
}
