// SPDX-License-Identifier: GPL-3.0-or-later
// A database file the reader chose, installed beside the others and then
// put in place of an installed edition: every check on the way refuses what
// is damaged, and the installed file is either the old one or the new one
// whole. Input: the file.
#include "FuzzSupport.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/text/DateTime.h"
#include "core/update/DatabaseFile.h"

QD_FUZZ_TARGET("database-file")
{
    using namespace qdfuzz;
    Workspace& ws = Workspace::get();
    ws.reset();
    const std::string chosen = ws.dir() + "chosen.db";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    writeFile(chosen, bytes);
    guarded([&] { qd::InstallDatabaseFile(chosen); });

    ws.reset();
    writeFile(chosen, bytes);
    writeFile(ws.databaseFile("Demo", "Articles.db"), demoDatabase());
    guarded([&] {
        qd::CheckDatabaseFileUpdate("Demo", chosen, qd::LocaleFormats{});
        qd::ReplaceDatabaseFile("Demo", chosen);
    });
    const auto now = qd::readWholeFile(qd::ArticlesFile("Demo"));
    check(now && (*now == demoDatabase() || *now == bytes), "the installed database is neither edition whole");
}
