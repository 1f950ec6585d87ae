// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/DatabaseFileRequest.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "common/Application.h"
#include "common/InstalledDatabases.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "core/Exceptions.h"
#include "core/db/format/QDStream.h"
#include "core/db/format/Records.h"
#include "core/db/install/Paths.h"
#include "dialogs/InstallDBForm.h"
#include "mainwindow/MainForm.h"

namespace {

// Whether the file's head carries the one format version the viewer reads.
bool isDatabase(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return false;
    try {
        // The file is opened in shared read mode, and the head alone decides; nothing after it is
        // looked at here.
        qd::TQDStream stream(toFileSystemPath(path), false, qd::omReadShared);
        return stream.ReadHead().FormatVersion == qd::DatabaseFormatVersion;
    } catch (const qd::Exception&) {
        // A qd::Exception from opening the stream or reading the head becomes a plain false, so a
        // broken file is answered like a foreign one.
        return false;
    }
}

} // namespace

// Writes installedName only when the result is Installed; in the other two cases the caller's
// string stays as it was.
DatabaseFileKind ClassifyDatabaseFile(const QString& path, std::string& installedName)
{
    if (!isDatabase(path)) return DatabaseFileKind::NotADatabase;
    // Canonical paths have links and relative parts resolved, so an installed database is also
    // recognised when it is reached through a symbolic link.
    const QString file = QFileInfo(path).canonicalFilePath();
    for (const std::string& name : InstalledDatabases()) {
        if (QFileInfo(QFile::decodeName(qd::ArticlesFile(name).c_str())).canonicalFilePath() != file) continue;
        installedName = name;
        return DatabaseFileKind::Installed;
    }
    return DatabaseFileKind::NotInstalled;
}

void OpenDatabaseFile(TMainForm& form, const QString& path)
{
    if (path.isEmpty()) return;
    // A dialog or a running job has the window: the file waits for the user.
    if (form.Busy() || QApplication::activeModalWidget()) {
        prompt().information(QuilldexApplication::title(),
                             QString::fromUtf8("Die Datei „%1“ kann erst geöffnet werden, wenn die laufende Arbeit "
                                               "beendet und jedes Dialogfenster geschlossen ist.")
                                 .arg(path));
        return;
    }
    std::string name;
    switch (ClassifyDatabaseFile(path, name)) {
    case DatabaseFileKind::NotADatabase:
        prompt().error(QuilldexApplication::title(),
                       QString::fromUtf8("Die Datei „%1“ ist keine Quilldex-Datenbank (oder nicht lesbar).").arg(path));
        return;
    case DatabaseFileKind::NotInstalled: {
        TInstallDBForm dialog(&form);
        dialog.PresetFile(path);
        // An empty name from the dialog ends the request here, with the menus and the open
        // database untouched.
        name = dialog.Execute();
        if (name.empty()) return;
        // The menus are refilled before the database is opened, so they are up to date by then.
        form.FillDatabaseMenu();
        form.FillFavoritesMenu();
        break;
    }
    case DatabaseFileKind::Installed: break;
    }
    // The name comes either from the classification or from the install dialog; the other paths
    // have returned by now.
    form.OpenDatabase(name);
}
