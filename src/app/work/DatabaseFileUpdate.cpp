// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatabaseFileUpdate.h"

#include "common/Application.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/settings/Options.h"
#include "core/update/DatabaseFile.h"
#include "widgets/DialogParts.h"

using dialogs::utf8;

// Lets the user pick a database file, confirms the exchange by showing both dates, and replaces
// the current database on the job's thread. Start() returns false if a copy is running or the user
// declines; otherwise the outcome arrives through copyFinished().
TDatabaseFileUpdate::TDatabaseFileUpdate(QObject* parent) : QObject(parent)
{
    connect(&job_, &TJob::finished, this, guarded(this, &TDatabaseFileUpdate::copyFinished));
}

bool TDatabaseFileUpdate::Start(const std::string& currentDB, const TOpenDialogSettings& openDialog)
{
    if (Running()) return false;
    const QString chosen = prompt().openFile(openDialog.Title, openDialog.FileName, openDialog.Filter);
    if (chosen.isEmpty()) return false;
    const std::string path = toFileSystemPath(chosen);
    const qd::LocaleFormats& formats = qd::Optionen().Formats();
    const qd::TDatabaseFileEditions editions = qd::CheckDatabaseFileUpdate(currentDB, path, formats);
    // One arg() call with all values replaces the markers in a single pass, so a "%2" inside a
    // path stays as it is.
    const QString question =
        utf8("Soll die Datenbank '%1' (Stand: %2) mit der Datei \r\n\r\n%3\r\n(Stand: %4)\r\n\r\naktualisiert werden?")
            .arg(toQt(currentDB), toQt(formats.formatDate(editions.Installed)), chosen,
                 toQt(formats.formatDate(editions.Chosen)));
    if (!prompt().yesNo(QuilldexApplication::title(), question)) return false;
    // Kept for the success message, which is shown long after Start() has returned.
    database_ = currentDB;
    newStand_ = toQt(formats.formatDate(editions.Chosen));
    // The paths are captured by value because the work outlives this call's references.
    return job_.Start(
        [currentDB, path](TJob::Context& context) { qd::ReplaceDatabaseFile(currentDB, path, &context.CancelFlag()); });
}

void TDatabaseFileUpdate::copyFinished()
{
    // Sent before the rethrow so that listeners hear of the end after a failure or cancellation
    // too; replaced() is reached only on success.
    emit ended();
    job_.RethrowError(); // a cancelled copy ends in EAbort, without a message
    prompt().information(QuilldexApplication::title(),
                         QStringLiteral("Die Datenbank '%1' wurde erfolgreich aktualisiert (neuer Stand: %2)")
                             .arg(toQt(database_), newStand_));
    emit replaced();
}

// The meta-object code stays with its class.
#include "moc_DatabaseFileUpdate.cpp"
