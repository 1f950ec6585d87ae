// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A database file handed to the viewer from outside (the command line, the
// desktop, a later start): an installed database is opened, another one is
// offered in the install dialog, any other file is refused with a message.
#include <QString>
#include <string>

class TMainForm;

enum class DatabaseFileKind { Installed, NotInstalled, NotADatabase };

// What the file is; for an installed database its name in installedName.
DatabaseFileKind ClassifyDatabaseFile(const QString& path, std::string& installedName);

// Acts on the file in form (nothing for an empty path).
void OpenDatabaseFile(TMainForm& form, const QString& path);
