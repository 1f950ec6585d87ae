// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "--dir PROGRAMDIR" option of the commands that work on installed
// databases, and the checks of a database name given on the command line.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ToolCommand.h"

namespace qdtool {

// Removes "--dir D" from the arguments and makes D (or, without the option,
// the viewer's program directory) the program directory of this run.
void applyProgramDirOption(ArgReader& reader);

// The database name argument (UTF-8) as Windows-1252, checked to be one path
// component and an installed database of the program directory.
std::string installedDatabaseArgument(const std::string& argument);

// A database file argument: a path as it is when something lies there,
// otherwise, when it is a database name, that installed database's file in
// the viewer's program directory ("search Demo Wort" as well as
// "search Demo/Articles.db Wort"). Anything else comes back unchanged for
// the command to report as missing.
std::string databaseFileArgument(const std::string& argument);

// A decimal 32-bit article id; UsageError otherwise.
int32_t articleIdArgument(const std::string& argument);

// One action of a command "NAME [--dir PROGRAMDIR] DB ACTION ...": its name,
// how many arguments follow it, the usage message when they are not as many,
// and what it does with the positional arguments (DB, ACTION, the rest).
struct DatabaseAction {
    std::string name;
    size_t arguments;
    std::string wrongCount;
    std::function<int(const Args& positional)> run;
};

// Applies --dir and runs the action the arguments name; UsageError when DB
// or the action is missing, the action is unknown or its count is wrong.
int runDatabaseAction(const Args& args, const std::vector<DatabaseAction>& actions);

} // namespace qdtool
