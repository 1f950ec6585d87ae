/*
 * Turns the manual pages installed on this machine into Windows-1252 HTML articles and builds
 * benchmark databases from them. Pages come from a cache in the temp directory or, failing that,
 * from mandoc, which is run over each section directory in batches and whose joined output is cut
 * apart and parsed. The source builder repeats the pages up to the wanted article count, groups
 * them by language, section and first letter, and adds drawn keywords and resolved cross
 * references. Finished databases can be read back into a plain text file. Results on disk are
 * reused by name alone.
 */
#include "ManPageCorpus.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <unordered_map>

#include "core/db/read/ArticlePart.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/read/HeaderPart.h"
#include "core/search/StripHTMLTags.h"
#include "core/text/Cp1252.h"

namespace qdbench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kManDir = "/usr/share/man";
// The cache holds no version of its own, so a change to the record layout or to the page parsing
// needs a new name here; otherwise old records are read.
constexpr const char* kCacheName = "quilldex-bench-manpages-v2.cache";
constexpr size_t kBatch = 200; // pages per mandoc run
// Largest number of articles in one letter category; makeManPageSource splits bigger groups into
// several.
constexpr int kMaxPerCategory = 1900;

// ---- running mandoc ----------------------------------------------------------

// Everything mandoc writes to standard output for these files (errors and
// warnings go nowhere; a page it cannot read simply does not appear).
std::string runMandoc(const std::vector<std::string>& files)
{
    std::vector<std::string> args{"mandoc", "-T", "html"};
    args.insert(args.end(), files.begin(), files.end());
    // The pointers are taken only once args is complete, because a growing vector would move its
    // strings.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(out[1], 1);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 2);
        ::close(out[0]);
        ::execvp("mandoc", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string html;
    char buffer[1 << 16];
    // Reads to the end before waiting, since the output of a batch can be far larger than a pipe
    // holds and mandoc would block on it.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        html.append(buffer, static_cast<size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only 127, the child's own code for a failed exec, is fatal. Other codes pass, so one bad
    // page does not cost the whole batch.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        throw std::runtime_error("mandoc fehlt (Debian-Paket mandoc, siehe scripts/setup)");
    return html;
}

// ---- reading mandoc's HTML -----------------------------------------------------

std::string between(std::string_view text, std::string_view open, std::string_view close, size_t from = 0)
{
    // Returns the text between the first open mark at or after from and the next close mark. An
    // empty result means that a mark is missing or that nothing stands between them.
    const size_t start = text.find(open, from);
    if (start == std::string_view::npos) return {};
    const size_t end = text.find(close, start + open.size());
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(start + open.size(), end - start - open.size()));
}

// mandoc writes every character outside ASCII as &#xHHHH;. A publisher
// writing in Windows-1252 stores the byte instead where the code page has
// one; the rest stays a character reference.
std::string numericReferencesToCp1252(std::string_view html)
{
    // For example, &#xE9; gives the code E9, the UTF-8 bytes C3 A9 and finally the single byte E9.
    // &#x3B1;, a Greek alpha, has no place in the code page and is copied unchanged.
    std::string out;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        const size_t amp = html.find("&#x", i);
        if (amp == std::string_view::npos) break;
        out.append(html, i, amp - i);
        const size_t semicolon = html.find(';', amp);
        const std::string hex(html.substr(amp + 3, semicolon == std::string_view::npos ? 0 : semicolon - amp - 3));
        unsigned long code = 0;
        bool converted = false;
        // The digit check comes first because stoul would also accept a sign or stop silently at a
        // wrong character. At most six digits keep the value far from overflow.
        if (!hex.empty() && hex.size() <= 6 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
            code = std::stoul(hex, nullptr, 16);
            // Codes below A0 stay references, so an escaped &#x3C; does not turn into a raw "<"
            // and read as a tag. Codes from 10000 up would need four UTF-8 bytes and have no place
            // in Windows-1252.
            if (code >= 0xA0 && code < 0x10000) {
                std::string utf8;
                if (code < 0x800) {
                    utf8 += static_cast<char>(0xC0 | (code >> 6));
                } else {
                    // Three-byte form: 2013, the en dash, becomes E2 80 93.
                    utf8 += static_cast<char>(0xE0 | (code >> 12));
                    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                }
                utf8 += static_cast<char>(0x80 | (code & 0x3F));
                if (const auto byte = qd::utf8ToCp1252(utf8)) {
                    out += *byte;
                    converted = true;
                }
            }
        }
        if (converted) {
            i = semicolon + 1;
        } else {
            // Copies just the ampersand and resumes behind it; the rest of the reference then
            // passes through as ordinary text, and the scan still moves forward.
            out += '&';
            i = amp + 1;
        }
    }
    out.append(html, i);
    return out;
}

