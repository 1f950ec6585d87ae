#pragma once
// A database made to catch a search or an installation that changed what it
// finds or writes: a few hundred articles assembled from the awkward pieces
// of real bodies (entities, tags splitting words, umlauts, unclosed tags, a
// NUL, very long bodies, articles without data) in nested categories, the
// same for every run (fixed seed, no library distribution).
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/db/write/DatabaseSource.h"
#include "core/text/Cp1252.h"

namespace qdtest {

namespace guard_detail {

inline const std::vector<std::string>& words()
{
    static const std::vector<std::string> w = [] {
        std::vector<std::string> converted;
        for (const char* s : {"Hamburg", "hamburg", "HAMBURG", "Hamburger", "Hafen", "hafen", "Elbe", "Ärger", "ärger",
                              "Straße", "STRASSE", "strasse", "Café", "cafe", "aaaa", "aaa", "Netz", "netz", "Router",
                              "x", "X", "Hamburg-Altona", "(Hamburg)", "Hamburg.", "@home", "a_b", "`tick", "´akut",
                              "Übel", "öl", "Öl", "ÿ", "Ÿ", "šich", "Šich", "µs", "Speicher", "Daten", "daten",
                              "Suche", "Treffer", "Brücke", "BRÜCKE", "élan", "Élan"})
            converted.push_back(qd::ansi(s));
        return converted;
    }();
    return w;
}

inline const std::vector<std::string>& markup()
{
    static const std::vector<std::string> m = {
        "<p>", "</p>", "<b>", "</b>", "<a href=\"hamburg.html\">", "</a>", "&lt;", "&gt;", "&amp;", "&amp;amp;",
        "&nbsp;", "&#160;", "&LT;", "&lt", "&lt ", "< ", "a <b", "Ham<b>burg</b>", "Ha<i>fen</i>",
        "<!-- Hamburg Hafen -->", "<img alt=\"Hafen\" src=\"elbe.png\">", "\r\n", "  ", "&", "&amp&gt;",
        "<span class=\"highlight\">", "</span>", ">", "Hamburg&lt;Hafen", "&lt;b&gt;Hamburg&lt;/b&gt;"};
    return m;
}

inline std::string pick(std::mt19937& rng, const std::vector<std::string>& from)
{
    return from[rng() % from.size()];
}

inline std::string phrase(std::mt19937& rng, unsigned maxWords)
{
    std::string text;
    const unsigned n = rng() % (maxWords + 1);
    for (unsigned i = 0; i < n; ++i) {
        if (i) text += ' ';
        text += pick(rng, words());
    }
    return text;
}

inline std::string body(std::mt19937& rng, int id)
{
    std::string html;
    const unsigned kind = rng() % 20;
    const size_t tokens = kind == 0 ? 12000 : kind < 3 ? 0 : 5 + rng() % 200; // a few very long, a few empty
    for (size_t i = 0; i < tokens; ++i) {
        if (rng() % 3 == 0) html += pick(rng, markup());
        else html += pick(rng, words()) + (rng() % 4 ? " " : "");
    }
    if (kind == 3) html += "<div class=\"Hamburg"; // a tag that never closes
    if (kind == 4) html += std::string(1, '\0') + "Hamburg Hafen nach dem NUL";
    if (kind == 5) html += "&lt";
    if (kind == 6) html = "Hamburg " + html + " Hamburg";
    return html + "<!-- " + std::to_string(id) + " -->";
}

} // namespace guard_detail

inline qd::DatabaseSource guardCorpus(int articles = 420, unsigned seed = 1509)
{
    using namespace guard_detail;
    std::mt19937 rng(seed);
    qd::DatabaseSource source;
    source.Info.DBName = "Waechter";
    source.Info.UpdateURL = "http://127.0.0.1:1/update.php";
    source.Stand = 40000;
    source.Editorial = "<p>Hamburg</p>";

    // Ids: unique, not in tree order.
    std::vector<int32_t> ids;
    for (int i = 0; i < articles; ++i) ids.push_back(3 * i + 1 + static_cast<int32_t>(rng() % 3));
    for (size_t i = ids.size(); i > 1; --i) std::swap(ids[i - 1], ids[rng() % i]);

    auto makeArticle = [&](int32_t id) {
        qd::SourceArticle a;
        a.ID = id;
        a.Title = phrase(rng, 3);
        a.Description = phrase(rng, 6);
        a.Date = 38000 + static_cast<double>(rng() % 2000) + static_cast<double>(rng() % 24) / 24.0;
        a.Loaded = rng() % 10 != 0;
        const std::string html = body(rng, id);
        if (a.Loaded) a.Body = html;
        else a.BodyLength = static_cast<int32_t>(html.size());
        for (unsigned k = rng() % 4; k > 0; --k) a.KeyWords.push_back(pick(rng, words()));
        for (unsigned k = rng() % 3; k > 0; --k) a.Refs.push_back(ids[rng() % ids.size()] + (rng() % 5 == 0 ? 1 : 0));
        if (rng() % 4 == 0) a.Authors.push_back({"Anna", "anna@example.org", "http://example.org/"});
        if (rng() % 4 == 0) a.History.push_back({38000.5, "Erstfassung"});
        return a;
    };

    // Categories nested up to four levels, some empty, a raw tag between them.
    size_t next = 0;
    std::function<std::unique_ptr<qd::SourceCategory>(int)> category = [&](int depth) {
        auto c = std::make_unique<qd::SourceCategory>();
        c->Number = static_cast<int32_t>(rng() % 1000);
        c->Name = phrase(rng, 2);
        c->Description = phrase(rng, 4);
        const unsigned items = 1 + rng() % 30;
        for (unsigned i = 0; i < items && next < ids.size(); ++i) {
            if (depth < 4 && rng() % 6 == 0) c->Items.emplace_back(category(depth + 1));
            else c->Items.emplace_back(makeArticle(ids[next++]));
        }
        return c;
    };
    while (next < ids.size()) {
        source.Categories.emplace_back(category(1));
        if (rng() % 5 == 0) source.Categories.emplace_back(qd::SourceRawTag{5});
        if (rng() % 7 == 0) { // an empty category: it consumes the one tag after it
            auto empty = std::make_unique<qd::SourceCategory>();
            empty->Items.emplace_back(qd::SourceRawTag{7});
            source.Categories.emplace_back(std::move(empty));
        }
    }
    return source;
}

} // namespace qdtest
