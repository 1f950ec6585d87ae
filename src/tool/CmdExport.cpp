// quilldex-tool export DB OUTDIR [--listen ADDR:PORT] [--location PATH] [--feedback ADDR:PORT]
// Writes every answer of the update protocol as static files and an nginx
// server block that maps the protocol's requests onto them.
#include <iostream>

#include "EditionExport.h"
#include "ToolCommand.h"

namespace qdtool {
namespace {

int runExport(const Args& args)
{
    ArgReader reader(args);
    NginxSite site;
    site.Listen = reader.option("--listen", site.Listen);
    site.Location = reader.option("--location", site.Location);
    site.FeedbackBackend = reader.option("--feedback");
    const Args rest = reader.positional();
    if (rest.size() != 2) throw UsageError{"DB und OUTDIR angeben"};
    checkNginxSite(site);

    // Read the whole database first: a damaged one stops here, before
    // anything of the output directory changes.
    const auto edition = Edition::FromPath(rest[0], Edition::Damage::Stop);
    const ExportResult result = exportEdition(*edition, rest[1], site);
    std::cout << "Ausgabe '" << result.Edition << "' der Datenbank '" << terminalText(edition->Name) << "' mit "
              << edition->Articles.size() << " Artikeln ist jetzt aktuell.\n";
    if (!result.Previous.empty()) std::cout << "Bleibt für laufende Abrufe: " << result.Previous << "\n";
    std::cout << "nginx: " << rest[1] << "/" << kNginxFile << " (http://" << site.Listen << site.Location << ")\n";
    return 0;
}

const ToolCommandRegistration registration(
    {"export", "export DB OUTDIR [--listen ADDR:PORT] [--location PATH] [--feedback ADDR:PORT]", runExport});

} // namespace
} // namespace qdtool
