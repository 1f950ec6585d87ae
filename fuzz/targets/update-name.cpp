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
    const std::string name(reinterpret_cast<const char*>(data), size);
    auto http = std::make_unique<ScriptedHttpClient>([&](const std::string& query) -> std::string {
        if (query == "kat=getdbname") return name;
        throw qd::EHTTPProtocolError(404, "HTTP/1.1 404 Not Found");
    });
    guarded([&] {
        qd::TQDUpdate update("", std::move(http));
        update.UpdateURL = "http://127.0.0.1:1/update.php";
        update.DownloadHeader("0123456789abcdef0123456789abcdef");
        // Whatever the name, nothing lies outside the program directory and
        // nothing but one directory inside it.
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(ws.dir())) {
            check(entry.is_directory(), "the name made something other than a directory");
            check(entry.path().parent_path().string() + "/" == ws.dir(), "a directory outside the program directory");
            ++entries;
        }
        check(entries <= 1, "the name made more than one directory");
    });
}
