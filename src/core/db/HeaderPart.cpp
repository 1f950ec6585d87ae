#include "core/db/HeaderPart.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/Exceptions.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

constexpr int32_t kMaxItemsPerCategory = 2000;
constexpr int kTagTopCategory = 0;
constexpr int kTagSubCategory = 1;
constexpr int kTagArticle = 2;

TNodeObj articleObject(TArticleHeader&& h)
{
    TNodeObj obj(h.ID, std::move(h.Title), std::move(h.Description), h.Date);
    obj.SetLoaded(h.Loaded != 0);
    return obj;
}

// The keyword nodes by caption: open addressing over a flat table, since a
// chained hash map costs a cache miss per link and there is one lookup per
// stored keyword.
class KeyWordIndex {
public:
    // The keyword node with this caption, added by make when there is none.
    template <class Make>
    TVirtualNode* findOrAdd(const std::string& caption, Make make)
    {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        const size_t hash = std::hash<std::string_view>()(caption);
        for (size_t i = hash & mask();; i = (i + 1) & mask()) {
            Slot& slot = slots_[i];
            if (!slot.node) {
                slot.node = make();
                slot.hash = hash;
                slot.caption = slot.node->Data()->Caption; // pooled: the bytes stay put
                ++used_;
                return slot.node;
            }
            if (slot.hash == hash && slot.caption == caption) return slot.node;
        }
    }

private:
    // The caption is reached from the slot in one step, not through node
    // and payload (each a cache miss in a large tree).
    struct Slot {
        size_t hash = 0;
        TVirtualNode* node = nullptr;
        std::string_view caption;
    };
    size_t mask() const { return slots_.size() - 1; }
    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(1024, slots_.size() * 2));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (!slot.node) continue;
            size_t i = slot.hash & mask();
            while (slots_[i].node) i = (i + 1) & mask();
            slots_[i] = slot;
        }
    }
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// Reads the category tree into the two trees. Iterative, so that a file with
// absurdly deep nesting cannot exhaust the stack.
class TreeFiller {
public:
    // The tree ends at treeEnd: a count that reaches beyond is a tree cut
    // short (EReadError), not a licence to read the data region as records.
    TreeFiller(TQDStream& stream, int64_t treeEnd, TVirtualTree& articles, TVirtualTree& keyWords)
        : stream_(stream), treeEnd_(treeEnd), articles_(articles), keyWords_(keyWords)
    {
    }

    void setCancelFlag(const std::atomic<bool>* cancelled) { cancelled_ = cancelled; }

    void fill(int32_t topLevelCount)
    {
        for (int32_t i = 0; i < topLevelCount; ++i) {
            need(4);
            const int tag = stream_.ReadInteger() & 0xFF;
            if (tag != kTagTopCategory) continue;
            addCategory(nullptr, readKategorie(), nkMainCategory);
        }
    }

private:
    struct Frame {
        TVirtualNode* node;
        int32_t wantArticles, wantSubs;
        int32_t articles = 0, subs = 0;
    };

    void addCategory(TVirtualNode* parent, const TKategorie& k, uint8_t kind)
    {
        std::vector<Frame> open;
        open.push_back(openCategory(parent, k, kind));
        while (!open.empty()) {
            Frame& frame = open.back();
            need(4);
            const int tag = stream_.ReadInteger() & 0xFF;
            if (tag == kTagSubCategory) {
                const TKategorie sub = readKategorie();
                ++frame.subs;
                TVirtualNode* node = frame.node;
                open.push_back(openCategory(node, sub, nkSubCategory));
                continue; // the sub-category's items come first
            }
            if (tag == kTagArticle) {
                addArticle(frame.node);
                ++frame.articles;
            }
            closeFinished(open);
        }
    }

    // Pops every category whose counts are reached; the test follows each item.
    static void closeFinished(std::vector<Frame>& open)
    {
        while (!open.empty() && open.back().articles == open.back().wantArticles &&
               open.back().subs == open.back().wantSubs)
            open.pop_back();
    }

    Frame openCategory(TVirtualNode* parent, const TKategorie& k, uint8_t kind)
    {
        if (k.Articles > kMaxItemsPerCategory || k.SubCategories > kMaxItemsPerCategory) throw EAbort();
        checkCancelled();
        TVirtualNode* node = articles_.AddChild(parent, TNodeObj(k.Name, k.Description, kind));
        return Frame{node, k.Articles, k.SubCategories};
    }

    // The article's keyword nodes and its article node share one payload:
    // a large database lists every article under three keywords or more,
    // and one object per node would triple the memory and the time to open
    // it. The shared object also keeps the trees agreeing when an article
    // is fetched later. The article tree's pool owns it.
    // Looked at every 256 articles and at every category: a database of
    // 100,000 articles takes far too long to read for a stop to wait for it.
    void checkCancelled()
    {
        if (cancelled_ && cancelled_->load(std::memory_order_relaxed)) throw EAbort();
    }

