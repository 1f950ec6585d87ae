#pragma once
// The installed databases wherever the user picks one in a dialog.
#include <string>
#include <vector>

// The names in the program directory's order. A database of another format
// version is reported in the error box and left out; other failures
// propagate.
std::vector<std::string> InstalledDatabases();
