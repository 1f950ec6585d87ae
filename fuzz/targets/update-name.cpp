// SPDX-License-Identifier: GPL-3.0-or-later
// The database name a publisher's server gives when a database is installed:
// only a plain directory name below the program directory may come of it.
#include <filesystem>

#include "FuzzSupport.h"
#include "core/update/QDUpdate.h"

QD_FUZZ_TARGET("update-name")
{
    using namespace qdfuzz;
    Workspace& ws = Workspace::get();
    ws.reset();
    const std::string answer(reinterpret_cast<const char*>(data), size);
    auto http = std::make_unique<ScriptedHttpClient>([&](const std::string& query) -> std::string {
        if (query == "kat=getdbname") return answer;
        throw qd::EHTTPProtocolError(404, "HTTP/1.1 404 Not Found");
    });
    guarded([&] {
        qd::TQDUpdate update("", std::move(http));
        update.UpdateURL = "http://127.0.0.1:1/update.php";
        bool refused = false;
        update.OnMessage = [&](qd::TQDUpdate&, qd::TUpdateMessage notice, const qd::UpdateArgs&) {
            refused = refused || notice == qd::umInconsistentData;
        };
        check(!update.DownloadHeader("0123456789abcdef0123456789abcdef"), "a header came of a name answer alone");

        // A name taken is the answer up to its first NUL, one path component,
        // and at most its own directory was made for it; a name refused is
        // said so, and nothing was made.
        const std::string& name = update.DatabaseName();
        if (name.empty()) {
            check(refused, "a name refused without a message");
        } else {
            check(name == answer.substr(0, answer.find('\0')), "the name taken is not the answer");
            check(name != "." && name != ".." && name.find('/') == std::string::npos,
                  "a name that leaves its directory");
        }
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(ws.dir())) {
            check(!name.empty() && entry.path().filename() == name, "something made that is not the name's directory");
            check(entry.is_directory(), "the name made something other than a directory");
            ++entries;
        }
        check(entries <= 1, "the name made more than one directory");
    });
}
