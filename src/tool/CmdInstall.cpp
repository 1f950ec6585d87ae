// quilldex-tool install [--dir PROGRAMDIR] [--no-articles] URL
// Installs a database from the address of its publisher's update script and
// prints the update log; the exit code is 1 when it could not be installed.
#include <iostream>

#include "ProgramDirOption.h"
#include "ToolCommand.h"
#include "ToolHttpSettings.h"
#include "UpdateConsole.h"
#include "core/db/install/Paths.h"

namespace qdtool {
namespace {

int runInstall(const Args& args)
{
    ArgReader reader(args);
    applyProgramDirOption(reader);
    const bool fetchArticles = !reader.flag("--no-articles");
    const Args rest = reader.positional();
    if (rest.size() != 1) throw UsageError{"URL des Update-Skripts angeben"};

    UpdateConsole console(std::cout, toolHttpSettings());
    console.PrintProxyInfo();
    std::string name;
    if (!console.InstallDatabase(fromUtf8Argument(rest[0], "URL"), fetchArticles, name)) return 1;
    std::cout << terminalText("Die Datenbank '" + name + "' wurde erfolgreich installiert.") << "\n";
    return 0;
}

const ToolCommandRegistration registration(
    {"install", "install [--dir PROGRAMDIR] [--no-articles] URL", runInstall});

} // namespace
} // namespace qdtool
