/*
 * Replaces the open database with a file the user picks. The chosen file is first checked against
 * the installed database, then both dates are put to the user, and the copy starts only after a
 * yes. Cancelling the file box or answering no returns false before ReplaceDatabaseFile is
 * reached.
 */
#include "DatabaseFileUpdate.h"

#include "Application.h"
#include "CursorGuard.h"
#include "Prompt.h"
#include "QtText.h"
#include "UpdateDialogParts.h"
#include "core/settings/Options.h"
#include "core/update/DatabaseFile.h"

using dialogs::utf8;

bool TDatabaseFileUpdate::Execute(const std::string& currentDB, const TOpenDialogSettings& openDialog)
{
    const QString chosen = prompt().openFile(openDialog.Title, openDialog.FileName, openDialog.Filter);
    if (chosen.isEmpty()) return false;
    const std::string path = toFileSystemPath(chosen);
    const qd::LocaleFormats& formats = qd::Optionen().Formats();
    const qd::TDatabaseFileEditions editions = qd::CheckDatabaseFileUpdate(currentDB, path, formats);
    const QString question =
        utf8("Soll die Datenbank '%1' (Stand: %2) mit der Datei \r\n\r\n%3\r\n(Stand: %4)\r\n\r\naktualisiert werden?")
            .arg(toQt(currentDB), toQt(formats.formatDate(editions.Installed)), chosen,
                 toQt(formats.formatDate(editions.Chosen)));
    if (!prompt().yesNo(QuilldexApplication::title(), question)) return false;
    {
        const HourglassGuard hourglass;
        // The references captured stay valid because run() returns only after the job has ended.
        // An exception from the copy is rethrown here, which skips the success message.
        run_.run([&] { qd::ReplaceDatabaseFile(currentDB, path); });
    }
    prompt().information(QuilldexApplication::title(),
                         QStringLiteral("Die Datenbank '%1' wurde erfolgreich aktualisiert (neuer Stand: %2)")
                             .arg(toQt(currentDB), toQt(formats.formatDate(editions.Chosen))));
    return true;
}
