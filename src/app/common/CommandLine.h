// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's command line: "quilldex [DATEI]" with --help and --version.
// Read before the application object exists, so that both options work
// without a display.
#include <QString>
#include <QStringList>
#include <iosfwd>
#include <optional>

struct StartRequest {
    QString file; // absolute path of the database file to open, or empty
};

// The start the arguments (argv[0] first) ask for; nullopt when the program
// is to stop at once with exitCode: 0 after the help or the version, 2 after
// a wrong argument (the message on err).
std::optional<StartRequest> ParseCommandLine(const QStringList& arguments, std::ostream& out, std::ostream& err,
                                             int& exitCode);
