// The notes store on a damaged or hostile "Notices.db": reading every note,
// saving one (which rewrites the file) and reading again.
#include "FuzzSupport.h"
#include "core/db/store/ArticleNotice.h"
#include "core/db/install/Paths.h"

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
    // The rewritten file holds what was readable and the new note, no more.
    check(ws.bytesOnDisk() <= static_cast<int64_t>(size) + 64, "notes file grew beyond its content");
}
