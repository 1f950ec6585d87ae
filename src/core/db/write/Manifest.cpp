// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the publisher's JSON manifest into a DatabaseSource. Besides the
// content, a manifest may override what the writer lays out, for tests of
// damaged or unusual files: "raw_tag" (a bare item tag), a category's
// "articles_count" and "subcategories_count", the top level's
// "kategorie_count" (stored counts), an article's "body_length" (without
// data) and "data_offset" (where its block lies in the data region).
#include <nlohmann/json.hpp>

#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/db/format/FileOps.h"
#include "core/db/write/DatabaseSource.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

using nlohmann::json;

// Walks the parsed JSON and checks each value as it is taken over. The getters receive the full
// path of their field besides the key, so that a message can name the exact place. asInteger,
// asText and asDate check a value that is present; integer, text and date add the default for a
// missing key. item() and category() call each other to descend the tree, and depth_ is the only
// state they share.
class ManifestReader {
public:
    DatabaseSource read(const json& root)
    {
        requireObject(root, "manifest");
        DatabaseSource s;
        s.FormatVersion = integer(root, "format_version", DatabaseFormatVersion, "format_version");
        s.Reserved = integer(root, "reserved", 0, "reserved");
        s.Digest = text(root, "digest", "digest");
        const json* info = member(root, "info");
        if (!info || !info->is_object()) fail("info", "fehlt oder ist kein Objekt");
        s.Info.DBName = text(*info, "DBName", "info.DBName");
        // DBName is the one entry of info that must be present, though it may be an empty text.
        // The others become empty when missing.
        if (!info->contains("DBName")) fail("info.DBName", "fehlt");
        s.Info.Beschreibung = text(*info, "Beschreibung", "info.Beschreibung");
        s.Info.Herausgeber = text(*info, "Herausgeber", "info.Herausgeber");
        s.Info.Mail = text(*info, "Mail", "info.Mail");
        s.Info.Homepage = text(*info, "Homepage", "info.Homepage");
        s.Info.UpdateURL = text(*info, "UpdateURL", "info.UpdateURL");
        s.Info.OnlineURL = text(*info, "OnlineURL", "info.OnlineURL");
        s.Stand = date(root, "stand", "stand");
        s.Editorial = text(root, "editorial", "editorial");
        // The override is set whenever the key is present, so a stored count of 0 can be asked for
        // and differs from leaving the key out.
        if (const json* count = member(root, "kategorie_count"))
            s.KategorieCount = asInteger(*count, "kategorie_count");
        const json* categories = member(root, "categories");
        if (!categories || !categories->is_array()) fail("categories", "fehlt oder ist keine Liste");
        for (size_t i = 0; i < categories->size(); ++i)
            s.Categories.push_back(item((*categories)[i], "categories[" + std::to_string(i) + "]", true));
        return s;
    }

private:
    // Since this never returns, functions such as asDate() and item() may end in a call to it
    // without a return value.
    [[noreturn]] static void fail(const std::string& field, const std::string& what)
    {
        throw Exception(ansi("Manifest: Feld '") + field + "' " + ansi(what));
    }

    static void requireObject(const json& j, const std::string& field)
    {
        if (!j.is_object()) fail(field, "ist kein Objekt");
    }

    // Returns a pointer into j, valid as long as the parsed document lives, or null when the key
    // is missing. A key with the JSON value null is present: it yields a pointer, and the type
    // checks of the callers then reject it.
    static const json* member(const json& j, const char* key)
    {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }

