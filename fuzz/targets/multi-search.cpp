// SPDX-License-Identifier: GPL-3.0-or-later
// A search over every installed database, one of which is damaged: the
// input's file stands beside the healthy demo database. The damaged one
// keeps its message in its group; the healthy one is searched to its end.
// Input: a flags byte, the query (ended by the byte 01), then the file.
#include "FuzzSupport.h"
#include "core/search/MultiSearch.h"

QD_FUZZ_TARGET("multi-search")
{
    using namespace qdfuzz;
    Workspace& ws = Workspace::get();
    ws.reset();
    InputReader input(data, size);
    const uint8_t flags = input.byte();
    qd::TSearchOptions options;
    options.Range = qd::TSearchRangeSet::FromBits((flags & 7) | 1);
    options.Logic = static_cast<qd::TSearchLogic>((flags >> 3) % 3);
    options.IgnoreCase = flags & 0x20;
    options.WholeWord = flags & 0x40;
    options.SearchText = std::string(input.until('\1'));
    if (options.SearchText.empty()) options.SearchText = "Netz";
    writeFile(ws.databaseFile("Demo", "Articles.db"), demoDatabase());
    writeFile(ws.databaseFile("Kaputt", "Articles.db"), input.rest());

    guarded([&] {
        qd::TDatabaseResultsList groups = qd::DiscoverDatabases();
        qd::TQDMultiSearch search(options);
        search.SetThreads(1 + (flags >> 7));
        search.Run(groups, qd::TResultMode::Replace);
        for (const auto& g : groups)
            if (g->DBName == "Demo") check(g->Searched && g->Error.empty(), "a damaged database stopped the others");
    });
}
