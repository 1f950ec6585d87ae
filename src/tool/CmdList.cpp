// quilldex-tool list [--dir PROGRAMDIR]: the installed databases, one name
// per line; a database of another format version is reported on stderr.
#include <iostream>

#include "ProgramDirOption.h"
#include "ToolCommand.h"
#include "core/ScopeExit.h"
#include "core/db/install/Paths.h"

namespace qdtool {
namespace {

int runList(const Args& args)
{
    ArgReader reader(args);
    applyProgramDirOption(reader);
    if (!reader.positional().empty()) throw UsageError{"list erwartet keine weiteren Argumente"};
    std::vector<std::string> names;
    // Also the databases found before a damaged one ended the scan.
    const qd::ScopeExit print([&names] {
        for (const std::string& name : names) std::cout << terminalText(name) << "\n";
    });
    qd::GetInstalledDatabases(names, [](const std::string& message) { std::cerr << terminalText(message) << "\n"; });
    return 0;
}

const ToolCommandRegistration registration({"list", "list [--dir PROGRAMDIR]", runList});

} // namespace
} // namespace qdtool