    static int32_t asInteger(const json& j, const std::string& field)
    {
        // A number written as 3.0 is a floating-point value to the JSON library and is refused
        // here. The value is fetched with 64 bits so that 2147483648 is reported as out of range
        // instead of being cut to 32 bits.
        if (!j.is_number_integer()) fail(field, "ist keine ganze Zahl");
        const auto v = j.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) fail(field, "liegt außerhalb von 32 Bit");
        return static_cast<int32_t>(v);
    }

    static int32_t integer(const json& j, const char* key, int32_t fallback, const std::string& field)
    {
        const json* v = member(j, key);
        return v ? asInteger(*v, field) : fallback;
    }

    static std::string asText(const json& j, const std::string& field)
    {
        if (!j.is_string()) fail(field, "ist kein Text");
        // Texts are converted here once, so the lengths the writer later takes with size() count
        // Windows-1252 bytes: an "é", two bytes in UTF-8, counts as one.
        auto converted = utf8ToCp1252(j.get<std::string>());
        if (!converted) fail(field, "enthält Zeichen, die Windows-1252 nicht darstellen kann");
        return *converted;
    }

    static std::string text(const json& j, const char* key, const std::string& field)
    {
        const json* v = member(j, key);
        return v ? asText(*v, field) : std::string();
    }

    static TDateTime asDate(const json& j, const std::string& field)
    {
        // A number is taken as days since 30.12.1899, with the time of day as the fraction: 1.5 is
        // noon on 31.12.1899. A string that does not parse falls through to the error below.
        if (j.is_number()) return j.get<double>();
        if (j.is_string()) {
            if (auto d = parseIsoDateTime(j.get<std::string>())) return *d;
        }
        fail(field, "ist kein Datum (YYYY-MM-DDTHH:MM:SS oder Tage seit 30.12.1899)");
    }

    static TDateTime date(const json& j, const char* key, const std::string& field)
    {
        const json* v = member(j, key);
        return v ? asDate(*v, field) : 0.0;
    }

    static bool boolean(const json& j, const char* key, const std::string& field)
    {
        const json* v = member(j, key);
        if (!v) return false;
        if (!v->is_boolean()) fail(field, "ist kein Wahrheitswert");
        return v->get<bool>();
    }

    SourceItem item(const json& j, const std::string& field, bool topLevel)
    {
        requireObject(j, field);
        // The first key found decides: raw_tag wins over category, and category over article.
        // Further keys beside it are ignored.
        if (const json* raw = member(j, "raw_tag")) return SourceRawTag{asInteger(*raw, field + ".raw_tag")};
        if (const json* cat = member(j, "category")) return category(*cat, field + ".category");
        if (const json* art = member(j, "article")) {
            // Caught here so that the message carries the path of the entry; the writer also
            // refuses such an article, but can no longer say where it stood.
            if (topLevel) fail(field, "darf auf oberster Ebene kein Artikel sein");
            return article(*art, field + ".article");
        }
        // At the top level only categories may stand, so one may be written
        // without its wrapper.
        if (topLevel && isBareCategory(j)) return category(j, field);
        fail(field, "ist weder article noch category noch raw_tag");
    }

    static bool isBareCategory(const json& j)
    {
        // One known key is enough, so {"name": "A"} is a category with defaults for the rest,
        // while an empty object is rejected by item().
        for (const char* key : {"name", "number", "description", "items", "articles_count", "subcategories_count"})
            if (j.contains(key)) return true;
        return false;
    }

    // Hands each element of the optional list j[key] to each, with its path
    // for messages ("field.key[i]").
    template <class Each>
    static void eachElement(const json& j, const char* key, const std::string& field, Each each)
    {
        // A missing list counts as an empty one. The elements are handed over in list order, which
        // is the order the writer stores them in.
        const json* list = member(j, key);
        if (!list) return;
        const std::string path = field + "." + key;
        if (!list->is_array()) fail(path, "ist keine Liste");
        for (size_t i = 0; i < list->size(); ++i) each((*list)[i], path + "[" + std::to_string(i) + "]");
    }

    std::unique_ptr<SourceCategory> category(const json& j, const std::string& field)
    {
        requireObject(j, field);
        // depth_ is the number of categories already open around this one. Checking before the
        // increment allows exactly kMaxManifestDepth nested levels and bounds the recursion
        // through item().
        if (depth_ == kMaxManifestDepth)
            fail(field, "liegt tiefer als " + std::to_string(kMaxManifestDepth) + " Kategorie-Ebenen");
        ++depth_;
        // Steps back on every way out. Without it siblings would add up as if nested: two
        // subcategories of one top-level category both have to start at depth 1.
        const ScopeExit up([this] { --depth_; });
        auto c = std::make_unique<SourceCategory>();
        c->Number = integer(j, "number", 0, field + ".number");
        c->Name = text(j, "name", field + ".name");
        c->Description = text(j, "description", field + ".description");
        if (const json* n = member(j, "articles_count")) c->ArticlesCount = asInteger(*n, field + ".articles_count");
        if (const json* n = member(j, "subcategories_count"))
            c->SubCategoriesCount = asInteger(*n, field + ".subcategories_count");
        eachElement(j, "items", field,
                    [&](const json& e, const std::string& f) { c->Items.push_back(item(e, f, false)); });
        return c;
    }

    SourceArticle article(const json& j, const std::string& field)
    {
        requireObject(j, field);
        SourceArticle a;
        // Checked separately because integer() would turn a missing id into 0. An id of 0 that is
        // written out is accepted; duplicates are found only by the writer.
        if (!member(j, "id")) fail(field + ".id", "fehlt");
        a.ID = integer(j, "id", 0, field + ".id");
        a.Title = text(j, "title", field + ".title");
        a.Description = text(j, "description", field + ".description");
        a.Date = date(j, "date", field + ".date");
        a.Loaded = boolean(j, "loaded", field + ".loaded");
        if (const json* n = member(j, "body_length")) a.BodyLength = asInteger(*n, field + ".body_length");
        if (const json* n = member(j, "data_offset")) a.DataOffset = asInteger(*n, field + ".data_offset");
        // Body, lists and body_length are read whatever "loaded" says. The writer then stores the
        // block only for loaded articles, and the given length only for the others.
        a.Body = text(j, "body", field + ".body");
        eachElement(j, "keywords", field,
                    [&](const json& e, const std::string& f) { a.KeyWords.push_back(asText(e, f)); });
        eachElement(j, "refs", field, [&](const json& e, const std::string& f) { a.Refs.push_back(asInteger(e, f)); });
        eachElement(j, "authors", field, [&](const json& e, const std::string& f) {
            requireObject(e, f);
            a.Authors.push_back(TAutorInfo{text(e, "name", f + ".name"), text(e, "mail", f + ".mail"),
                                           text(e, "homepage", f + ".homepage")});
        });
        eachElement(j, "history", field, [&](const json& e, const std::string& f) {
            requireObject(e, f);
            a.History.push_back(TVerlaufInfo{date(e, "date", f + ".date"), text(e, "comment", f + ".comment")});
        });
        return a;
    }

    int depth_ = 0;
};

} // namespace

