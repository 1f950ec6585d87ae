// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool search DB QUERY [options]: one full-text search over a
// database file, the way the viewer's search tab runs it.
// quilldex-tool search [--dir PROGRAMDIR] --all QUERY [options]: the same
// search over every installed database at once. --context prints each
// result's hits in context on an indented line below it.
#include <iostream>
#include <optional>

#include "ProgramDirOption.h"
#include "SearchArgs.h"
#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/db/read/HeaderPart.h"
#include "core/search/MultiSearch.h"
#include "core/search/SearchDriver.h"

namespace qdtool {
namespace {

// The snippet of a result, if it has one, on a line of its own.
void printSnippet(const qd::TSnippetTable* snippets, const qd::TNodeObj& article)
{
    if (!snippets) return;
    const auto found = snippets->find(&article);
    if (found != snippets->end()) std::cout << "    " << terminalText(qd::SnippetPlainText(found->second)) << '\n';
}

void printResults(const qd::TVirtualTree& results, const qd::TSnippetTable* snippets)
{
    for (int i = 0; i < results.RootCount(); ++i) {
        const qd::TNodeObj& article = *results.Root(i)->Data();
        std::cout << article.ID << '\t' << article.Hits << '\t' << terminalText(article.Caption) << '\n';
        printSnippet(snippets, article);
    }
    std::cout << "Treffer: " << results.RootCount() << '\n';
}

std::string queryArgument(const std::string& argument)
{
    std::string text = fromUtf8Argument(argument, "QUERY");
    if (text.empty()) throw UsageError{"QUERY darf nicht leer sein"};
    return text;
}

// Every group in the order of discovery; a database that could not be
// searched to its end is named on stderr with its message, after the
// results it gave before, and makes the exit code 1.
int printGroups(const qd::TDatabaseResultsList& groups, bool withContext)
{
    size_t total = 0;
    for (const auto& group : groups) {
        const qd::TVirtualTree& results = group->Results;
        for (int i = 0; i < results.RootCount(); ++i) {
            const qd::TNodeObj& article = *results.Root(i)->Data();
            std::cout << terminalText(group->DBName) << '\t' << article.ID << '\t' << article.Hits << '\t'
                      << terminalText(article.Caption) << '\n';
            printSnippet(withContext ? &group->Snippets : nullptr, article);
        }
        total += static_cast<size_t>(results.RootCount());
    }
    std::cout << "Treffer: " << total << '\n' << std::flush;
    bool failed = false;
    for (const auto& group : groups) {
        if (group->TreeIncomplete)
            std::cerr << terminalText(group->DBName)
                      << ": Der Artikelbaum ist unvollständig; gesucht wird in den gelesenen "
                      << "Artikeln.\n";
        if (group->Error.empty()) continue;
        std::cerr << terminalText(group->DBName) << ": " << terminalText(group->Error) << '\n';
        failed = true;
    }
    return failed ? 1 : 0;
}

int runSearchAll(ArgReader& reader, qd::TSearchOptions options)
{
    applyProgramDirOption(reader);
    const Args rest = reader.positional();
    if (rest.size() != 1) throw UsageError{"mit --all nur QUERY angeben"};
    options.SearchText = queryArgument(rest[0]);
    qd::TDatabaseResultsList groups = qd::DiscoverDatabases();
    qd::TQDMultiSearch(options).Run(groups, qd::TResultMode::Replace);
    return printGroups(groups, options.Snippets);
}

int runSearch(const Args& args)
{
    ArgReader reader(args);
    qd::TSearchOptions options = readSearchOptions(reader);
    options.Snippets = reader.flag("--context");
    if (reader.flag("--all")) return runSearchAll(reader, options);
    const Args rest = reader.positional();
    if (rest.size() != 2) throw UsageError{"DB und QUERY angeben"};
    const std::string fileName = databaseFileArgument(rest[0]);
    options.SearchText = queryArgument(rest[1]);

    qd::TQDHeaderPart header(fileName, true);
    if (!header.CheckDatabase("")) throw qd::EQDDatabaseException("Die Datei '" + fileName + "' ist nicht vorhanden.");
    qd::TVirtualTree articles; // the search needs no keyword tree
    header.SetArticleTree(&articles);
    std::optional<qd::TQDArticlePart> articleReader;
    if (options.Range.Contains(qd::srArticle)) articleReader.emplace(header.Info.DBName, fileName);
    qd::TVirtualTree results;
    qd::TQDSearchDriver driver(options, articleReader ? &*articleReader : nullptr);
    qd::TSnippetTable snippets;
    const qd::TSnippetTable* shown = options.Snippets ? &snippets : nullptr;
    if (shown) driver.SetSnippets(&snippets);
    // The articles are matched while the tree is read.
    qd::TSearchRunResult run;
    try {
        run = driver.FillAndRun(header, results);
    } catch (const qd::Exception&) {
        // What was found before a failure of the matching, as the viewer keeps it.
        if (driver.TreeRead()) printResults(results, shown);
        throw;
    }
    if (run.TreeIncomplete) std::cerr << "Der Artikelbaum ist unvollständig; gesucht wird in den gelesenen Artikeln.\n";
    printResults(results, shown);
    return 0;
}

const ToolCommandRegistration registration({"search",
                                            std::string("search DB QUERY ") + kSearchOptionsUsage + " [--context]" +
                                                "\n  quilldex-tool search [--dir PROGRAMDIR] --all QUERY [options]",
                                            runSearch});

} // namespace
} // namespace qdtool
