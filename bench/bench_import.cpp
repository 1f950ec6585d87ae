// SPDX-License-Identifier: GPL-3.0-or-later
// quilldex-tool import on a documentation site of 10,000 pages, generated
// once into the system's temporary directory: pages in the shape a
// documentation generator writes (navigation bars and a sidebar of links,
// sections with headings, paragraphs with inline markup and cross links with
// fragments, highlighted code, tables, a logo), 20 folders of 10 sub-folders
// of 50 pages, each folder with an index page.
//
// BM_Import        the import, one process on one core (this program and its
//                  children keep to one core meanwhile), against a loop in this
//                  process that reads every page and parses it with the same
//                  streaming parser (libxml2's HTML parser, events counted and
//                  nothing else: ratio_to_parse). gumbo_mb_per_s is the rate of
//                  the same loop building gumbo's HTML5 tree, to compare the
//                  two parsers. mb_per_s is
//                  the import's rate over the pages' bytes. peak_mb is the
//                  import's largest resident set, base_mb that of the tool
//                  printing its help (the program and its libraries), limit_mb
//                  twice the largest page plus the file's header.
// BM_NextEdition   1% of the pages changed and 10 added, imported with
//                  --previous; an installed copy of the first edition (installed
//                  from quilldex-tool serve) is updated from the new one with
//                  quilldex-tool update. fetched must equal expected (changed
//                  plus new); broken counts the import's links into the void
//                  (the generator links only to pages that exist);
//                  unresolved counts qd:// links of the new file whose id is
//                  not in its index.
#include <benchmark/benchmark.h>

#include <gumbo.h>
#include <libxml/HTMLparser.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "ChildProcess.h"
#include "core/db/format/FileOps.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"

namespace {

namespace fs = std::filesystem;
using qdbench::runChild;

const std::string kTool = QUILLDEX_TOOL_PATH;
// The four loops over these give 20 * 10 * 50 = 10,000 pages. changeOnePercent turns a running
// number back into folder, sub-folder and page with the same constants.
constexpr int kFolders = 20, kSubfolders = 10, kPagesPerFolder = 50;

// The path is relative to the site's root and has no leading slash: (3, 7, 0) gives
// teil3/kapitel7/index.html, (3, 7, 12) gives teil3/kapitel7/seite12.html. Pages must stay exactly
// two folders deep, since relativeLink and the links to _static climb with a fixed "../../".
std::string pagePath(int folder, int sub, int page)
{
    return "teil" + std::to_string(folder) + "/kapitel" + std::to_string(sub) + "/" +
           (page == 0 ? std::string("index") : "seite" + std::to_string(page)) + ".html";
}

// A link from one page of the site to another, relative to the first.
std::string relativeLink(int folder, int sub, int page) { return "../../" + pagePath(folder, sub, page); }

// Writes the whole site from one random number stream with a fixed seed, so what a page holds
// depends on all draws made before it. One more or one fewer draw anywhere changes the pages that
// follow, and figures taken on the old site no longer compare.
class SiteGenerator {
public:
    explicit SiteGenerator(std::string root) : root_(std::move(root)) {}

