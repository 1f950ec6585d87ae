// quilldex-tool page DB ID [options]: the HTML page the viewer composes for
// one article, optionally with the terms of a search marked.
#include <charconv>
#include <iostream>

#include "SearchArgs.h"
#include "ToolCommand.h"
#include "core/Exceptions.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/page/ArticlePage.h"

namespace qdtool {
namespace {

// Composes one article's page from a database file and prints it as UTF-8. This marker is the
// default for options where leaving them out must differ from giving an empty value.
constexpr const char* kAbsent = "\n"; // no path or format holds a line break

// Accepts a whole decimal int32_t and nothing else: "12a" stops short of the end, an empty text or
// 3000000000 sets error, and leading blanks or a plus sign are refused as well.
int32_t parseId(const std::string& text)
{
    int32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) throw UsageError{"ID ist keine Zahl: " + text};
    return id;
}

int runPage(const Args& args)
{
    ArgReader reader(args);
    qd::TSearchOptions options = readSearchOptions(reader);
    const std::string query = reader.option("--query", kAbsent);
    const bool highlight = reader.flag("--highlight");
    const std::string css = reader.option("--css", kAbsent);
    const std::string dateFormat = reader.option("--date-format", kAbsent);
    qd::TPageSettings settings;
    settings.OpenNewWindow = reader.flag("--new-window");
    const Args rest = reader.positional();
    if (rest.size() != 2) throw UsageError{"DB und ID angeben"};
    const std::string& fileName = rest[0];
    const int32_t id = parseId(rest[1]);

    if (query != kAbsent) options.SearchText = fromUtf8Argument(query, "--query");
    // Tested after the query is converted, so it catches a missing --query and an empty one alike.
    if (highlight && options.SearchText.empty()) throw UsageError{"--highlight braucht --query mit einem Suchbegriff"};
    if (css != kAbsent) {
        settings.UseCSS = true;
        settings.CSSFilename = fromUtf8Argument(css, "--css");
    }
    const qd::LocaleFormats formats =
        dateFormat != kAbsent ? qd::LocaleFormats(dateFormat) : qd::LocaleFormats::fromSystem();

    // The article reader wants the database's name, which is stored in the file. A header object
    // in its own scope fetches it and is gone before the article is opened.
    std::string dbName;
    {
        const qd::TQDCustomHeaderPart header(fileName, false);
        if (!header.CheckDatabase("")) throw qd::EQDDatabaseException("Die Datei '" + fileName + "' ist nicht vorhanden.");
        dbName = header.Info.DBName;
    }
    qd::TQDArticlePart article(dbName, fileName);
    article.Load(id);
    std::cout << utf8(qd::ArticlePage(article, settings, formats, {&options, highlight}));
    return 0;
}

// The std::string is needed because two character pointers cannot be joined with +.
const ToolCommandRegistration registration(
    {"page",
     std::string("page DB ID [--query TEXT --highlight] ") + kSearchOptionsUsage +
         " [--css PATH] [--new-window] [--date-format FMT]",
     runPage});

} // namespace
} // namespace qdtool
