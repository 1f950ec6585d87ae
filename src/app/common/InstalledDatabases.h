// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The installed databases wherever the user picks one: the database menu
// and the dialogs.
#include <string>
#include <vector>

// The readable, compatible databases in the core's order (by name, without
// letter case). Each database left out for a reason (another format
// version, a damaged or unreadable file) is named in one error box once per
// run of the program, when the event loop next runs, so at start the box
// comes up over the shown window rather than before it.
std::vector<std::string> InstalledDatabases();
