// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool import SOURCE_DIR OUT.db --name DBNAME [--description T] [--publisher T] [--mail T]
//     [--homepage URL] [--update-url URL] [--online-url URL] [--previous OLD.db] [--exclude GLOB]...
// A documentation folder as a database; with --previous the next edition of it.
#include <unistd.h>

#include <cstdio>
#include <iomanip>
#include <iostream>

#include "ToolCommand.h"
#include "import/SiteImport.h"

namespace qdtool {
namespace {

// Fills ImportOptions from the command line, has importSite do the work and prints the counts it
// returns. Progress goes to stderr and the report to stdout, so redirecting the report leaves the
// bar on the terminal. This width is the number of cells between the brackets of that bar.
constexpr int kBarWidth = 40;

// Pages done of all, redrawn on one line of the terminal.
void drawProgress(size_t done, size_t total)
{
    // Rounds down: 50 of 200 pages fill 10 cells, 199 fill 39. With no pages the bar is full,
    // which also avoids dividing by zero.
    const size_t filled = total ? done * kBarWidth / total : kBarWidth;
    // Kept between calls to remember the last bar; the start value matches no real fill, so the
    // first call draws.
    static size_t drawn = SIZE_MAX;
    // Redraws when a cell is gained, on the last page and at multiples of 64 pages. With 10000
    // pages a cell takes 250, so the count keeps moving in between.
    if (filled == drawn && done != total && done % 64 != 0) return;
    drawn = filled;
    std::string bar(filled, '#');
    bar.resize(kBarWidth, '.');
    std::fprintf(stderr, "\r[%s] %zu von %zu Seiten", bar.c_str(), done, total);
    // Leaves the redrawn line once at the end, so that later output does not overwrite it.
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

void printReport(const import::ImportReport& r, bool withPrevious)
{
    std::cout << "Seiten: " << r.pages << "\n"
              << "Kategorien: " << r.categories << "\n"
              << "Verweise umgeschrieben: " << r.linksRewritten << ", nach außen: " << r.linksExternal
              << ", ins Leere: " << r.linksBroken << "\n"
              << "Bilder eingebettet: " << r.imagesInlined << ", verworfen: " << r.imagesDropped << "\n"
              << "Zeichen ersetzt: " << r.charactersReplaced << "\n";
    if (withPrevious)
        std::cout << "Gegenüber der vorigen Ausgabe: " << r.changed << " geändert, " << r.added << " neu, " << r.removed
                  << " entfallen" << (r.newEdition ? "" : " (keine neue Ausgabe)") << "\n";
    std::cout << "Dauer: " << std::fixed << std::setprecision(2) << r.seconds << " s" << std::endl;
}

int runImport(const Args& args)
{
    ArgReader reader(args);
    import::ImportOptions options;
    qd::TDatenbankInfo& info = options.info;
    info.DBName = fromUtf8Argument(reader.option("--name"), "--name");
    info.Beschreibung = fromUtf8Argument(reader.option("--description"), "--description");
    info.Herausgeber = fromUtf8Argument(reader.option("--publisher"), "--publisher");
    info.Mail = fromUtf8Argument(reader.option("--mail"), "--mail");
    info.Homepage = fromUtf8Argument(reader.option("--homepage"), "--homepage");
    info.UpdateURL = fromUtf8Argument(reader.option("--update-url"), "--update-url");
    info.OnlineURL = fromUtf8Argument(reader.option("--online-url"), "--online-url");
    options.previousFile = reader.option("--previous");
    // Collects the repeated option one value at a time until option() returns an empty string,
    // which relies on it consuming the value it returns. An empty GLOB ends the loop too.
    for (std::string glob; !(glob = reader.option("--exclude")).empty();) options.excludes.push_back(glob);
    const Args rest = reader.positional();
    if (rest.size() != 2) throw UsageError{"SOURCE_DIR und OUT.db angeben"};
    if (info.DBName.empty()) throw UsageError{"--name DBNAME angeben"};
    // Keeps the name to a single path component: "a/b", "C:" and ".." are refused, "Docs 2.0"
    // passes.
    if (info.DBName.find_first_of("/\\:") != std::string::npos || info.DBName == "." || info.DBName == "..")
        throw UsageError{"--name muss ein schlichter Ordnername sein (ohne /, \\ und :)"};
    options.sourceDir = rest[0];
    options.outFile = rest[1];
    // The bar redraws itself with carriage returns, which would clutter a log file or pipe.
    if (::isatty(STDERR_FILENO)) options.progress = drawProgress;
    printReport(import::importSite(options), !options.previousFile.empty());
    return 0;
}

const ToolCommandRegistration registration(
    {"import",
     "import SOURCE_DIR OUT.db --name DBNAME [--description T] [--publisher T] [--mail T] [--homepage URL]\n"
     "      [--update-url URL] [--online-url URL] [--previous OLD.db] [--exclude GLOB]...",
     runImport});

} // namespace
} // namespace qdtool
