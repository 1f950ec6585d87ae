// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings of a file-open dialog; the dialog itself is shown through
// the prompt interface.
#include <QString>

struct TOpenDialogSettings {
    QString Title = QStringLiteral("Quilldex Datenbankdatei auswählen");
    QString Filter = QStringLiteral("Alle Dateien (*.*)|*.*"); // pipe form
    QString FileName;
    QString DefaultExt;

    // The form both database file dialogs get at creation: database files
    // first, then the designed filter; "Articles.db" preselected.
    void PrepareForDatabaseFiles()
    {
        Filter = QStringLiteral("Quilldex Datenbankdatei (*.db)|*.db|") + Filter;
        FileName = QStringLiteral("Articles.db");
        DefaultExt = QStringLiteral("*.db");
    }
};