// Plain text of a small HTML fragment, white space collapsed.
std::string plainText(std::string_view html)
{
    std::string text;
    bool inTag = false, blank = false;
    for (char c : html) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) {
            if (c == '\n' || c == ' ' || c == '\t') {
                // A blank is only remembered here and written before the next visible character,
                // so leading and trailing white space vanish and runs shrink to one space, even
                // across tags.
                blank = !text.empty();
                continue;
            }
            if (blank) text += ' ';
            blank = false;
            text += c;
        }
    }
    // Entities are decoded after the tags are gone, so a decoded "<" is not taken for one. &amp;
    // comes last: "&amp;lt;" must end as "&lt;", not as "<".
    for (auto [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::string(entity).size(), c);
    return text;
}

// Every "<b>name</b>(section)": how the pages cite one another.
std::vector<std::string> references(std::string_view body)
{
    std::vector<std::string> found;
    for (size_t at = body.find("</b>("); at != std::string_view::npos; at = body.find("</b>(", at + 5)) {
        const size_t open = body.rfind("<b>", at);
        const size_t close = body.find(')', at + 5);
        // The 12 counts from the "<" of "</b>(", which leaves up to 7 characters for the section.
        // Longer brackets are ordinary text after a bold word.
        if (open == std::string_view::npos || close == std::string_view::npos || close - at > 12) continue;
        const std::string_view name = body.substr(open + 3, at - open - 3);
        if (name.empty() || name.size() > 30 || name.find_first_of("<>& ") != std::string_view::npos) continue;
        // The second part starts at the opening bracket, so "<b>ls</b>(1)" gives "ls(1)", the form
        // in which makeManPageSource looks up pages.
        found.push_back(std::string(name) + std::string(body.substr(at + 4, close - at - 3)));
    }
    return found;
}

// Turns one mandoc document into a page, or into nothing when it has no body or no usable title.
// The body is converted to Windows-1252 first, and name, description and references are then taken
// from the converted text.
std::optional<ManPage> parsePage(std::string_view document, const std::string& language, const std::string& section)
{
    const size_t bodyStart = document.find("<body>");
    const size_t bodyEnd = document.rfind("</body>");
    if (bodyStart == std::string_view::npos || bodyEnd == std::string_view::npos || bodyEnd < bodyStart) return {};
    ManPage page;
    page.language = language;
    page.section = section;
    // The 7 skips "<body>" and the line break after it.
    page.body = numericReferencesToCp1252(document.substr(bodyStart + 7, bodyEnd - bodyStart - 7));
    const std::string title = plainText(numericReferencesToCp1252(between(document, "<title>", "</title>")));
    // The first paragraph of the first section: "name - what it does".
    const size_t firstSection = page.body.find("<h1 class=\"Sh\"");
    const std::string name =
        firstSection == std::string::npos ? std::string() : plainText(between(page.body, "<p class=\"Pp\">", "</p>", firstSection));
    // "chmod, fchmod - change mode" gives the title "chmod, fchmod" and the description "change
    // mode". Without a separator the document's title is used, and the whole paragraph becomes the
    // description.
    size_t dash = name.find(" - ");
    size_t dashLength = 3;
    if (dash == std::string::npos) {
        // The dash has to be searched in the stored encoding, because the body has already been
        // converted.
        dash = name.find(qd::ansi(" – "));
        dashLength = qd::ansi(" – ").size();
    }
    if (dash != std::string::npos && dash > 0) {
        page.title = name.substr(0, dash);
        page.description = name.substr(dash + dashLength);
    } else {
        page.title = title;
        page.description = name;
    }
    if (page.title.empty()) return {};
    page.references = references(page.body);
    return page;
}

