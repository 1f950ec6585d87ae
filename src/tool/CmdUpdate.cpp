// quilldex-tool update [--dir PROGRAMDIR] [--no-articles] [DB...]
// Brings installed databases up to date from their publishers' servers and
// prints the update log; the exit code is 1 when one could not be updated.
#include <iostream>

#include "ProgramDirOption.h"
#include "ToolCommand.h"
#include "ToolHttpSettings.h"
#include "UpdateConsole.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/install/Paths.h"

namespace qdtool {
namespace {

// The update address of an installed database; nullopt when it is not installed.
std::optional<std::string> installedUpdateURL(const std::string& name)
{
    qd::TQDHeaderPart reader(qd::ArticlesFile(name), false);
    if (!reader.CheckDatabase(name)) return std::nullopt;
    return reader.Info.UpdateURL;
}

int runUpdate(const Args& args)
{
    ArgReader reader(args);
    applyProgramDirOption(reader);
    const bool fetchArticles = !reader.flag("--no-articles");
    const Args named = reader.positional();

    std::vector<std::string> names;
    for (const std::string& argument : named) {
        const std::string name = fromUtf8Argument(argument, "DB");
        if (!qd::IsSafeDatabaseName(name)) throw UsageError{"Kein gültiger Datenbankname: " + argument};
        names.push_back(name);
    }
    if (named.empty())
        qd::GetInstalledDatabases(names, [](const std::string& message) { std::cerr << utf8(message) << "\n"; });

    UpdateConsole console(std::cout, toolHttpSettings());
    console.PrintProxyInfo();
    bool allUpdated = true;
    for (const std::string& name : names) {
        std::optional<std::string> url;
        try {
            url = installedUpdateURL(name);
        } catch (const qd::Exception& e) {
            console.PrintNotice(qd::umError, {std::string(e.what())}, name);
            allUpdated = false;
            continue;
        }
        if (!url) {
            console.PrintNotice(qd::umError, {"Die Datenbank '" + name + "' ist nicht installiert."}, name);
            allUpdated = false;
        } else if (url->empty()) {
            if (named.empty()) continue; // only databases with an address take part
            console.PrintNotice(qd::umURLMissing, {}, name);
            allUpdated = false;
        } else if (!console.UpdateDatabase(name, *url, fetchArticles)) {
            allUpdated = false;
        }
    }
    return allUpdated ? 0 : 1;
}

const ToolCommandRegistration registration(
    {"update", "update [--dir PROGRAMDIR] [--no-articles] [DB...]", runUpdate});

} // namespace
} // namespace qdtool
