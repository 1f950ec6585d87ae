#pragma once
// The "--dir PROGRAMDIR" option of the commands that work on installed
// databases, and the checks of a database name given on the command line.
#include <cstdint>
#include <string>

#include "ToolCommand.h"

namespace qdtool {

// Removes "--dir D" from the arguments and makes D (or, without the option,
// the viewer's program directory) the program directory of this run.
void applyProgramDirOption(ArgReader& reader);

// The database name argument (UTF-8) as Windows-1252, checked to be one path
// component and an installed database of the program directory.
std::string installedDatabaseArgument(const std::string& argument);

// A decimal 32-bit article id; UsageError otherwise.
int32_t articleIdArgument(const std::string& argument);

} // namespace qdtool
