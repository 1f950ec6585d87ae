#include "core/db/read/HeaderPart.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/Exceptions.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

TNodeObj articleObject(TArticleHeader&& h)
{
    TNodeObj obj(h.ID, std::move(h.Title), std::move(h.Description), h.Date);
    obj.SetLoaded(h.Loaded != 0);
    return obj;
}

// The keyword nodes by caption: open addressing over a flat table, since a
// chained hash map costs a cache miss per link and there is one lookup per
// stored keyword. A keyword is known by its number, in order of appearance.
class KeyWordIndex {
public:
    // The number of the keyword with this caption; make adds its node when
    // there is none yet and returns it.
    template <class Make>
    uint32_t findOrAdd(std::string_view caption, Make make)
    {
        if ((nodes_.size() + 1) * 2 > slots_.size()) grow();
        const size_t hash = std::hash<std::string_view>()(caption);
        const Head head(caption);
        for (size_t i = hash & mask();; i = (i + 1) & mask()) {
            Slot& slot = slots_[i];
            if (!slot.used) {
                TVirtualNode* node = make();
                slot = Slot{hash, head, static_cast<uint32_t>(nodes_.size()), true, node->Data()->Caption};
                nodes_.push_back(node);
                return slot.number;
            }
            if (slot.hash == hash && slot.head == head &&
                (caption.size() <= Head::kBytes || slot.caption == caption))
                return slot.number;
        }
    }
    const std::vector<TVirtualNode*>& nodes() const { return nodes_; }

private:
    // A keyword's length and first bytes, compared without a call: most
    // keywords are short enough to be told apart by them alone.
    struct Head {
        static constexpr size_t kBytes = 16;
        Head() = default;
        explicit Head(std::string_view text) : length(text.size())
        {
            std::memcpy(bytes, text.data(), std::min(text.size(), kBytes));
        }
        bool operator==(const Head&) const = default;
        size_t length = 0;
        char bytes[kBytes] = {};
    };
    // The whole caption is reached from the slot in one step, not through
    // node and payload; it points into the pooled payload, whose bytes stay put.
    struct Slot {
        size_t hash = 0;
        Head head;
        uint32_t number = 0;
        bool used = false;
        std::string_view caption;
    };
    size_t mask() const { return slots_.size() - 1; }
    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(1024, slots_.size() * 2));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (!slot.used) continue;
            size_t i = slot.hash & mask();
            while (slots_[i].used) i = (i + 1) & mask();
            slots_[i] = slot;
        }
    }
    std::vector<Slot> slots_;
    std::vector<TVirtualNode*> nodes_;
};

// The first eight bytes of a caption as a number that orders like the
// bytes: most captions are told apart by it without comparing strings.
uint64_t captionKey(const std::string& caption)
{
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < caption.size() ? static_cast<unsigned char>(caption[i]) : 0u);
    return key;
}

// Reads the category tree into the two trees. Iterative, so that a file with
// absurdly deep nesting cannot exhaust the stack.
//
// The articles under each keyword are collected while reading and placed
// once at the end: sorted by caption when the whole tree was read (as
// sorting the keyword tree at every level would order them), in reading
// order when the reading stopped. Each keyword's list is then allocated
// once, and the captions are compared once for all keywords instead of once
// per keyword they are listed under.
class TreeFiller {
public:
    // The tree ends at treeEnd: a count that reaches beyond is a tree cut
    // short (EReadError), not a licence to read the data region as records.
    // keyWords may be null: the keywords are then passed over unread.
    TreeFiller(TQDStream& stream, int64_t treeEnd, TVirtualTree& articles, TVirtualTree* keyWords)
        : stream_(stream), treeEnd_(treeEnd), treeBytes_(treeBytesFrom(stream.Position(), treeEnd)),
          articles_(articles), keyWords_(keyWords)
    {
    }

    void setCancelFlag(const std::atomic<bool>* cancelled) { cancelled_ = cancelled; }
    void setListener(const TQDHeaderPart::ArticleListener* listener) { listener_ = listener; }