    void generate()
    {
        fs::create_directories(root_ + "/_static");
        // Only the eight signature bytes are PNG; the 3000 letters after them are filler, not
        // image data.
        std::ofstream(root_ + "/_static/logo.png", std::ios::binary)
            << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(3000, 'L');
        for (int f = 0; f < kFolders; ++f)
            for (int s = 0; s < kSubfolders; ++s)
                for (int p = 0; p < kPagesPerFolder; ++p) {
                    fs::create_directories(root_ + "/" + fs::path(pagePath(f, s, p)).parent_path().string());
                    // The temporary stream closes at the end of the statement, so no more than one
                    // page is open at a time.
                    std::ofstream(root_ + "/" + pagePath(f, s, p), std::ios::binary) << page(f, s, p);
                }
    }

private:
    std::string word() { return kWords[rng_() % std::size(kWords)]; }
    // Takes a word count of at least 1; a smaller one still yields one word. The first word is
    // plain text, so the capital below lands on a letter and not on the "<" of a tag.
    std::string sentence(int words)
    {
        std::string s = word();
        // The cast keeps toupper defined for bytes above 127, such as the first UTF-8 byte of
        // "Übersetzung"; in the default C locale that byte stays as it is.
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        for (int i = 1; i < words; ++i) {
            // Of twelve equally likely kinds one becomes inline code, one emphasis and one a link;
            // the other nine stay plain words.
            const unsigned kind = rng_() % 12;
            if (kind == 0) s += " <code class=\"docutils literal\"><span class=\"pre\">" + word() + "()</span></code>";
            else if (kind == 1) s += " <em>" + word() + "</em>";
            else if (kind == 2)
                s += " <a class=\"reference internal\" href=\"" + randomLink() + "\">" + word() + "</a>";
            else s += " " + word();
        }
        return s + ".";
    }
    // Draws from the same ranges generate() loops over, so the target page exists. The fragment is
    // one of abschnitt-0 to abschnitt-4, while a page may have as few as two sections.
    std::string randomLink()
    {
        return relativeLink(static_cast<int>(rng_() % kFolders), static_cast<int>(rng_() % kSubfolders),
                            static_cast<int>(rng_() % kPagesPerFolder)) +
               "#abschnitt-" + std::to_string(rng_() % 5);
    }
    // Gives each token a span of its own, which makes these blocks dense in tags and poor in text.
    // The line breaks sit inside pre, where they are content.
    std::string code()
    {
        std::string c = "<div class=\"highlight-python notranslate\"><div class=\"highlight\"><pre><span></span>";
        for (int line = 0; line < 6; ++line)
            c += "<span class=\"k\">def</span> <span class=\"nf\">" + word() +
                 "</span><span class=\"p\">(</span>"
                 "<span class=\"n\">" +
                 word() +
                 "</span><span class=\"p\">):</span> <span class=\"k\">return</span> "
                 "<span class=\"mi\">" +
                 std::to_string(rng_() % 1000) + "</span>\n";
        return c + "</pre></div></div>\n";
    }
    // One head row and five body rows. The second column comes from sentence(), so cells can hold
    // links and inline markup too.
    std::string table()
    {
        std::string t = "<table class=\"docutils align-default\"><thead><tr class=\"row-odd\"><th class=\"head\"><p>"
                        "Name</p></th><th class=\"head\"><p>Bedeutung</p></th></tr></thead><tbody>";
        for (int r = 0; r < 5; ++r)
            t += "<tr class=\"row-even\"><td><p><code>" + word() + "</code></p></td><td><p>" + sentence(8) +
                 "</p></td></tr>";
        return t + "</tbody></table>\n";
    }
    std::string navigation(int f, int s, int p)
    {
        // The link to the next page wraps round within the sub-folder: from page 49 it leads to
        // (49 + 1) % 50 = 0, the index page, and so never to a page that was not written.
        return "<div class=\"related\" role=\"navigation\" aria-label=\"related navigation\"><h3>Navigation</h3><ul>"
               "<li class=\"right\"><a href=\"" +
               relativeLink(f, s, (p + 1) % kPagesPerFolder) +
               "\" title=\"weiter\">weiter</a> |</li><li class=\"nav-item\"><a href=\"" + relativeLink(f, s, 0) +
               "\">Kapitel</a> &#187;</li></ul></div>\n";
    }
    std::string sidebar(int f, int s)
    {
        std::string b = "<div class=\"sphinxsidebar\" role=\"navigation\" aria-label=\"main navigation\">"
                        "<div class=\"sphinxsidebarwrapper\"><h3>Inhalt</h3><ul>";
        // Lists the even pages 0 to 48, 25 links, and draws no random numbers: all pages of a
        // sub-folder carry the same sidebar.
        for (int p = 0; p < kPagesPerFolder; p += 2)
            b += "<li class=\"toctree-l1\"><a class=\"reference internal\" href=\"" + relativeLink(f, s, p) +
                 "\">Seite " + std::to_string(p) + "</a></li>";
        return b + "</ul></div></div>\n";
    }
    std::string page(int f, int s, int p)
    {
        // Gives "Kapitel 3.7" for an index page and "Seite 3.7.12 Puffer" for another. The random
        // word is drawn only for the latter.
        const std::string title =
            p == 0 ? "Kapitel " + std::to_string(f) + "." + std::to_string(s)
                   : "Seite " + std::to_string(f) + "." + std::to_string(s) + "." + std::to_string(p) + " " + word();
        std::string html = "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"
                           "<title>" +
                           title +
                           " &#8212; Bench-Doku 1.0</title>"
                           "<link rel=\"stylesheet\" href=\"../../_static/pygments.css\" type=\"text/css\">"
                           "<script src=\"../../_static/doctools.js\"></script></head><body>\n" +
                           navigation(f, s, p) +
                           "<div class=\"document\"><div class=\"bodywrapper\"><div class=\"body\" role=\"main\">"
                           "<section id=\"seite\"><h1>" +
                           title +
                           "<a class=\"headerlink\" href=\"#seite\">¶</a></h1>"
                           "<img src=\"../../_static/logo.png\" alt=\"Logo\">\n";
        // Pages 0, 17 and 34 of each sub-folder get 2 to 61 sections, the others 2 to 15. The few
        // long pages push up Site::largest, and with it limit_mb.
        const int sections = 2 + static_cast<int>(rng_() % (p % 17 == 0 ? 60 : 14));
        for (int k = 0; k < sections; ++k) {
            // The id must keep the form randomLink() writes into its fragments.
            html += "<section id=\"abschnitt-" + std::to_string(k) + "\"><h2>" + sentence(3) + "</h2>\n";
            for (int para = 0; para < 3; ++para)
                html += "<p>" + sentence(25 + static_cast<int>(rng_() % 40)) + "</p>\n";
            // Even sections get code and sections 1, 4, 7 and so on a table: section 0 has code, 1
            // a table, 3 neither, 4 both.
            if (k % 2 == 0) html += code();
            if (k % 3 == 1) html += table();
            html += "</section>\n";
        }
        // Closes the outer section "seite" after all numbered ones. Nothing behind it contains
        // another closing section tag, which changeOnePercent relies on to find the end of the
        // content.
        return html + "</section></div></div></div>\n" + sidebar(f, s) +
               "<div class=\"footer\">&#169; Copyright 2026. Erstellt mit einem Generator.</div>"
               "<script>window.addEventListener('load', function () {});</script></body></html>\n";
    }