// Takes the tree apart with a list instead of recursion, so that deep nesting cannot exhaust the
// stack. For A containing B containing C, B moves to pending, then C is moved out of B before B
// dies, and C goes last. Each nested destructor thus finds only emptied pointers, which
// takeSubCategories skips.
SourceCategory::~SourceCategory()
{
    std::vector<std::unique_ptr<SourceCategory>> pending;
    const auto takeSubCategories = [&pending](SourceCategory& c) {
        for (SourceItem& item : c.Items)
            if (auto* sub = std::get_if<std::unique_ptr<SourceCategory>>(&item); sub && *sub)
                pending.push_back(std::move(*sub));
    };
    takeSubCategories(*this);
    while (!pending.empty()) {
        // Held in a local because takeSubCategories appends to pending while reading from this
        // category. It is destroyed at the end of the round, once its children have been moved
        // out.
        const std::unique_ptr<SourceCategory> c = std::move(pending.back());
        pending.pop_back();
        takeSubCategories(*c);
    }
}

DatabaseSource parseManifest(const std::string& text)
{
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        // The library's own text is English: the position says where.
        throw Exception(ansi("Manifest ist kein gültiges JSON (Fehler bei Byte ") + std::to_string(e.byte) + ")");
    } catch (const json::exception&) {
        // Reached by library errors other than syntax errors, for example a number too large for a
        // double, which come without a byte position.
        throw Exception(ansi("Manifest ist kein gültiges JSON"));
    }
    // Stands outside the try block, so the reader's own messages with their field names pass
    // through unchanged.
    return ManifestReader().read(root);
}

DatabaseSource loadManifestFile(const std::string& fileName)
{
    auto content = readWholeFile(fileName);
    if (!content) throw Exception(ansi("Manifest '") + fileName + ansi("' kann nicht gelesen werden"));
    return parseManifest(*content);
}

} // namespace qd