// mandoc inflates a gzip file given alone but not every one of a batch, so
// the batch is inflated here into plain files first.
std::vector<std::string> inflatedCopies(const std::vector<std::string>& files, const fs::path& dir)
{
    std::vector<std::string> copies;
    // The index in the file name keeps copies apart and in input order. A file that cannot be
    // opened is left out.
    for (size_t i = 0; i < files.size(); ++i) {
        const gzFile in = gzopen(files[i].c_str(), "rb"); // plain files are read as they are
        if (!in) continue;
        const std::string copy = (dir / ("page" + std::to_string(i))).string();
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        char buffer[1 << 16];
        // Ends at the end of the file or at a read error, so a damaged file keeps what could be
        // inflated before the damage.
        for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;) out.write(buffer, got);
        gzclose(in);
        copies.push_back(copy);
    }
    return copies;
}

// Converts files of a single language and section. The output does not tell which file a document
// came from, so both values are applied to the entire batch and must hold for every file in it.
void convertBatch(const std::vector<std::string>& files, const std::string& language, const std::string& section,
                  std::vector<ManPage>& pages)
{
    // The process id in the name keeps benchmarks that run at the same time out of each other's
    // copies.
    const fs::path dir = fs::temp_directory_path() / ("quilldex-bench-mandoc-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string html = runMandoc(inflatedCopies(files, dir));
    fs::remove_all(dir);
    constexpr std::string_view kDoctype = "<!DOCTYPE html>";
    // Each document runs from its doctype to the next one or to the end of the output. The views
    // point into html, and parsePage copies what it keeps.
    size_t at = html.find(kDoctype);
    while (at != std::string::npos) {
        const size_t next = html.find(kDoctype, at + kDoctype.size());
        const std::string_view document =
            std::string_view(html).substr(at, (next == std::string::npos ? html.size() : next) - at);
        if (auto page = parsePage(document, language, section)) pages.push_back(std::move(*page));
        at = next;
    }
}

// The section directories: "man1" directly below (English) and below every
// language directory.
std::vector<std::pair<std::string, fs::path>> sectionDirectories()
{
    std::vector<std::pair<std::string, fs::path>> found;
    std::vector<fs::path> top;
    for (const auto& entry : fs::directory_iterator(kManDir))
        if (entry.is_directory()) top.push_back(entry.path());
    // Directory iteration has no defined order. Sorting here and below keeps the page order, and
    // with it the article ids, the same from run to run.
    std::sort(top.begin(), top.end());
    for (const fs::path& dir : top) {
        const std::string name = dir.filename().string();
        if (name.rfind("man", 0) == 0) {
            found.emplace_back("en", dir);
            continue;
        }
        std::vector<fs::path> sections;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_directory() && entry.path().filename().string().rfind("man", 0) == 0)
                sections.push_back(entry.path());
        std::sort(sections.begin(), sections.end());
        for (const fs::path& s : sections) found.emplace_back(name, s);
    }
    // English first, then the other languages in name order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return (a.first == "en") > (b.first == "en"); });
    return found;
}

// Converts the pages of all section directories, in the order that later decides the article ids.
std::vector<ManPage> convertAll()
{
    std::vector<ManPage> pages;
    for (const auto& [language, dir] : sectionDirectories()) {
        // Symbolic links are left out, so a page that is linked under other names is converted
        // once.
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        const std::string section = dir.filename().string();
        // 450 files make batches of 200, 200 and 50.
        for (size_t i = 0; i < files.size(); i += kBatch) {
            const std::vector<std::string> batch(files.begin() + static_cast<std::ptrdiff_t>(i),
                                                 files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), i + kBatch)));
            convertBatch(batch, language, section, pages);
        }
    }
    // An empty result is an error, so manPages never stores an empty cache.
    if (pages.empty()) throw std::runtime_error("keine Handbuchseite umgewandelt");
    return pages;
}

// ---- the cache of converted pages ------------------------------------------------

void put(std::ostream& out, const std::string& text)
{
    // A string is stored as its length in 32 bits, in the machine's own byte order, followed by
    // its bytes; text may thus contain any character, line breaks included.
    const uint32_t n = static_cast<uint32_t>(text.size());
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(text.data(), n);
}

// Counterpart of put. False means that the length or the text could not be read in full, which is
// also how loadCache notices the end of the file.
bool get(std::istream& in, std::string& text)
{
    uint32_t n = 0;
    if (!in.read(reinterpret_cast<char*>(&n), sizeof n)) return false;
    text.resize(n);
    return static_cast<bool>(in.read(text.data(), n));
}

