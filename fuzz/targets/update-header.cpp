// SPDX-License-Identifier: GPL-3.0-or-later
// The header a publisher's server sends for an update: downloaded, inflated
// and checked, then, when it passes, the new database built from it beside
// an installed one (unchanged articles copied, nothing fetched).
//
// Input: a mode byte, then the header. Mode bit 0 clear: the rest is the
// inflated header, which the harness compresses and whose digest it
// announces, so the fuzzer reaches the building of the database; set: the
// rest is the zlib stream as the server sends it. Bit 1 (with bit 0 clear):
// the harness makes the head's data start the header's length, as a sound
// header has it, so that inputs of any length get past that check.
#include "FuzzSupport.h"
#include "core/update/QDUpdate.h"
#include "core/update/Routines.h"

QD_FUZZ_TARGET("update-header")
{
    using namespace qdfuzz;
    Workspace& ws = Workspace::get();
    ws.reset();
    writeFile(ws.databaseFile("Demo", "Articles.db"), demoDatabase());

    InputReader input(data, size);
    const uint8_t mode = input.byte();
    const bool raw = mode & 1;
    std::string header(input.rest());
    constexpr size_t kDataStartField = 45;
    if (!raw && (mode & 2) && header.size() >= kDataStartField + 4) {
        const auto length = static_cast<uint32_t>(header.size());
        for (size_t i = 0; i < 4; ++i) header[kDataStartField + i] = static_cast<char>(length >> (8 * i));
    }
    const std::string body = raw ? std::string(header) : compressed(header, 1);
    const std::string digest = raw ? std::string(32, '0') : qd::MD5Hex(header);
    // The client's default settings: the bodies a header may announce reach 64 MB.
    static const std::map<int32_t, std::string> installed = [] {
        writeFile(Workspace::get().databaseFile("Demo", "Articles.db"), demoDatabase());
        return articleContents("Demo");
    }();
    auto http = std::make_unique<ScriptedHttpClient>([&](const std::string& query) -> std::string {
        if (query == "kat=update&getheader=1") return body;
        throw qd::EHTTPProtocolError(404, "HTTP/1.1 404 Not Found");
    });
    guarded([&] {
        qd::TQDUpdate update("Demo", std::move(http));
        update.UpdateURL = "http://127.0.0.1:1/update.php";
        if (update.DownloadHeader(digest)) update.ApplyUpdate(false);
    });
    // Nothing is fetched: every article with data afterwards was copied unchanged.
    checkNothingUnfetchedChanged(installed, "Demo", {});
    // What the update leaves on disk is bounded by what came in and what
    // was installed: never a file the header merely claims, with a data
    // region far away or room held for blocks nobody sent.
    const int64_t limit = 4 * static_cast<int64_t>(size + demoDatabase().size()) + (1 << 16);
    check(ws.bytesOnDisk() <= limit, "the update wrote more than its input and the installed data");
}
