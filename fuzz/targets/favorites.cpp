// The favourites store on a damaged or hostile "Favorites.db" beside a
// database made by the writer: loading, asking, adding, loading again.
#include "FuzzSupport.h"
#include "core/db/store/Favorites.h"

QD_FUZZ_TARGET("favorites")
{
    using namespace qdfuzz;
    Workspace& ws = Workspace::get();
    ws.reset();
    writeFile(ws.databaseFile("Demo", "Articles.db"), demoDatabase());
    writeFile(ws.databaseFile("Demo", "Favorites.db"), {reinterpret_cast<const char*>(data), size});

    // No file content may stop listing or adding: only a file that cannot
    // be opened may raise, and here every file can be.
    qd::TQDFavorites favorites("Demo");
    check(favorites.Items().size() <= size / 4, "more favourites than ids stored");
    favorites.Add(12);
    check(favorites.IsFavorite(12), "an added favourite is missing");
    qd::TQDFavorites again("Demo");
    check(again.IsFavorite(12), "an added favourite is lost on reopening");
}
