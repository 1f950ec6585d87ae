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
#include "core/update/QDUpdate.h"

QD_FUZZ_TARGET("update-connections")
{
    using namespace qdfuzz;
    const ChangedHeaderAnswer& header = changedHeaderAnswer();
    const std::map<int32_t, std::string>& installed = installDemoForUpdate();

    InputReader input(data, size);
    std::vector<std::string> answers;
    while (!input.empty() && answers.size() < 2) answers.emplace_back(input.until('\1'));
    std::mutex fetchedLock;
    std::set<int32_t> fetched;
    qd::HttpSettings settings;
    settings.Connections = 2;
    auto http = std::make_unique<ScriptedHttpClient>(
        [&](const std::string& query) -> std::string {
            if (query == "kat=update&getheader=1") return header.body;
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
        if (update.DownloadHeader(header.digest)) update.ApplyUpdate(true);
    });
    checkAfterUpdate(installed, fetched, size);
}
