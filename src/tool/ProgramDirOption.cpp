#include "ProgramDirOption.h"

#include <charconv>

#include "core/Exceptions.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/format/ByteStream.h"
#include "core/db/install/Installation.h"
#include "core/db/install/Paths.h"

namespace qdtool {

void applyProgramDirOption(ArgReader& reader)
{
    const std::string directory = reader.option("--dir");
    if (directory.empty()) qd::UseDefaultDirectories();
    else qd::SetProgramDir(directory);
}

std::string installedDatabaseArgument(const std::string& argument)
{
    const std::string name = fromUtf8Argument(argument, "Der Datenbankname");
    if (!qd::IsSafeDatabaseName(name)) throw UsageError{"'" + argument + "' ist kein Datenbankname"};
    if (!qd::fileExists(qd::ArticlesFile(name))) throw qd::EQDDatabaseException(qd::databaseMissingMessage(name));
    return name;
}

int32_t articleIdArgument(const std::string& argument)
{
    int32_t id = 0;
    const char* end = argument.data() + argument.size();
    const auto [ptr, error] = std::from_chars(argument.data(), end, id);
    if (argument.empty() || error != std::errc() || ptr != end)
        throw UsageError{"'" + argument + "' ist keine Artikel-ID"};
    return id;
}

} // namespace qdtool