// Writes under a temporary name and renames at the end, so an interrupted run leaves no
// half-written cache under the real name. The inner block closes the stream before the rename.
void saveCache(const fs::path& file, const std::vector<ManPage>& pages)
{
    const fs::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const ManPage& p : pages) {
            // loadCache reads the fields in exactly this order; change both together.
            for (const std::string* field : {&p.language, &p.section, &p.title, &p.description, &p.body}) put(out, *field);
            put(out, std::to_string(p.references.size()));
            for (const std::string& r : p.references) put(out, r);
        }
    }
    fs::rename(temp, file);
}

// A file that ends between two records is complete. One that ends inside a record gives an empty
// list, which manPages treats like a missing cache and converts again.
std::vector<ManPage> loadCache(const fs::path& file)
{
    std::vector<ManPage> pages;
    std::ifstream in(file, std::ios::binary);
    for (ManPage p; get(in, p.language);) {
        std::string count;
        if (!get(in, p.section) || !get(in, p.title) || !get(in, p.description) || !get(in, p.body) || !get(in, count))
            return {};
        p.references.resize(std::stoul(count));
        for (std::string& r : p.references)
            if (!get(in, r)) return {};
        pages.push_back(std::move(p));
        // The page was moved from, so the next record starts with a new one.
        p = ManPage();
    }
    return pages;
}

// ---- the database ------------------------------------------------------------------

std::string languageName(const std::string& code)
{
    static const std::map<std::string, std::string> names = {
        {"en", "Englisch"},   {"de", "Deutsch"},    {"fr", "Französisch"}, {"es", "Spanisch"},
        {"it", "Italienisch"}, {"pt", "Portugiesisch"}, {"pt_BR", "Portugiesisch (Brasilien)"},
        {"nl", "Niederländisch"}, {"pl", "Polnisch"}, {"ru", "Russisch"}, {"sv", "Schwedisch"},
        {"cs", "Tschechisch"}, {"da", "Dänisch"},   {"fi", "Finnisch"},    {"hu", "Ungarisch"},
        {"ja", "Japanisch"},   {"ko", "Koreanisch"}, {"uk", "Ukrainisch"}, {"zh_CN", "Chinesisch"}};
    const auto found = names.find(code);
    // The table is in the source file's encoding and is converted only here. A code without an
    // entry, such as "tr", becomes "Sprache tr".
    return qd::ansi(found == names.end() ? "Sprache " + code : found->second);
}

// "chmod" goes under C, "7z" under Sonstige. Only ASCII letters count, so titles that begin with
// an accented letter, a digit or a sign share that group as well.
std::string letterOf(const std::string& title)
{
    const char c = title.empty() ? ' ' : title.front();
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
    if (c >= 'A' && c <= 'Z') return std::string(1, c);
    return "Sonstige";
}

// Ranks 0..n-1 drawn with probability proportional to 1 / (rank + 1).
class Zipf {
public:
    // Stores running sums of the weights: n = 3 gives 1, 1.5 and 1.83. n must not be 0, since
    // drawing reads the last sum.
    explicit Zipf(size_t n)
    {
        double sum = 0;
        for (size_t r = 0; r < n; ++r) cumulative_.push_back(sum += 1.0 / static_cast<double>(r + 1));
    }
    size_t operator()(std::mt19937& rng) const
    {
        // The generator's 32-bit value is divided by 2^32, so u stays below the last sum and the
        // search always finds a rank. With the three sums above, u = 1.2 gives rank 1.
        const double u = static_cast<double>(rng()) / 4294967296.0 * cumulative_.back();
        return static_cast<size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), u) - cumulative_.begin());
    }

private:
    std::vector<double> cumulative_;
};

// The most cited references first.
std::vector<std::string> keyWordVocabulary(const std::vector<ManPage>& pages, size_t wanted)
{
    std::unordered_map<std::string, int> counts;
    for (const ManPage& p : pages)
        for (const std::string& r : p.references) ++counts[r];
    std::vector<std::pair<std::string, int>> ranked(counts.begin(), counts.end());
    // Equal counts are ordered by name, because the hash map's own order is not defined and would
    // make the vocabulary, and so the database, vary.
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    std::vector<std::string> words;
    for (size_t i = 0; i < ranked.size() && i < wanted; ++i) words.push_back(ranked[i].first);
    return words;
}

// Changes ASCII letters only and leaves Windows-1252 bytes alone. Page names and citations both
// pass through it, which makes their lookup ignore case.
std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

