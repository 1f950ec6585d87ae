// Loading articles and composing their pages: the article reader over a
// database file, each indexed article loaded with its references, authors,
// history and body, and its page built plain and with highlighting. The
// search's body reader, over a prepared run of the same articles, must give
// each the same body or the same exception as the article reader.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "core/db/read/ArticleBodies.h"
#include "core/db/read/ArticlePart.h"
#include "core/page/ArticlePage.h"

namespace {

// "body:<bytes>" or "<exception class>:<message>".
template <class Load>
std::string outcomeOf(Load load)
{
    try {
        return "body:" + load();
    } catch (const qd::EAssertionFailed& e) {
        qdfuzz::check(false, e.what());
    } catch (const qd::EQDArticleException& e) {
        return std::string("EQDArticleException:") + e.what();
    } catch (const qd::EReadError& e) {
        return std::string("EReadError:") + e.what();
    } catch (const qd::Exception& e) {
        return std::string("Exception:") + e.what();
    }
    return {};
}

} // namespace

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
        const size_t count = std::min<size_t>(entries.size(), 32);

        std::unique_ptr<qd::TArticleBodies> bodies;
        guarded([&] { bodies = std::make_unique<qd::TArticleBodies>("Demo", file); });
        qd::TBodyBuffer buffer;
        if (bodies) {
            std::vector<qd::TNodeObj> nodes;
            std::vector<const qd::TNodeObj*> run;
            nodes.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                nodes.emplace_back(entries[i].ID, "", "", 0);
                nodes.back().SetLoaded(true);
                run.push_back(&nodes.back());
            }
            bodies->Prepare(run.data(), run.size(), buffer);
        }

        for (size_t i = 0; i < count; ++i) {
            const int32_t id = entries[i].ID;
            const std::string loaded = outcomeOf([&] {
                reader.Load(id);
                return reader.Body;
            });
            if (bodies) {
                const std::string fast = outcomeOf([&] { return std::string(bodies->Body(id, buffer)); });
                if (loaded != fast)
                    std::fprintf(stderr, "article %d: reader %.200s\nbody reader %.200s\n", id, loaded.c_str(), fast.c_str());
                check(loaded == fast, "the search's body reader and the article reader disagree");
            }
            if (loaded.rfind("body:", 0) != 0) continue;
            guarded([&] {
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
