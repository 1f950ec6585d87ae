// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool build MANIFEST OUT [--header-only]
#include <filesystem>
#include <iostream>

#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/SystemError.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/text/Cp1252.h"

namespace qdtool {
namespace {

int runBuild(const Args& args)
{
    ArgReader reader(args);
    qd::WriteOptions options;
    options.HeaderOnly = reader.flag("--header-only");
    const Args rest = reader.positional();
    if (rest.size() != 2) throw UsageError{"MANIFEST und OUT angeben"};
    const qd::DatabaseSource source = qd::loadManifestFile(rest[0]);
    const std::filesystem::path folder = std::filesystem::path(rest[1]).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::create_directories(folder, ec) && ec)
        throw qd::Exception(qd::ansi("Der Ordner '") + folder.string() + qd::ansi("' kann nicht angelegt werden: ") +
                            qd::systemErrorText(ec.value()));
    qd::writeDatabaseFile(source, rest[1], options);
    return 0;
}

const ToolCommandRegistration registration({"build", "build MANIFEST OUT [--header-only]", runBuild});

} // namespace
} // namespace qdtool
