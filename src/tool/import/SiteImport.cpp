// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/SiteImport.h"

#include <cmark.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_map>

#include "OutputFolder.h"
#include "core/Exceptions.h"
#include "core/db/format/FileOps.h"
#include "core/db/format/Records.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/text/Cp1252.h"
#include "core/update/Routines.h"
#include "import/FolderCategories.h"
#include "import/HtmlPage.h"
#include "import/ImportHeader.h"
#include "import/PageIds.h"
#include "import/PageText.h"
#include "import/PreviousEdition.h"
#include "import/SiteReferences.h"

namespace qdtool::import {
namespace {

// Turns a folder of pages into a database with one article per page. The Importer constructor
// fixes the id of every page, since a link may point to a page that is read later. run then reads
// the pages one by one, stages each data block on disk through BlockStore and keeps only the
// header record. Once all pages are known, it settles titles, builds the category tree, lays out
// the header, dates the edition and writes header and blocks in that order. When there is a
// previous edition, its dates decide which articles and whether the edition itself count as new.
constexpr size_t kDescriptionField = 108;
constexpr size_t kMaxKeywords = 10;
// A TDateTime counts days, so a second is one 86400th.
constexpr qd::TDateTime kOneSecond = 1.0 / 86400.0;

qd::TDateTime localDate(std::time_t seconds)
{
    std::tm local{};
    localtime_r(&seconds, &local);
    // struct tm counts years from 1900 and months from 0.
    return qd::encodeDateTime(
        {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

// A text longer than its field ends at a word with "…" instead of mid-word.
std::string cutToField(std::string text, size_t field)
{
    if (text.size() <= field) return text;
    // The search starts at field - 1 to leave one byte for the ellipsis, which is 0x85 in
    // Windows-1252. With a field of 108, a last space at 100 gives 101 bytes; if the last space
    // lies before 54, the text is cut mid-word at 107 so that not too much is lost.
    size_t cut = text.rfind(' ', field - 1);
    if (cut == std::string::npos || cut < field / 2) cut = field - 1;
    text.resize(cut);
    return text + '\x85';
}

std::string markdownToHtml(const std::string& markdown)
{
    // cmark returns a buffer from malloc that the caller owns, hence the free as deleter.
    const std::unique_ptr<char, decltype(&std::free)> html(
        cmark_markdown_to_html(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT), &std::free);
    return html ? std::string(html.get()) : std::string();
}

class Importer {
public:
    explicit Importer(const ImportOptions& options)
        : options_(options), folder_(options.sourceDir, options.excludes), references_(folder_, ids_, counts_)
    {
        if (folder_.pages().empty())
            throw qd::Exception(qd::ansi("Im Ordner '") + options.sourceDir +
                                qd::ansi("' gibt es keine Seiten (.html, .htm, .md)"));
        if (!options.previousFile.empty()) {
            pageIds_ = PageIds::load(PageIds::fileFor(options.previousFile));
            previous_.emplace(options.previousFile);
        }
        // All ids must be known before the first page is read: references_ looks link targets up
        // in ids_, and a target missing there counts as broken.
        for (const std::string& path : folder_.pages()) ids_[path] = pageIds_.assign(path);
        if (!options.info.Herausgeber.empty())
            authors_.push_back({options.info.Herausgeber, options.info.Mail, options.info.Homepage});
    }

    ImportReport run()
    {
        const auto started = std::chrono::steady_clock::now();
        createOutputFolder(options_.outFile);
        BlockStore blocks(options_.outFile);
        const auto& paths = folder_.pages();
        pages_.reserve(paths.size());
        int64_t dataSize = 0;
        for (size_t i = 0; i < paths.size(); ++i) {
            pages_.push_back(readPage(paths[i], blocks));
            // Checked after each page, so an oversized site stops early and not only when the
            // header is laid out.
            dataSize += pages_.back().block.length;
            if (dataSize > INT32_MAX) throw qd::Exception(qd::ansi("Die Datenbank wird zu groß"));
            if (options_.progress) options_.progress(i + 1, paths.size());
        }
        // Must come before the header is built, because the header copies the records as they then
        // stand and counts their sizes.
        finishTitles(pages_, report_.charactersReplaced);

        const Category root = buildCategories(pages_, options_.info.DBName);
        report_.categories = countCategories(root);
        // Constructing the header also writes the data offsets into the records of pages_, so
        // pages_ must not be reordered or resized afterwards.
        const ImportHeader header(root, pages_, options_.info);
        const qd::TDateTime stand = editionDate(header);
        StagedFile out(options_.outFile);
        header.write(stand, [&out](std::string_view bytes) { out.write(bytes); });
        // The offsets in the records assume this order, which follows the category tree and not
        // the order of reading.
        for (size_t index : header.blockOrder()) out.copy(blocks, pages_[index].block);
        pageIds_.save(PageIds::fileFor(options_.outFile));
        out.commit();

        report_.pages = static_cast<long>(pages_.size());
        report_.linksRewritten = counts_.linksRewritten;
        report_.linksExternal = counts_.linksExternal;
        report_.linksBroken = counts_.linksBroken;
        report_.imagesInlined = counts_.imagesInlined;
        report_.imagesDropped = counts_.imagesDropped;
        // Pages that are not new were in the old edition, and the rest of its articles are gone:
        // 10 articles before and 9 pages now, 2 of them new, give 10 - (9 - 2) = 3.
        if (previous_) report_.removed = previous_->articleCount() - (static_cast<long>(pages_.size()) - report_.added);
        report_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return report_;
    }

private:
    ImportedPage readPage(const std::string& path, BlockStore& blocks)
    {
        const std::string file = folder_.fullPath(path);
        auto content = qd::readWholeFile(file);
        struct stat st {};
        if (!content || ::stat(file.c_str(), &st) != 0)
            throw qd::Exception(qd::ansi("Die Seite '") + file + qd::ansi("' kann nicht gelesen werden"));
        if (SourceFolder::isMarkdown(path)) content = markdownToHtml(*content);

        ImportedPage page;
        page.path = path;
        page.id = ids_.at(path);
        // Relative links and images resolve against this page, so it must be set before parsing.
        references_.setPage(path);
        HtmlPage html = parseHtmlPage(*content, references_);
        // Each copy of the page goes as soon as the next is made, so a large
        // page costs about twice its size.
        content.reset();
        PageMeta& meta = html.meta;
        std::string body = htmlToCp1252(html.body, report_.charactersReplaced);
        std::string().swap(html.body);
        const auto bodyLength = static_cast<int32_t>(body.size());
        const std::string block = qd::encodeDataBlock({}, authors_, {}, body);
        std::string().swap(body);

        page.pageTitle = std::move(meta.title);
        page.firstHeading = std::move(meta.firstHeading);
        qd::TArticleHeader h;
        h.ID = page.id;
        h.Description = cutToField(textToCp1252(meta.description, report_.charactersReplaced), kDescriptionField);
        h.Date = dateOf(path, page.id, block, bodyLength, meta.metaDate, st.st_mtime);
        h.BodyLength = bodyLength;
        // unchangedDate ignores records without this mark, so the next import could not keep the
        // date if it were missing.
        h.Loaded = 1;
        const std::vector<std::string> keywords = keywordsOf(meta.keywords, path);
        h.KeyWordCount = static_cast<int32_t>(keywords.size());
        page.record = qd::encode(h);
        // Keyword records follow the article header directly, and KeyWordCount must match their
        // number.
        for (const std::string& word : keywords) page.record += qd::encode(qd::TKeyWord{word});
        page.block = blocks.append(block);
        return page;
    }

    std::vector<std::string> keywordsOf(const std::vector<std::string>& found, const std::string& path)
    {
        std::vector<std::string> words;
        // "guide/setup.html" gives "setup". Without a slash, npos + 1 is 0 and the whole name is
        // taken.
        std::string stem = path.substr(path.find_last_of('/') + 1);
        stem.resize(stem.find_last_of('.'));
        auto add = [&words, this](const std::string& text) {
            std::string word = textToCp1252(text, report_.charactersReplaced);
            if (word.empty() || words.size() == kMaxKeywords) return;
            for (const std::string& w : words)
                if (qd::ansiSameText(w, word)) return;
            words.push_back(std::move(word));
        };
        for (const std::string& word : found) add(word);
        // The file name comes last, so it is left out when the page already supplies ten keywords.
        add(stem);
        return words;
    }

    // An article keeps its date while its data block stays the same, and
    // gets another one when it changed, so that an update fetches it.
    qd::TDateTime dateOf(const std::string& path, int32_t id, const std::string& block, int32_t bodyLength,
                         const std::string& metaDate, std::time_t mtime)
    {
        // The page's own date wins; the file's modification time serves when it is missing or does
        // not parse.
        const qd::TDateTime date = qd::parseIsoDateTime(metaDate).value_or(localDate(mtime));
        if (!previous_ || pageIds_.previous(path) == 0) {
            ++report_.added;
            return date;
        }
        if (const auto kept = previous_->unchangedDate(id, block, bodyLength)) return *kept;
        ++report_.changed;
        const auto old = previous_->date(id);
        // An update notices a change only by a different date. If the page still carries its old
        // date, say 12:00:00, the changed article gets 12:00:01.
        return old && qd::DateToUnixSeconds(*old) == qd::DateToUnixSeconds(date) ? date + kOneSecond : date;
    }

    // The edition keeps the date of the one before when nothing changed,
    // so readers are not offered an empty update; else it is dated now.
    qd::TDateTime editionDate(const ImportHeader& header)
    {
        if (previous_) {
            qd::MD5Accumulator digest;
            // The header is hashed with the old edition's date, so that the date alone makes no
            // difference. The digest catches what the counters miss, such as a removed page or a
            // changed title.
            header.write(previous_->stand(), [&digest](std::string_view bytes) { digest.Add(bytes); });
            report_.newEdition = report_.changed > 0 || report_.added > 0 || digest.Hex() != previous_->headerDigest();
            if (!report_.newEdition) return previous_->stand();
        }
        const qd::TDateTime now = localDate(std::time(nullptr));
        // The new date must be later than the old one even if the clock is behind it, or readers
        // would see no new edition.
        return previous_ && now <= previous_->stand() ? previous_->stand() + kOneSecond : now;
    }

    static long countCategories(const Category& c)
    {
        long count = 1;
        for (const Category& sub : c.subcategories) count += countCategories(sub);
        return count;
    }

    // Held by reference, so the options must outlive the importer.
    const ImportOptions& options_;
    SourceFolder folder_;
    PageIds pageIds_;
    std::optional<PreviousEdition> previous_;
    std::unordered_map<std::string, int32_t> ids_;
    ReferenceCounts counts_;
    // Declared after folder_, ids_ and counts_, since it is constructed with references to them.
    // ids_ is still empty at that point and is filled in the constructor body.
    SiteReferences references_;
    std::vector<qd::TAutorInfo> authors_;
    std::vector<ImportedPage> pages_;
    ImportReport report_;
};

} // namespace

// Each call needs a fresh Importer, because run adds to pages_ and report_.
ImportReport importSite(const ImportOptions& options) { return Importer(options).run(); }

} // namespace qdtool::import
