// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool remove [--dir PROGRAMDIR] DB [--with-notes]
// Removes an installed database as the viewer's "Datenbank entfernen..."
// does: its directory goes, the reader's notes and favourites of it are kept
// for a later reinstall unless --with-notes is given.
#include <iostream>

#include "ProgramDirOption.h"
#include "ToolCommand.h"
#include "core/db/install/DatabaseRemoval.h"
#include "core/text/Cp1252.h"

namespace qdtool {
namespace {

int runRemove(const Args& args)
{
    ArgReader reader(args);
    applyProgramDirOption(reader);
    const bool withNotes = reader.flag("--with-notes");
    const Args rest = reader.positional();
    if (rest.size() != 1) throw UsageError{"remove erwartet genau einen Datenbanknamen"};
    const std::string db = installedDatabaseArgument(rest[0]);
    qd::RemoveDatabase(db, withNotes);
    std::cout << utf8("Datenbank \"" + db + "\" entfernt")
              << (withNotes ? "" : utf8(qd::ansi("; Anmerkungen und Favoriten bleiben aufbewahrt"))) << ".\n";
    return 0;
}

const ToolCommandRegistration registration({"remove", "remove [--dir PROGRAMDIR] DB [--with-notes]", runRemove});

} // namespace
} // namespace qdtool