    void fill(int32_t topLevelCount, int32_t articleCount)
    {
        // Counts from the file, but never more than its bytes can hold.
        articles_.ReserveChildren(nullptr, static_cast<size_t>(std::clamp<int64_t>(topLevelCount, 0, treeBytes_ / 4)));
        const auto articlesAtMost = static_cast<size_t>(
            std::clamp<int64_t>(articleCount, 0, treeBytes_ / (4 + TArticleHeader::kSize)));
        articles_.ReserveObjects(articlesAtMost);
        articles_.ReserveNodes(articlesAtMost);
        try {
            for (int32_t i = 0; i < topLevelCount; ++i) {
                need(4);
                const int tag = stream_.ReadInteger() & 0xFF;
                if (tag != kTagTopCategory) continue;
                addCategory(nullptr, readKategorie(), nkMainCategory);
            }
        } catch (...) {
            if (keyWords_) placeKeyWordArticles(false); // as read so far, unsorted
            throw;
        }
        if (!keyWords_) return;
        placeKeyWordArticles(true);
        keyWords_->SortChildren(nullptr, keyWordCaptionLess);
    }

private:
    // What the counts of the file may reserve for: the bytes from the tree's
    // start to its end. A start before the file's beginning (a damaged head)
    // holds nothing readable, not the distance to it.
    static int64_t treeBytesFrom(int64_t start, int64_t treeEnd)
    {
        return start < 0 ? 0 : std::max<int64_t>(treeEnd - start, 0);
    }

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
        articles_.ReserveChildren(node, static_cast<size_t>(std::max(k.Articles, 0) + std::max(k.SubCategories, 0)));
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
        if (!keyWords_) {
            if (keyWordCount > 0) stream_.Seek(int64_t{keyWordCount} * TKeyWord::kSize, soCurrent);
        } else if (keyWordCount > 0) {
            listed_.push_back(article);
            firstLink_.push_back(static_cast<uint32_t>(links_.size()));
            for (int32_t i = 0; i < keyWordCount; ++i) addKeyWord(readKeyWord());
        }
        articles_.AddBorrowedChild(category, article);
        if (listener_ && *listener_) (*listener_)(article);
    }

    // The keyword as it is stored (string[40]), without making a string of it.
    std::string_view readKeyWord()
    {
        stream_.ReadInto(keyWord_, sizeof keyWord_);
        const size_t length = std::min<size_t>(static_cast<unsigned char>(keyWord_[0]), TKeyWord::kSize - 1);
        return std::string_view(keyWord_ + 1, length);
    }

    // The first top-level node with this caption, found in constant time.
    void addKeyWord(std::string_view caption)
    {
        const uint32_t number = keyWordNodes_.findOrAdd(caption, [&] {
            return keyWords_->AddChild(nullptr, TNodeObj(std::string(caption), "", nkMainCategory));
        });
        links_.push_back(number);
    }

    // Every keyword's articles, in caption order or in reading order. An
    // article's links lie together in links_, so taking the articles in
    // caption order (equal captions in reading order) and each article's
    // links in turn gives every keyword its articles in that order.
    void placeKeyWordArticles(bool sorted)
    {
        const std::vector<TVirtualNode*>& keyWordNodes = keyWordNodes_.nodes();
        std::vector<uint32_t> perKeyWord(keyWordNodes.size(), 0);
        for (uint32_t keyWord : links_) ++perKeyWord[keyWord];
        for (size_t k = 0; k < keyWordNodes.size(); ++k) keyWords_->ReserveChildren(keyWordNodes[k], perKeyWord[k]);
        keyWords_->ReserveNodes(links_.size());
        firstLink_.push_back(static_cast<uint32_t>(links_.size()));
        const std::vector<uint32_t> order = sorted ? captionOrder() : readingOrder();
        for (uint32_t article : order)
            for (uint32_t link = firstLink_[article]; link < firstLink_[article + 1]; ++link)
                keyWords_->AddBorrowedChild(keyWordNodes[links_[link]], listed_[article]);
        links_.clear();
    }

    std::vector<uint32_t> readingOrder() const
    {
        std::vector<uint32_t> order(listed_.size());
        for (uint32_t a = 0; a < order.size(); ++a) order[a] = a;
        return order;
    }

    // The listed articles by caption, equal captions in reading order.
    std::vector<uint32_t> captionOrder() const
    {
        struct Entry {
            uint64_t key;
            uint32_t article;
        };
        std::vector<Entry> entries(listed_.size());
        for (uint32_t a = 0; a < entries.size(); ++a) entries[a] = Entry{captionKey(listed_[a]->Caption), a};
        std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
            if (x.key != y.key) return x.key < y.key;
            const int c = listed_[x.article]->Caption.compare(listed_[y.article]->Caption);
            return c != 0 ? c < 0 : x.article < y.article;
        });
        std::vector<uint32_t> order(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].article;
        return order;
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
    const TQDHeaderPart::ArticleListener* listener_ = nullptr;
    uint32_t articlesRead_ = 0;
    int64_t treeEnd_;
    int64_t treeBytes_;
    TVirtualTree& articles_;
    TVirtualTree* keyWords_;
    KeyWordIndex keyWordNodes_;
    std::vector<TNodeObj*> listed_;  // articles with keywords, in reading order
    std::vector<uint32_t> firstLink_; // per listed article: its first link
    std::vector<uint32_t> links_;     // the keyword numbers of the links, in reading order
    char keyWord_[TKeyWord::kSize];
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
    qdAssert(ArticleTree != nullptr, "Keine Baumansicht gesetzt", "uQDHeader");
    container_->Seek(Head.TreeStart, soBeginning);
    std::optional<TreeUpdateGuard> keyWordUpdate;
    if (KeyWordTree) {
        keyWordUpdate.emplace(*KeyWordTree);
        KeyWordTree->Clear();
    }
    TreeUpdateGuard articleUpdate(*ArticleTree);
    ArticleTree->Clear();
    // The tree region ends where the data begin (or with the file, when the
    // head does not say so sensibly).
    const int64_t size = container_->Size();
    const int64_t treeEnd = Head.DataStart > Head.TreeStart && Head.DataStart <= size ? Head.DataStart : size;
    TreeFiller filler(*container_, treeEnd, *ArticleTree, KeyWordTree);
    filler.setCancelFlag(cancelled_);
    filler.setListener(&listener_);
    filler.fill(Statistik.KategorieCount, Statistik.ArticleCount);
}

} // namespace qd
