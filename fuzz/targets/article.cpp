// Loading articles and composing their pages: the article reader over a
// database file, each indexed article loaded with its references, authors,
// history and body, and its page built plain and with highlighting.
#include "FuzzSupport.h"
#include "core/db/ArticlePart.h"
#include "core/page/ArticlePage.h"

QD_FUZZ_TARGET("article")
{
    using namespace qdfuzz;
    static const std::string file = Workspace::get().databaseFile("Demo", "Articles.db");
    writeFile(file, {reinterpret_cast<const char*>(data), size});

    static const qd::LocaleFormats formats;
    qd::TSearchOptions options;
    options.Range = {qd::srCaption, qd::srDescription, qd::srArticle};
    options.IgnoreCase = true;
    options.SearchText = "ein < a";
    const qd::TPageHighlight highlight{&options, true};
    qd::TPageSettings settings;
    settings.UseCSS = true;
    settings.CSSFilename = "Style.css";

    guarded([&] {
        qd::TQDArticlePart reader("Demo", file);
        const std::vector<qd::TIndexListEntry> entries = reader.Container().IndexList->entries();
        for (size_t i = 0; i < entries.size() && i < 32; ++i) {
            guarded([&] {
                reader.Load(entries[i].ID);
                size_t listed = 0;
                for (const qd::TVerweisEntry& reference : reader.Verweise) listed += reference.Title.size() > 0;
                (void)listed;
                const std::string plain = qd::ArticlePage(reader, settings, formats);
                const std::string marked = qd::ArticlePage(reader, settings, formats, highlight);
                // Marking adds spans around parts of the page, nothing else.
                check(marked.size() <= 64 * plain.size() + 4096, "highlighting out of proportion to the page");
            });
        }
    });
}