    // German and English words are mixed, and several have umlauts, so the pages hold multi-byte
    // UTF-8 and not plain ASCII alone.
    static constexpr const char* kWords[] = {
        "Datei",   "Verzeichnis",  "Modul",  "Funktion",   "Rückgabewert", "Parameter",   "Ausnahme",
        "Puffer",  "Zeichenkette", "Liste",  "Wörterbuch", "Schlüssel",    "Wert",        "Thread",
        "Prozess", "Signal",       "Socket", "Protokoll",  "Kodierung",    "Übersetzung", "Größe",
        "Index",   "Objekt",       "Klasse", "Methode",    "Attribut",     "the",         "file",
        "buffer",  "returns",      "value",  "object",     "stream",       "encoding",    "deprecated"};
    std::string root_;
    std::mt19937 rng_{2026};
};

// The site stays in the temporary directory and later runs use it again. A change to SiteGenerator
// therefore has no effect on an existing copy until its directory is removed or the name below is
// changed.
struct Site {
    std::string root;
    int64_t bytes = 0;
    int64_t largest = 0;
    Site()
    {
        root = (fs::temp_directory_path() / "quilldex-bench-import-v1").string();
        // The marker is written last. A run that stopped halfway leaves none, so the next one
        // deletes the partial site and starts from scratch.
        if (!fs::exists(root + "/.complete")) {
            fs::remove_all(root);
            SiteGenerator(root).generate();
            std::ofstream(root + "/.complete");
        }
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().extension() == ".html") {
                // Summed from the files on disk at first use, and not again after changeOnePercent
                // has altered pages.
                bytes += static_cast<int64_t>(e.file_size());
                largest = std::max(largest, static_cast<int64_t>(e.file_size()));
            }
    }
    static Site& instance()
    {
        // Built at the first call, so starting the program without running a benchmark writes no
        // site.
        static Site site;
        return site;
    }
};

