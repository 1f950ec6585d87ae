/*
 * Turns a DatabaseSource into the bytes of one database file. TreeWriter walks the categories
 * depth-first and fills two buffers, the tree and the data blocks, noting for every article where
 * its header record starts within the tree. Only after that walk are the sizes known from which
 * buildDatabase computes the absolute positions for the file head and the index. The parts then
 * follow one another without gaps: head, info, statistics, index, editorial length and text, tree,
 * data. The order of appending and the position arithmetic must therefore change together.
 */
#include "core/db/write/DatabaseWriter.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/Exceptions.h"
#include "core/db/format/FileOps.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

// Any other tag is read and ignored. The reader takes at least one tag after
// a category's description, so a category without items gets this one.
constexpr int32_t kTagFiller = 3;

std::string int32Bytes(int32_t value)
{
    RecordWriter w;
    w.int32(value);
    return w.bytes();
}

// Serialises the category tree and lays out the data blocks in tree order.
class TreeWriter {
public:
    explicit TreeWriter(bool headerOnly) : headerOnly_(headerOnly) {}

    void writeTop(const std::vector<SourceItem>& items)
    {
        for (const SourceItem& item : items) {
            if (auto* cat = std::get_if<std::unique_ptr<SourceCategory>>(&item)) writeCategory(**cat, kTagTopCategory);
            else if (auto* raw = std::get_if<SourceRawTag>(&item)) tree_ += int32Bytes(raw->Tag);
            else throw Exception("Artikel sind nur innerhalb einer Kategorie erlaubt");
        }
    }

    std::string tree_;
    std::string data_;
    std::map<int32_t, int32_t> headerOffsets_; // id -> offset of its header record within tree_

private:
    void writeCategory(const SourceCategory& c, int32_t tag)
    {
        // Only direct children count, and raw tags count as neither kind: two articles, one
        // subcategory and one raw tag give 2 and 1. Articles inside the subcategory are counted in
        // its own record.
        int32_t articles = 0, subs = 0;
        for (const SourceItem& item : c.Items) {
            if (std::holds_alternative<SourceArticle>(item)) ++articles;
            else if (std::holds_alternative<std::unique_ptr<SourceCategory>>(item)) ++subs;
        }
        TKategorie k;
        k.Number = c.Number;
        k.Name = c.Name;
        k.DescriptionLength = static_cast<int32_t>(c.Description.size());
        k.Articles = c.ArticlesCount.value_or(articles);
        k.SubCategories = c.SubCategoriesCount.value_or(subs);
        tree_ += int32Bytes(tag);
        tree_ += encode(k);
        tree_ += c.Description;
        for (const SourceItem& item : c.Items) {
            if (auto* a = std::get_if<SourceArticle>(&item)) writeArticle(*a);
            else if (auto* sub = std::get_if<std::unique_ptr<SourceCategory>>(&item)) writeCategory(**sub, kTagSubCategory);
            else tree_ += int32Bytes(std::get<SourceRawTag>(item).Tag);
        }
        // Stored counts or raw tags of the manifest keep it in full control.
        if (c.Items.empty() && !c.ArticlesCount && !c.SubCategoriesCount) tree_ += int32Bytes(kTagFiller);
    }

    void writeArticle(const SourceArticle& a)
    {
        // Ids must be unique across the whole tree, not just within a category, because
        // headerOffsets_ keeps one position per id and becomes the index.
        if (!ids_.insert(a.ID).second)
            throw Exception("Die Artikel-ID " + std::to_string(a.ID) + " kommt mehrfach vor");
        TArticleHeader h;
        h.ID = a.ID;
        h.Title = a.Title;
        h.Description = a.Description;
        h.Date = a.Date;
        h.KeyWordCount = static_cast<int32_t>(a.KeyWords.size());
        h.Loaded = a.Loaded ? 1 : 0;
        // For a loaded article the length comes from the body and a BodyLength override is
        // ignored; without data the override is stored, or 0 if there is none.
        h.BodyLength = a.Loaded ? static_cast<int32_t>(a.Body.size()) : a.BodyLength.value_or(0);
        if (a.Loaded) {
            const std::string block = encodeDataBlock(a.Refs, a.Authors, a.History, a.Body);
            // Offsets count from the start of the data region: with blocks of 100 and 50 bytes the
            // first article gets 0, the second 100, and dataSize_ ends at 150. It grows even when
            // headerOnly_ drops the bytes, so a header-only file carries the same offsets as the
            // full one.
            h.DataOffset = dataSize_;
            dataSize_ += static_cast<int32_t>(block.size());
            if (!headerOnly_) data_ += block;
        }
        tree_ += int32Bytes(kTagArticle);
        // Taken after the tag is appended, so that the index points at the header record itself
        // and not at its tag.
        headerOffsets_[a.ID] = static_cast<int32_t>(tree_.size());
        tree_ += encode(h);
        for (const std::string& word : a.KeyWords) tree_ += encode(TKeyWord{word});
    }

