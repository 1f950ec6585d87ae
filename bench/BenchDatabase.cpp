/*
 * Generates a repeatable synthetic database in memory and writes it to disk once. A single
 * generator seeded from the shape supplies the titles, descriptions, keywords and bodies in a
 * fixed order, so adding or moving one draw changes all the text after it. The article loop fills
 * one category at a time and hands it to the source when it is full. The file's name is built from
 * values of the shape, and an existing file of that name is taken as the finished result.
 */
#include "BenchDatabase.h"

#include <filesystem>
#include <random>
#include <vector>

#include "core/db/write/DatabaseWriter.h"
#include "core/text/Cp1252.h"

namespace qdbench {
namespace {

const char* const kWords[] = {
    "Netz", "Router", "Daten", "Speicher", "Prozessor", "Leitung", "Adresse", "Paket", "Schicht", "Protokoll",
    "Rechner", "Programm", "Datei", "Ordner", "Schnittstelle", "Kabel", "Funk", "Signal", "Frequenz", "Antenne",
    "Server", "Dienst", "Anfrage", "Antwort", "Sicherheit", "Schlüssel", "Zertifikat", "Verbindung", "Bandbreite",
    "Verzögerung", "Übertragung", "Größe", "Wörterbuch", "Straße", "Brücke", "Tabelle", "Zeile", "Spalte", "Suche",
    "Treffer"};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// The words as the database stores them: Windows-1252.
const std::vector<std::string>& storedWords()
{
    // Converted on the first call and then kept, so drawing a word costs no further conversion.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> converted;
        for (const char* w : kWords) converted.push_back(qd::ansi(w));
        return converted;
    }();
    return words;
}

std::string sentence(std::mt19937& rng, int words)
{
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i) s += ' ';
        s += storedWords()[rng() % kWordCount];
    }
    return s;
}

// Appends whole paragraphs until the text has at least the requested size, so it overshoots by up
// to one paragraph.
std::string body(std::mt19937& rng, size_t bytes)
{
    std::string html;
    html.reserve(bytes + 200);
    while (html.size() < bytes) {
        html += "<p class=\"absatz\">";
        html += sentence(rng, 12);
        html += " &amp; <b>";
        html += sentence(rng, 2);
        html += "</b> ";
        html += sentence(rng, 10);
        html += ".</p>\r\n";
    }
    return html;
}

} // namespace

qd::DatabaseSource makeBenchSource(const BenchDatabaseShape& shape)
{
    std::mt19937 rng(shape.seed);
    qd::DatabaseSource source;
    source.Info.DBName = "Bench";
    source.Info.Beschreibung = "Benchmark";
    source.Stand = 38000;
    auto category = std::make_unique<qd::SourceCategory>();
    for (int id = 1; id <= shape.articles; ++id) {
        // With 2500 articles and 1000 per category this yields categories of 1000, 1000 and 500.
        if (static_cast<int>(category->Items.size()) == shape.articlesPerCategory) {
            source.Categories.push_back(std::move(category));
            category = std::make_unique<qd::SourceCategory>();
        }
        if (category->Name.empty()) category->Name = "Kategorie " + std::to_string(source.Categories.size() + 1);
        qd::SourceArticle a;
        a.ID = id;
        a.Title = sentence(rng, 3);
        a.Description = sentence(rng, 8);
        // The dates cycle with the id: 999 gives 38999, 1000 starts again at 38000.
        a.Date = 38000 + id % 1000;
        a.Loaded = true;
        // The draws are independent, so an article can get the same word twice. distinctKeyWords
        // is a divisor here and must not be 0.
        for (int k = 0; k < shape.keyWordsPerArticle; ++k)
            a.KeyWords.push_back("Schlagwort " + std::to_string(rng() % shape.distinctKeyWords));
        if (shape.bodyBytes) a.Body = body(rng, shape.bodyBytes);
        category->Items.emplace_back(std::move(a));
    }
    // Adds the last, partly filled category; with no articles at all the source gets none.
    if (!category->Items.empty()) source.Categories.push_back(std::move(category));
    return source;
}

std::string benchDatabaseFile(const BenchDatabaseShape& shape)
{
    const auto file = std::filesystem::temp_directory_path() /
                      ("quilldex-bench-v2-" + std::to_string(shape.articles) + "-" +
                       std::to_string(shape.distinctKeyWords) + "-" + std::to_string(shape.keyWordsPerArticle) + "-" +
                       std::to_string(shape.bodyBytes) + "-" + std::to_string(shape.seed) + ".db");
    if (!std::filesystem::exists(file)) qd::writeDatabaseFile(makeBenchSource(shape), file.string());
    return file.string();
}

} // namespace qdbench
