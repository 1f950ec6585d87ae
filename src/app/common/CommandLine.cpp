// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <ostream>

#include "core/Version.h"

namespace {

// Qt's own help text is English; the program's is German.
const char* const kHelp = "Aufruf: quilldex [Optionen] [DATEI]\n"
                          "Quilldex Network: Themen-Wissensdatenbanken lesen, durchsuchen und aktuell halten.\n"
                          "\n"
                          "Argumente:\n"
                          "  DATEI       eine Datenbankdatei (Articles.db): eine installierte Datenbank wird\n"
                          "              geöffnet, eine andere zur Installation angeboten. Läuft Quilldex\n"
                          "              schon, übernimmt das offene Fenster die Datei.\n"
                          "\n"
                          "Optionen:\n"
                          "  -h, --help  zeigt diese Hilfe an\n"
                          "  --version   zeigt die Version an\n";

} // namespace

std::optional<StartRequest> ParseCommandLine(const QStringList& arguments, std::ostream& out, std::ostream& err,
                                             int& exitCode)
{
    QCommandLineParser parser;
    // Reads -help and -version like their forms with two dashes; by default Qt would split -help
    // into the letters h, e, l and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    // parse only reports failure, whereas process would print Qt's own message and end the program
    // itself.
    const bool parsed = parser.parse(arguments);
    // An unknown option beside --help makes parsed false, so the error below wins over the help.
    // With both --help and --version given, the help wins.
    if (parsed && parser.isSet(help)) {
        out << kHelp;
        exitCode = 0;
        return std::nullopt;
    }
    if (parsed && parser.isSet(version)) {
        out << "quilldex " << qd::ProgramVersionNumber() << "\n";
        exitCode = 0;
        return std::nullopt;
    }
    // Holds for both error returns below; set back to 0 once the arguments have passed.
    exitCode = 2;
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString name = unknown.isEmpty() ? QString() : unknown.first();
        // The parser gives names without dashes, so they are put back by length: x is shown as -x,
        // foo as --foo.
        err << "quilldex: unbekannte Option " << (name.size() == 1 ? "-" : "--") << name.toStdString() << "\n"
            << "Hilfe: quilldex --help\n";
        return std::nullopt;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        err << "quilldex: nur eine Datei kann angegeben werden\nHilfe: quilldex --help\n";
        return std::nullopt;
    }
    exitCode = 0;
    StartRequest request;
    // Resolved against the working directory of this process: Articles.db started from /srv/db
    // becomes /srv/db/Articles.db. Whether the file exists is not checked here.
    if (!files.isEmpty()) request.file = QFileInfo(files.first()).absoluteFilePath();
    return request;
}
