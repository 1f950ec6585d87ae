#pragma once
// "Datenbankdatei aktualisieren...": replaces the open database with a newer
// copy of it that the user has as a file. The checks and the copy are the
// core's; this asks for the file and the confirmation and reports.
#include <string>

#include "common/OpenDialogSettings.h"
#include "dialogs/BackgroundRun.h"

class TDatabaseFileUpdate {
public:
    // Runs the command for the open database; true when the installed file
    // was replaced (the caller opens the database again). Failures raise
    // with the user's message and change nothing.
    bool Execute(const std::string& currentDB, const TOpenDialogSettings& openDialog);

private:
    // The copy runs beside the window, which only repaints meanwhile.
    TBackgroundRun run_{QEventLoop::ExcludeUserInputEvents};
};
