// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramDirOption.h"

#include <charconv>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/db/format/ByteStream.h"
#include "core/db/install/Installation.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/text/Cp1252.h"

namespace qdtool {

void applyProgramDirOption(ArgReader& reader)
{
    const std::string directory = reader.option("--dir");
    // An empty value counts as no option, so --dir "" selects the default directories as well.
    if (directory.empty()) qd::UseDefaultDirectories();
    else qd::SetProgramDir(directory);
}

std::string installedDatabaseArgument(const std::string& argument)
{
    std::string name = fromUtf8Argument(argument, "Der Datenbankname");
    // The name must pass this check before ArticlesFile builds a path from it.
    if (!qd::IsSafeDatabaseName(name)) throw UsageError{"'" + argument + "' ist kein Datenbankname"};
    if (!qd::fileExists(qd::ArticlesFile(name))) throw qd::EQDDatabaseException(qd::databaseMissingMessage(name));
    return name;
}

std::string databaseFileArgument(const std::string& argument)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as something lying
    // there. Only not_found goes on to the name lookup; a path whose status cannot be read comes
    // back as it is.
    if (std::filesystem::symlink_status(argument, error).type() != std::filesystem::file_type::not_found)
        return argument;
    const auto name = qd::utf8ToCp1252(argument);
    if (!name || !qd::IsSafeDatabaseName(*name)) return argument;
    qd::UseDefaultDirectories();
    const std::string installed = qd::ArticlesFile(*name);
    return qd::fileExists(installed) ? installed : argument;
}

int32_t articleIdArgument(const std::string& argument)
{
    int32_t id = 0;
    const char* end = argument.data() + argument.size();
    const auto [ptr, error] = std::from_chars(argument.data(), end, id);
    // from_chars accepts a minus sign but no leading blank or plus, and reports values outside
    // int32_t. The whole text must be used up: "-5" gives -5, while "12x" stops at the x and is
    // refused.
    if (argument.empty() || error != std::errc() || ptr != end)
        throw UsageError{"'" + argument + "' ist keine Artikel-ID"};
    return id;
}

int runDatabaseAction(const Args& args, const std::vector<DatabaseAction>& actions)
{
    ArgReader reader(args);
    applyProgramDirOption(reader);
    const Args rest = reader.positional();
    // rest[0] is DB and rest[1] the action; both must exist before the loop reads them.
    if (rest.size() < 2) throw UsageError{"DB und Unterbefehl angeben"};
    for (const DatabaseAction& action : actions) {
        if (action.name != rest[1]) continue;
        // arguments counts only what follows DB and ACTION: with arguments = 1, rest must hold
        // three entries.
        if (rest.size() != 2 + action.arguments) throw UsageError{action.wrongCount};
        return action.run(rest);
    }
    throw UsageError{"Unbekannter Unterbefehl " + rest[1]};
}

} // namespace qdtool