// Reads every page of the site and hands it to parse.
template <class Parse>
double secondsReadingEachPage(const Site& site, Parse parse)
{
    // The measured time covers walking the directory and reading the files as well as parsing, as
    // the import has to do all three.
    const auto started = std::chrono::steady_clock::now();
    for (const auto& e : fs::recursive_directory_iterator(site.root)) {
        // The same filter as in Site, so that the bytes divided by these seconds are the bytes
        // read here.
        if (!e.is_regular_file() || e.path().extension() != ".html") continue;
        // The page's text lives until parse returns; parse must not keep a reference to it.
        parse(*qd::readWholeFile(e.path().string()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The reference: every page read and parsed, its events counted.
double parseOnlySeconds(const Site& site)
{
    // Callbacks left null are skipped by libxml2. As the default ones that build a tree are not
    // set, no document tree comes out of this parse.
    htmlSAXHandler sax{};
    // The first argument is the user data given to htmlCreatePushParserCtxt, here the address of
    // events, hence the cast to long*.
    sax.startElement = [](void* count, const xmlChar*, const xmlChar**) { ++*static_cast<long*>(count); };
    sax.endElement = [](void* count, const xmlChar*) { ++*static_cast<long*>(count); };
    sax.characters = [](void* count, const xmlChar*, int) { ++*static_cast<long*>(count); };
    sax.ignorableWhitespace = sax.characters;
    // The HTML parser hands over the contents of script elements through this callback, so they
    // are counted like other text.
    sax.cdataBlock = sax.characters;
    long events = 0;
    const double seconds = secondsReadingEachPage(site, [&](const std::string& html) {
        // One context per page, created without a first chunk. The encoding is given, so the
        // parser need not detect it.
        htmlParserCtxtPtr context =
            htmlCreatePushParserCtxt(&sax, &events, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
        htmlCtxtUseOptions(context, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT |
                                        HTML_PARSE_RECOVER);
        // The whole page goes in as one chunk, and the final 1 marks the end of the document,
        // which makes the parser deliver what it still holds back.
        htmlParseChunk(context, html.data(), static_cast<int>(html.size()), 1);
        htmlFreeParserCtxt(context);
    });
    benchmark::DoNotOptimize(events);
    return seconds;
}

double gumboSeconds(const Site& site)
{
    return secondsReadingEachPage(site, [](const std::string& html) {
        // Gumbo's nodes point into the html buffer, so the output has to be destroyed before this
        // function returns. The options must be the same for both calls because they carry the
        // allocator. Freeing the tree is part of the measured time.
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
        benchmark::DoNotOptimize(output->root);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    });
}

// The name is fixed, so databases left here by one benchmark can be read by the next; freePort()
// depends on that.
std::string outDir()
{
    const std::string dir = (fs::temp_directory_path() / "quilldex-bench-import-out").string();
    fs::create_directories(dir);
    return dir;
}

// The name given here must match the one unresolvedLinks() opens the database with. Extra options
// go behind the fixed ones.
std::vector<std::string> importArgs(const std::string& out, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {kTool,    "import",    Site::instance().root, out,
                                     "--name", "BenchDoku", "--publisher",         "Bench"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Keeps this process and its children on one core while it lives, so the
// import and the reference loop share the same core.
class OneCore {
public:
    OneCore()
    {
        // Pid 0 means the calling thread. Child processes started from it inherit its mask, which
        // is how the import gets onto the same core.
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the lowest core in the saved mask and not simply core 0, which a container or
        // taskset may have excluded.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof saved_, &saved_); }
    // A copy would restore the old mask as soon as it died, while the original still counts on the
    // single core.
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t saved_;
};

void BM_Import(benchmark::State& state)
{
    const Site& site = Site::instance();
    // Declared after the site, so generating it is not confined to one core, and kept to the end
    // of the function, so the run for base_mb is pinned too.
    const OneCore oneCore;
    const std::string out = outDir() + "/v1.db";
    // Overwritten in each iteration: the counters show the last iteration, not a mean.
    double importSeconds = 0, parseSeconds = 0, gumbo = 0, peak = 0;
    for (auto _ : state) {
        const auto run = qdbench::runChildMeasuringPeak(importArgs(out));
        if (run.exitCode != 0) state.SkipWithError("import failed");
        importSeconds = run.seconds;
        peak = run.peakMB;
        parseSeconds = parseOnlySeconds(site);
        gumbo = gumboSeconds(site);
    }
    const double base = qdbench::runChildMeasuringPeak({kTool, "help"}).peakMB;
    // Read after the loop, because the import has to have written the file first.
    qd::TQDHeaderPart header(out, false);
    const double headerMB = header.Head.DataStart / 1048576.0;
    // Rates and site_mb count megabytes of 1,000,000 bytes, while headerMB and limit_mb divide by
    // 1,048,576.
    state.counters["mb_per_s"] = site.bytes / 1e6 / importSeconds;
    state.counters["parse_mb_per_s"] = site.bytes / 1e6 / parseSeconds;
    state.counters["gumbo_mb_per_s"] = site.bytes / 1e6 / gumbo;
    // Above 1 the import is faster than the bare parse: 2 s of parsing against 4 s of import gives
    // 0.5.
    state.counters["ratio_to_parse"] = parseSeconds / importSeconds;
    state.counters["site_mb"] = site.bytes / 1e6;
    state.counters["peak_mb"] = peak;
    state.counters["base_mb"] = base;
    // A largest page of 524,288 bytes gives 2 * 524,288 / 1,048,576 = 1 plus the header. The
    // memory of the bare program is not included; base_mb shows it.
    state.counters["limit_mb"] = 2 * site.largest / 1048576.0 + headerMB;
}

// Appends a paragraph to every hundredth page and adds ten; returns the
// changed pages' contents as they were, to put them back afterwards.
std::vector<std::pair<std::string, std::string>> changeOnePercent(const Site& site)
{
    std::vector<std::pair<std::string, std::string>> originals;
    for (int i = 0; i < kFolders * kSubfolders * kPagesPerFolder; i += 100) {
        // For i = 700 this is folder 700 / 500 = 1, sub-folder 14 % 10 = 4 and page 1 + 700 % 49 =
        // 15. The page is never 0, so index pages stay unchanged, and steps of 100 reach a new
        // sub-folder each time, so no page is saved twice.
        const int f = i / (kSubfolders * kPagesPerFolder), s = i / kPagesPerFolder % kSubfolders,
                  p = 1 + i % (kPagesPerFolder - 1);
        const std::string file = site.root + "/" + pagePath(f, s, p);
        std::string html = *qd::readWholeFile(file);
        originals.emplace_back(file, html);
        // The last closing tag is that of the outer section, so the paragraph counts as page
        // content and not as sidebar or footer. Without such a tag insert would throw.
        html.insert(html.rfind("</section>"), "<p>Neu in dieser Ausgabe.</p>");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << html;
    }
    // The number of added pages appears again as + 10 in BM_NextEdition; change both together.
    for (int k = 0; k < 10; ++k) {
        const std::string file = site.root + "/neu/seite" + std::to_string(k) + ".html";
        fs::create_directories(site.root + "/neu");
        std::ofstream(file) << "<html><head><title>Neu " << k << "</title></head><body><p>Neu</p></body></html>";
    }
    return originals;
}

// Has to run before anything else uses the site: the marker file still stands, so altered pages
// would otherwise be taken for the generated ones, in this run and in later ones.
void restore(const Site& site, const std::vector<std::pair<std::string, std::string>>& originals)
{
    for (const auto& [file, html] : originals) std::ofstream(file, std::ios::binary | std::ios::trunc) << html;
    fs::remove_all(site.root + "/neu");
}

long unresolvedLinks(const std::string& db)
{
    qd::TQDArticlePart reader("BenchDoku", db);
    const auto index = reader.Container().IndexList;
    const std::regex link(R"(qd://(\d+)/)");
    long unresolved = 0;
    for (const auto& entry : index->entries()) {
        reader.Load(entry.ID);
        // The iterators point into reader.Body, so no other article may be loaded until this loop
        // ends. Each occurrence counts, so two links to the same absent id add 2.
        for (auto it = std::sregex_iterator(reader.Body.begin(), reader.Body.end(), link); it != std::sregex_iterator();
             ++it)
            if (!reader.Container().FindArticle(std::stoi((*it)[1]))) ++unresolved;
    }
    return unresolved;
}

int freePort()
{
    // Port 0 lets the system pick a free port, and the first line the server prints is that
    // number. The file served is the one BM_Import writes, so it must already exist; BM_Import is
    // registered first for this order.
    qdbench::BackgroundChild probe({kTool, "serve", outDir() + "/v1.db", "--port", "0"});
    return std::stoi(probe.firstLine());
}

void BM_NextEdition(benchmark::State& state)
{
    const Site& site = Site::instance();
    const std::string dir = outDir();
    const std::string v1 = dir + "/e1.db", v2 = dir + "/e2.db", program = dir + "/programm";
    // -1 stands for not measured: broken keeps it when the import's output lacks the expected
    // line, which sets that case apart from a true 0.
    long fetched = 0, expected = 0, broken = -1, unresolved = -1;
    double importSeconds = 0;
    for (auto _ : state) {
        // The address is written into the database at import, before any server runs. The port
        // must therefore be known beforehand, and both editions have to be served on it.
        const int port = freePort();
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/update.php";
        fs::remove_all(program);
        fs::create_directories(program);
        if (runChild(importArgs(v1, {"--update-url", url})).exitCode != 0) state.SkipWithError("import failed");
        {
            // The inner block ends this server once the installation is done, so that the second
            // edition can take over the same port.
            qdbench::BackgroundChild served({kTool, "serve", v1, "--port", std::to_string(port)});
            if (runChild({kTool, "install", "--dir", program, url}).exitCode != 0) state.SkipWithError("install");
        }
        const auto originals = changeOnePercent(site);
        const auto second = runChild(importArgs(v2, {"--update-url", url, "--previous", v1}), {}, true);
        // The pages are put back as soon as the second edition is written; the rest of the
        // iteration works on the databases alone.
        restore(site, originals);
        importSeconds = second.seconds;
        // 100 changed pages and 10 new ones make 110.
        expected = static_cast<long>(originals.size()) + 10;
        std::smatch m;
        if (std::regex_search(second.output, m, std::regex(R"(ins Leere: (\d+))"))) broken = std::stol(m[1]);
        qdbench::BackgroundChild served({kTool, "serve", v2, "--port", std::to_string(port)});
        const auto update = runChild({kTool, "update", "--dir", program}, {}, true);
        const std::string& log = update.output;
        fetched = 0;
        // Counts the lines the tool prints for loaded articles. The text must match the tool's
        // wording exactly, or fetched stays 0.
        for (size_t at = log.find("Artikel geladen: "); at != std::string::npos;
             at = log.find("Artikel geladen: ", at + 1))
            ++fetched;
        unresolved = unresolvedLinks(v2);
    }
    state.counters["fetched"] = static_cast<double>(fetched);
    state.counters["expected"] = static_cast<double>(expected);
    state.counters["broken"] = static_cast<double>(broken);
    state.counters["unresolved"] = static_cast<double>(unresolved);
    state.counters["import_s"] = importSeconds;
}

// Wall-clock time, because the work happens largely in child processes whose processor time is not
// this program's. The time reported per iteration also includes the two reference loops; the
// import alone is in the counters.
BENCHMARK(BM_Import)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_NextEdition)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