const std::vector<ManPage>& manPages()
{
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // valid. If the conversion throws, nothing is kept and the next call tries again.
    static const std::vector<ManPage> pages = [] {
        const fs::path cache = fs::temp_directory_path() / kCacheName;
        // The cache is not compared with the installed pages; pages added later appear only after
        // the file is deleted.
        if (fs::exists(cache)) {
            auto loaded = loadCache(cache);
            if (!loaded.empty()) return loaded;
        }
        auto converted = convertAll();
        saveCache(cache, converted);
        return converted;
    }();
    return pages;
}

qd::DatabaseSource makeManPageSource(const ManPageShape& shape)
{
    const std::vector<ManPage>& pages = manPages();
    // Every random choice comes from this generator, in the order in which the groups are walked
    // below. Changing the grouping or the number of draws changes all later articles.
    std::mt19937 rng(shape.seed);
    const std::vector<std::string> vocabulary = keyWordVocabulary(pages, static_cast<size_t>(shape.distinctKeyWords));
    const Zipf zipf(vocabulary.size());

    // Article ids: the pages in directory order, repeated; a page cites
    // another by "name(section)" within its language.
    std::map<std::string, int32_t> idOfPage;
    // Only the first round of pages gets entries. With 1000 pages and 2500 articles, page 0
    // becomes articles 1, 1001 and 2001, and citations of it lead to article 1.
    for (size_t i = 0; i < pages.size() && i < static_cast<size_t>(shape.articles); ++i) {
        const ManPage& p = pages[i];
        // Drops the leading "man": "man3p" becomes "3p", as citations write it.
        const std::string section = p.section.substr(3);
        size_t start = 0;
        // "chmod, fchmod, fchmodat": every name of the page
        while (start < p.title.size()) {
            size_t comma = p.title.find(',', start);
            if (comma == std::string::npos) comma = p.title.size();
            std::string name = p.title.substr(start, comma - start);
            name.erase(0, name.find_first_not_of(' '));
            // An English page "chmod, fchmod" in section 2 is entered as "en|chmod(2)" and
            // "en|fchmod(2)" with the same id. emplace keeps an existing entry, so the earlier
            // page wins when a name occurs twice.
            idOfPage.emplace(p.language + "|" + lowerAscii(name) + "(" + section + ")", static_cast<int32_t>(i + 1));
            start = comma + 1;
        }
    }

    // language > section > letter, in order of first appearance
    using Group = std::vector<int>; // article numbers
    // The vectors remember the order of first appearance, which the maps beside them lose by
    // sorting. Letters have no such vector and come out in sorted order.
    std::vector<std::string> languages;
    std::map<std::string, std::vector<std::string>> sections;
    std::map<std::string, std::map<std::string, Group>> groups; // language|section -> letter -> articles
    for (int k = 0; k < shape.articles; ++k) {
        const ManPage& p = pages[static_cast<size_t>(k) % pages.size()];
        if (std::find(languages.begin(), languages.end(), p.language) == languages.end())
            languages.push_back(p.language);
        auto& secs = sections[p.language];
        if (std::find(secs.begin(), secs.end(), p.section) == secs.end()) secs.push_back(p.section);
        groups[p.language + "|" + p.section][letterOf(p.title)].push_back(k);
    }

    qd::DatabaseSource source;
    source.Info.DBName = "Handbuch";
    source.Info.Beschreibung = qd::ansi("Die Handbuchseiten dieses Rechners");
    source.Info.Herausgeber = "Quilldex";
    source.Stand = 45000;
    source.Editorial = "<h1>Handbuch</h1><p>Alle installierten Handbuchseiten.</p>";
    // Numbers run from 1 through the whole tree, each parent before its children.
    int32_t categoryNumber = 0;
    for (const std::string& language : languages) {
        auto top = std::make_unique<qd::SourceCategory>();
        top->Number = ++categoryNumber;
        top->Name = languageName(language);
        top->Description = "Handbuchseiten: " + top->Name;
        for (const std::string& section : sections[language]) {
            auto sub = std::make_unique<qd::SourceCategory>();
            sub->Number = ++categoryNumber;
            sub->Name = "Abschnitt " + section.substr(3);
            for (const auto& [letter, articles] : groups[language + "|" + section]) {
                // 4000 articles under C become "C" and "C (2)" with 1900 each and "C (3)" with
                // 200.
                for (size_t part = 0; part * kMaxPerCategory < articles.size(); ++part) {
                    auto leaf = std::make_unique<qd::SourceCategory>();
                    leaf->Number = ++categoryNumber;
                    leaf->Name = part == 0 ? letter : letter + " (" + std::to_string(part + 1) + ")";
                    const size_t end = std::min(articles.size(), (part + 1) * kMaxPerCategory);
                    for (size_t i = part * kMaxPerCategory; i < end; ++i) {
                        const int k = articles[i];
                        const ManPage& p = pages[static_cast<size_t>(k) % pages.size()];
                        qd::SourceArticle a;
                        // Must stay k + 1, because idOfPage hands out ids by the same rule.
                        a.ID = k + 1;
                        a.Title = p.title;
                        a.Description = p.description;
                        // A day from 40000 to 44999 plus a time of day as a fraction, in whole
                        // seconds.
                        a.Date = 40000 + static_cast<double>(rng() % 5000) + static_cast<double>(rng() % 86400) / 86400.0;
                        a.Loaded = true;
                        const size_t keyWords = 1 + rng() % 8;
                        // Repeated words are drawn again, but the attempts are limited: with a
                        // vocabulary of 3 words and 8 wanted, the loop stops after 32 draws
                        // instead of running forever.
                        for (size_t attempt = 0; a.KeyWords.size() < keyWords && attempt < 4 * keyWords; ++attempt) {
                            const std::string& word = vocabulary[zipf(rng)];
                            if (std::find(a.KeyWords.begin(), a.KeyWords.end(), word) == a.KeyWords.end())
                                a.KeyWords.push_back(word);
                        }
                        // Citations of pages that have no article are dropped, and an article
                        // takes at most 32 references.
                        for (const std::string& r : p.references) {
                            const auto target = idOfPage.find(p.language + "|" + lowerAscii(r));
                            if (target != idOfPage.end() && a.Refs.size() < 32) a.Refs.push_back(target->second);
                        }
                        // Copied, not moved, since the same page serves again for later articles.
                        a.Body = p.body;
                        leaf->Items.emplace_back(std::move(a));
                    }
                    sub->Items.emplace_back(std::move(leaf));
                }
            }
            top->Items.emplace_back(std::move(sub));
        }
        source.Categories.emplace_back(std::move(top));
    }
    return source;
}

