// The article-data answers of a publisher's server: an update of the
// writer's database to a header in which articles 3 and 9 are to be fetched,
// then single articles fetched into the installed file. The answers come
// from the input, one per request in turn, each ended by the byte 01.
#include <zlib.h>

#include "FuzzSupport.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/format/FileOps.h"
#include "core/update/QDUpdate.h"
#include "core/update/Routines.h"

namespace {

// The demo header in which articles 9 and 3 changed (a later date) and
// article 3 has a block behind the others, so an update fetches both.
const std::string& changedHeader()
{
    static const std::string bytes = [] {
        const std::string file = qdfuzz::Workspace::get().databaseFile("Demo", "Header.seed");
        qdfuzz::writeFile(file, qdfuzz::demoHeader());
        {
            qd::TQDStream stream(file, true, qd::omWriteDenyWrite);
            for (int32_t id : {9, 3}) {
                qd::TArticleHeader record = stream.ReadArticleByID(id, false).value_or(qd::TArticleHeader{});
                record.Date += 1;
                if (id == 3) { // its block goes behind the others
                    record.Loaded = 1;
                    record.DataOffset =
                        static_cast<int32_t>(qdfuzz::demoDatabase().size() - qdfuzz::demoHeader().size());
                }
                stream.WriteArticleByID(id, record, false);
            }
        }
        return qd::readWholeFile(file).value_or(std::string());
    }();
    return bytes;
}

std::string compressed(const std::string& bytes)
{
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 1);
    out.resize(length);
    return out;
}

} // namespace

QD_FUZZ_TARGET("update-article")
{
    using namespace qdfuzz;
    Workspace& ws = Workspace::get();
    static const std::string header = changedHeader();
    static const std::string body = compressed(header);
    static const std::string digest = qd::MD5Hex(header);
    ws.reset();
    writeFile(ws.databaseFile("Demo", "Articles.db"), demoDatabase());

    InputReader input(data, size);
    auto http = std::make_unique<ScriptedHttpClient>([&](const std::string& query) -> std::string {
        if (query == "kat=update&getheader=1") return body;
        if (query.rfind("kat=update&getartikelinfos=", 0) == 0) {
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
    // article loads or is reported missing.
    guarded([&] {
        qd::TQDArticlePart reader("Demo");
        for (int32_t id : {3, 7, 9, 12, 15}) guarded([&] { reader.Load(id); });
    });
    check(ws.bytesOnDisk() <= 70 * static_cast<int64_t>(size) + (1 << 16), "the update wrote more than its answers");
}
