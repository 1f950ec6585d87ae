#include "core/db/HeaderPart.h"

#include <unordered_map>
#include <vector>

#include "core/Exceptions.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

constexpr int32_t kMaxItemsPerCategory = 2000;
constexpr int kTagTopCategory = 0;
constexpr int kTagSubCategory = 1;
constexpr int kTagArticle = 2;

std::unique_ptr<TNodeObj> articleObject(const TArticleHeader& h)
{
    auto obj = std::make_unique<TNodeObj>(h.ID, h.Title, h.Description, h.Date);
    obj->SetLoaded(h.Loaded != 0);
    return obj;
}

// Reads the category tree into the two trees. Iterative, so that a file with
// absurdly deep nesting cannot exhaust the stack.
class TreeFiller {
public:
    TreeFiller(TQDStream& stream, TVirtualTree& articles, TVirtualTree& keyWords)
        : stream_(stream), articles_(articles), keyWords_(keyWords)
    {
    }

    void fill(int32_t topLevelCount)
    {
        for (int32_t i = 0; i < topLevelCount; ++i) {
            const int tag = stream_.ReadInteger() & 0xFF;
            if (tag != kTagTopCategory) continue;
            TKategorie k;
            stream_.ReadKategorie(k);
            addCategory(nullptr, k, nkMainCategory);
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
            const int tag = stream_.ReadInteger() & 0xFF;
            if (tag == kTagSubCategory) {
                TKategorie sub;
                stream_.ReadKategorie(sub);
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
        TVirtualNode* node = articles_.AddChild(parent, std::make_unique<TNodeObj>(k.Name, k.Description, kind));
        return Frame{node, k.Articles, k.SubCategories};
    }

    void addArticle(TVirtualNode* category)
    {
        TArticleHeader h;
        stream_.ReadArticleHeader(h);
        for (int32_t i = 0; i < h.KeyWordCount; ++i) {
            TKeyWord w;
            stream_.ReadKeyWord(w);
            addKeyWord(w, h);
        }
        articles_.AddChild(category, articleObject(h));
    }

    // The first top-level node with this caption, found in constant time.
    void addKeyWord(const TKeyWord& w, const TArticleHeader& h)
    {
        auto [it, inserted] = keyWordNodes_.try_emplace(w.Text, nullptr);
        if (inserted) it->second = keyWords_.AddChild(nullptr, std::make_unique<TNodeObj>(w.Text, "", nkMainCategory));
        keyWords_.AddChild(it->second, articleObject(h));
    }

    TQDStream& stream_;
    TVirtualTree& articles_;
    TVirtualTree& keyWords_;
    std::unordered_map<std::string, TVirtualNode*> keyWordNodes_;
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
    container_->ReadHead(Head);
    container_->ReadInfo(Info);
    container_->ReadStatistik(Statistik);
    container_->Seek(kIndexEntrySize * static_cast<int64_t>(Statistik.ArticleCount), 1);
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

void TQDCustomHeaderPart::GetArticleHeader(int32_t id, TArticleHeader& header)
{
    qdAssert(container_ != nullptr, "Falscher Konstruktor", "CommonUnits/uQDCDatenbanken");
    if (Exists) container_->ReadArticleByID(id, header, false);
}

void TQDHeaderPart::FillTrees()
{
    if (!Exists) return;
    qdAssert(ArticleTree && KeyWordTree, "Keine Baumansicht gesetzt", "uQDHeader");
    container_->Seek(Head.TreeStart, 0);
    TreeUpdateGuard keyWordUpdate(*KeyWordTree);
    TreeUpdateGuard articleUpdate(*ArticleTree);
    KeyWordTree->Clear();
    ArticleTree->Clear();
    TreeFiller(*container_, *ArticleTree, *KeyWordTree).fill(Statistik.KategorieCount);
    KeyWordTree->SortAll(keyWordCaptionLess);
}

} // namespace qd
