#pragma once
// Where the program keeps its files. Started from a build tree, everything
// lies in the directory of the executable. Installed (the executable in
// <prefix>/bin/ with <prefix>/share/quilldex/ beside it), the program's own
// files stay read-only in that share directory, and settings and databases
// go to the user's data directory, $XDG_DATA_HOME/quilldex/ (by default
// ~/.local/share/quilldex/).
#include <string>

namespace qd {

struct ProgramLocations {
    std::string ProgramDir; // settings and databases; trailing '/'
    std::string DataDir;    // the program's own files (change log, demo database); trailing '/'
    bool Installed = false;
};

// Decides from the executable's full path and the environment's XDG_DATA_HOME
// and HOME (empty when unset). Touches nothing but reads whether directories exist.
ProgramLocations LocateProgram(const std::string& executable, const std::string& xdgDataHome,
                               const std::string& home);

// Locates the running program, creates its program directory when needed,
// and sets the program and data directories of this process. A program
// directory an installed program has just created gets the demo database
// and the initial settings from the data directory; failures there leave it
// empty, they never stop the program.
void UseDefaultDirectories();

} // namespace qd