    bool headerOnly_;
    int32_t dataSize_ = 0;
    std::set<int32_t> ids_;
};

int32_t countTopLevel(const std::vector<SourceItem>& items)
{
    return static_cast<int32_t>(items.size());
}

} // namespace

std::string encodeDataBlock(const std::vector<int32_t>& refs, const std::vector<TAutorInfo>& authors,
                            const std::vector<TVerlaufInfo>& history, const std::string& body)
{
    // Each list is preceded by its count, but the body carries no length here; that stands in the
    // article header's BodyLength.
    std::string block = int32Bytes(static_cast<int32_t>(refs.size()));
    for (int32_t id : refs) block += int32Bytes(id);
    block += int32Bytes(static_cast<int32_t>(authors.size()));
    for (const TAutorInfo& a : authors) block += encode(a);
    block += int32Bytes(static_cast<int32_t>(history.size()));
    for (const TVerlaufInfo& v : history) block += encode(v);
    block += body;
    return block;
}

std::string buildDatabase(const DatabaseSource& source, const WriteOptions& options)
{
    TreeWriter writer(options.HeaderOnly);
    writer.writeTop(source.Categories);

    const auto articleCount = static_cast<int32_t>(writer.headerOffsets_.size());
    const int64_t editorialStart = kIndexPosition + kIndexEntrySize * articleCount;
    // The 4 is the length number in front of the editorial: 10 bytes of text put the tree 14 bytes
    // after editorialStart.
    const int64_t treeStart = editorialStart + 4 + static_cast<int64_t>(source.Editorial.size());
    const int64_t dataStart = treeStart + static_cast<int64_t>(writer.tree_.size());
    // Every header record lies before dataStart, so once this check passes, treeStart + offset in
    // the index loop fits 32 bits too.
    if (dataStart > INT32_MAX) throw Exception(ansi("Die Datenbank wird zu groß"));

    TFileHead head;
    head.FormatVersion = source.FormatVersion;
    head.Reserved = source.Reserved;
    head.Digest = source.Digest;
    head.TreeStart = static_cast<int32_t>(treeStart);
    head.DataStart = static_cast<int32_t>(dataStart);

    TStatistik statistik;
    statistik.KategorieCount = source.KategorieCount.value_or(countTopLevel(source.Categories));
    statistik.ArticleCount = articleCount;
    statistik.Stand = source.Stand;

    std::string file;
    file.reserve(static_cast<size_t>(dataStart) + writer.data_.size());
    file += encode(head);
    file += encode(source.Info);
    file += encode(statistik);
    for (const auto& [id, offset] : writer.headerOffsets_) { // std::map: ascending ids
        file += int32Bytes(id);
        file += int32Bytes(static_cast<int32_t>(treeStart + offset));
    }
    file += int32Bytes(static_cast<int32_t>(source.Editorial.size()));
    file += source.Editorial;
    file += writer.tree_;
    file += writer.data_;
    return file;
}

void writeDatabaseFile(const DatabaseSource& source, const std::string& fileName, const WriteOptions& options)
{
    // The file is built completely in memory first, so an exception from buildDatabase leaves an
    // existing target untouched.
    writeFileAtomically(fileName, buildDatabase(source, options));
}

} // namespace qd
