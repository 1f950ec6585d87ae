// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool list [--dir PROGRAMDIR]: the installed databases, one name
// per line, by name; each one that cannot be listed (another format
// version, a damaged file) is named on stderr and makes the exit code 1.
#include <iostream>

#include "ProgramDirOption.h"
#include "ToolCommand.h"
#include "core/db/install/Paths.h"

namespace qdtool {
namespace {

int runList(const Args& args)
{
    ArgReader reader(args);
    applyProgramDirOption(reader);
    if (!reader.positional().empty()) throw UsageError{"list erwartet keine weiteren Argumente"};
    std::vector<std::string> names;
    bool problems = false;
    qd::GetInstalledDatabases(names, [&problems](const std::string& message) {
        std::cerr << terminalText(message) << "\n";
        problems = true;
    });
    for (const std::string& name : names) std::cout << terminalText(name) << "\n";
    return problems ? 1 : 0;
}

const ToolCommandRegistration registration({"list", "list [--dir PROGRAMDIR]", runList});

} // namespace
} // namespace qdtool
