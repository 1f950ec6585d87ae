// quilldex-tool search DB QUERY [options]: one full-text search over a
// database file, the way the viewer's search tab runs it.
#include <iostream>
#include <optional>

#include "SearchArgs.h"
#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/db/HeaderPart.h"
#include "core/search/SearchDriver.h"

namespace qdtool {
namespace {

void printResults(const qd::TVirtualTree& results)
{
    for (int i = 0; i < results.RootCount(); ++i) {
        const qd::TNodeObj& article = *results.Root(i)->Data();
        std::cout << article.ID << '\t' << article.Hits << '\t' << utf8(article.Caption) << '\n';
    }
    std::cout << "Treffer: " << results.RootCount() << '\n';
}

int runSearch(const Args& args)
{
    ArgReader reader(args);
    qd::TSearchOptions options = readSearchOptions(reader);
    const Args rest = reader.positional();
    if (rest.size() != 2) throw UsageError{"DB und QUERY angeben"};
    const std::string& fileName = rest[0];
    options.SearchText = fromUtf8Argument(rest[1], "QUERY");
    if (options.SearchText.empty()) throw UsageError{"QUERY darf nicht leer sein"};

    qd::TQDHeaderPart header(fileName, true);
    if (!header.CheckDatabase("")) throw qd::EQDDatabaseException("Die Datei '" + fileName + "' ist nicht vorhanden.");
    qd::TVirtualTree articles, keyWords;
    header.SetArticleTree(&articles);
    header.SetKeyWordTree(&keyWords);
    try {
        header.FillTrees();
    } catch (const qd::EAbort&) {
        std::cerr << "Der Artikelbaum ist unvollständig; gesucht wird in den gelesenen Artikeln.\n";
    }

    std::optional<qd::TQDArticlePart> articleReader;
    if (options.Range.Contains(qd::srArticle)) articleReader.emplace(header.Info.DBName, fileName);
    qd::TVirtualTree results;
    qd::TQDSearchDriver driver(options, articleReader ? &*articleReader : nullptr);
    try {
        driver.Run(articles, results, qd::TResultMode::Replace);
    } catch (const qd::Exception&) {
        printResults(results); // what was found before the failure, as the viewer keeps it
        throw;
    }
    printResults(results);
    return 0;
}

const ToolCommandRegistration registration({"search", std::string("search DB QUERY ") + kSearchOptionsUsage, runSearch});

} // namespace
} // namespace qdtool
