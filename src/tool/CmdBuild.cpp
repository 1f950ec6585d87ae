// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool build MANIFEST OUT [--header-only]
#include <iostream>

#include "OutputFolder.h"
#include "ToolCommand.h"
#include "core/db/write/DatabaseWriter.h"

namespace qdtool {
namespace {

// Turns a manifest into a database file. The source is loaded before the output folder is created,
// so an exception while loading leaves nothing new at OUT.
int runBuild(const Args& args)
{
    ArgReader reader(args);
    qd::WriteOptions options;
    options.HeaderOnly = reader.flag("--header-only");
    const Args rest = reader.positional();
    if (rest.size() != 2) throw UsageError{"MANIFEST und OUT angeben"};
    const qd::DatabaseSource source = qd::loadManifestFile(rest[0]);
    createOutputFolder(rest[1]);
    qd::writeDatabaseFile(source, rest[1], options);
    return 0;
}

// Has namespace scope, so its constructor runs during static initialisation, not from a call here.
const ToolCommandRegistration registration({"build", "build MANIFEST OUT [--header-only]", runBuild});

} // namespace
} // namespace qdtool