std::string manPageDatabaseFile(const ManPageShape& shape)
{
    // The name carries the shape's values, so each variant, header-only included, has its own
    // file. An existing one is returned without building the source.
    const fs::path file = fs::temp_directory_path() /
                          ("quilldex-bench-manpages-v2-" + std::to_string(shape.articles) + "-" +
                           std::to_string(shape.distinctKeyWords) + "-" + std::to_string(shape.seed) +
                           (shape.headerOnly ? "-header" : "") + ".db");
    if (!fs::exists(file)) {
        qd::WriteOptions options;
        options.HeaderOnly = shape.headerOnly;
        qd::writeDatabaseFile(makeManPageSource(shape), file.string(), options);
    }
    return file.string();
}

// Writes caption, description and tag-free body of every article, in tree order, to a text file
// beside the database and returns its path. An existing text file is reused as it is.
std::string strippedTextFile(const std::string& databaseFile)
{
    const std::string textFile = databaseFile + ".txt";
    if (fs::exists(textFile)) return textFile;
    // Declared before the header part, which is given their addresses, so that they are destroyed
    // after it.
    qd::TVirtualTree articles, keyWords;
    qd::TQDHeaderPart header(databaseFile, true);
    header.SetArticleTree(&articles);
    header.SetKeyWordTree(&keyWords);
    header.FillTrees();
    qd::TQDArticlePart reader(header.Info.DBName, databaseFile);
    const std::string temp = textFile + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        std::string text;
        for (qd::TVirtualNode* n = articles.GetFirst(); n; n = articles.GetNext(n)) {
            const qd::TNodeObj& a = *n->Data();
            if (a.Kind != qd::nkArticle) continue;
            // Without this an article whose body is not loaded would repeat the previous article's
            // text; so it gets an empty line.
            text.clear();
            if (a.Loaded) {
                reader.Load(a.ID);
                qd::TStripHTMLTags::StripInto(reader.Body, text);
            }
            out << a.Caption << '\n' << a.Description << '\n' << text << '\n';
        }
    }
    // The stream is closed by the end of the block above, so only a finished file gets the final
    // name.
    fs::rename(temp, textFile);
    return textFile;
}

} // namespace qdbench