    void addArticle(TVirtualNode* category)
    {
        if ((++articlesRead_ & 255) == 0) checkCancelled();
        need(TArticleHeader::kSize);
        TArticleHeader h = stream_.ReadArticleHeader();
        const int32_t keyWordCount = h.KeyWordCount;
        if (keyWordCount > 0) need(int64_t{keyWordCount} * TKeyWord::kSize);
        TNodeObj* article = articles_.Adopt(articleObject(std::move(h)));
        for (int32_t i = 0; i < keyWordCount; ++i) {
            TKeyWord w = stream_.ReadKeyWord();
            addKeyWord(w, article);
        }
        articles_.AddBorrowedChild(category, article);
    }

    // The first top-level node with this caption, found in constant time.
    void addKeyWord(TKeyWord& w, TNodeObj* article)
    {
        TVirtualNode* keyWord = keyWordNodes_.findOrAdd(w.Text, [&] {
            return keyWords_.AddChild(nullptr, TNodeObj(std::move(w.Text), "", nkMainCategory));
        });
        keyWords_.AddBorrowedChild(keyWord, article);
    }

    void need(int64_t bytes) const
    {
        if (stream_.Position() + bytes > treeEnd_) throw EReadError();
    }
    TKategorie readKategorie()
    {
        need(TKategorie::kSize);
        TKategorie k = stream_.ReadKategorie();
        if (stream_.Position() > treeEnd_) throw EReadError();
        return k;
    }

    TQDStream& stream_;
    const std::atomic<bool>* cancelled_ = nullptr;
    uint32_t articlesRead_ = 0;
    int64_t treeEnd_;
    TVirtualTree& articles_;
    TVirtualTree& keyWords_;
    KeyWordIndex keyWordNodes_;
};

} // namespace

std::string incompatibleVersionMessage(const std::string& dbName, int32_t version)
{
    return "Die Datenbank '" + dbName + "' (Version: " + std::to_string(version) +
           ") ist inkompatibel zum Anzeige-Programm (Version: " + std::to_string(DatabaseFormatVersion) + ").";
}

bool keyWordCaptionLess(const TNodeObj& a, const TNodeObj& b)
{
    // std::string compares char_traits<char>, which orders bytes as unsigned.
    return a.Caption < b.Caption;
}

TQDCustomHeaderPart::TQDCustomHeaderPart(const std::string& fileName, bool loadIndex)
{
    container_ = std::make_unique<TQDStream>(fileName, loadIndex, omReadShared);
    Exists = container_->Exists;
    if (!Exists) return;
    Head = container_->ReadHead();
    Info = container_->ReadInfo();
    Statistik = container_->ReadStatistik();
    container_->Seek(kIndexEntrySize * static_cast<int64_t>(Statistik.ArticleCount), soCurrent);
    const int32_t length = container_->ReadInteger();
    Editorial = container_->ReadString(length);
}

bool TQDCustomHeaderPart::CheckDatabase(const std::string& name) const
{
    if (!Exists) return false;
    if (Head.FormatVersion != DatabaseFormatVersion)
        throw EQDDatabaseException(incompatibleVersionMessage(Info.DBName, Head.FormatVersion));
    if (name.empty()) return true;
    return Info.DBName == name;
}

std::optional<TArticleHeader> TQDCustomHeaderPart::GetArticleHeader(int32_t id) const
{
    qdAssert(container_ != nullptr, "Falscher Konstruktor", "CommonUnits/uQDCDatenbanken");
    if (!Exists) return std::nullopt;
    return container_->ReadArticleByID(id, false);
}

void TQDHeaderPart::FillTrees()
{
    if (!Exists) return;
    qdAssert(ArticleTree && KeyWordTree, "Keine Baumansicht gesetzt", "uQDHeader");
    container_->Seek(Head.TreeStart, soBeginning);
    TreeUpdateGuard keyWordUpdate(*KeyWordTree);
    TreeUpdateGuard articleUpdate(*ArticleTree);
    KeyWordTree->Clear();
    ArticleTree->Clear();
    // The tree region ends where the data begin (or with the file, when the
    // head does not say so sensibly).
    const int64_t size = container_->Size();
    const int64_t treeEnd = Head.DataStart > Head.TreeStart && Head.DataStart <= size ? Head.DataStart : size;
    TreeFiller filler(*container_, treeEnd, *ArticleTree, *KeyWordTree);
    filler.setCancelFlag(cancelled_);
    filler.fill(Statistik.KategorieCount);
    KeyWordTree->SortAll(keyWordCaptionLess);
}

} // namespace qd
