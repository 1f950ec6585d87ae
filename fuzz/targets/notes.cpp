// SPDX-License-Identifier: GPL-3.0-or-later
// The notes store on a damaged or hostile "Notices.db": reading every note,
// saving one (which rewrites the file) and reading again.
#include <filesystem>

#include "FuzzSupport.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/db/store/ArticleNotice.h"

QD_FUZZ_TARGET("notes")
{
    using namespace qdfuzz;
    Workspace& ws = Workspace::get();
    ws.reset();
    writeFile(ws.databaseFile("Demo", "Notices.db"), {reinterpret_cast<const char*>(data), size});

    // A damaged notes file gives no notes, without a message; saving
    // rewrites it. Nothing here may raise.
    qd::TQDArticleNotice notes("Demo");
    std::vector<int32_t> ids;
    if (const qd::TQDIndexList* table = notes.IndexList())
        for (int i = 0; i < table->Count() && i < 64; ++i) ids.push_back(table->Items(static_cast<size_t>(i)).ID);
    for (int32_t id : ids) notes.GetNotice(id);
    notes.SaveNotice(7, "Neu");
    check(notes.GetNotice(7) == "Neu", "a saved note does not read back");
    qd::TQDArticleNotice again("Demo");
    check(again.GetNotice(7) == "Neu", "a saved note is lost on reopening");
    // The rewritten file holds what was readable and the new note, no more;
    // a file that could not be read whole was kept aside unchanged first.
    const std::string file = ws.databaseFile("Demo", "Notices.db");
    check(qd::readWholeFile(file).value_or(std::string()).size() <= size + 64, "notes file grew beyond its content");
    int64_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path())) {
        if (entry.path().filename().string().rfind("Notices.db.besch", 0) != 0) continue;
        check(qd::readWholeFile(entry.path().string()) == std::string(reinterpret_cast<const char*>(data), size),
              "the damaged notes file was not kept as it was");
        ++kept;
    }
    check(kept <= 1, "a damaged notes file was kept more than once");
    check((kept == 1) == !notes.KeptDamagedMessage().empty(),
          "a kept copy and the reader's message do not go together");
}
