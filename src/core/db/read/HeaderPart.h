#pragma once
// The header reader: identifies a database file, hands out article header
// records by id, and fills the article and keyword trees.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/db/format/QDStream.h"
#include "core/db/tree/VirtualTree.h"

namespace qd {

class TQDCustomHeaderPart {
public:
    // Opens FileName read-shared; reads the frame blocks and the editorial
    // when the file exists.
    TQDCustomHeaderPart(const std::string& fileName, bool loadIndex);
    virtual ~TQDCustomHeaderPart() = default;

    // False when the file is missing or holds another name; throws
    // EQDDatabaseException for another format version.
    bool CheckDatabase(const std::string& name) const;
    // The header record of article id; nullopt when the file is missing or
    // its index does not know id.
    std::optional<TArticleHeader> GetArticleHeader(int32_t id) const;

    void SetArticleTree(TVirtualTree* tree) { ArticleTree = tree; }
    void SetKeyWordTree(TVirtualTree* tree) { KeyWordTree = tree; }

    bool Exists = false;
    TStatistik Statistik;
    TDatenbankInfo Info;
    TFileHead Head;
    std::string Editorial;
    TVirtualTree* ArticleTree = nullptr;
    TVirtualTree* KeyWordTree = nullptr;

protected:
    std::unique_ptr<TQDStream> container_;
};

class TQDHeaderPart : public TQDCustomHeaderPart {
public:
    using TQDCustomHeaderPart::TQDCustomHeaderPart;

    // Clears and fills both trees from the category tree; without a keyword
    // tree (a search needs none) only the article tree, the keywords passed
    // over. A category with more than 2000 articles or sub-categories stops
    // the filling with EAbort.
    void FillTrees();
    // A flag another thread may set to stop FillTrees soon (within a few
    // hundred articles), with EAbort; null: no such flag.
    void SetCancelFlag(const std::atomic<bool>* cancelled) { cancelled_ = cancelled; }
    // Told of every article node FillTrees places in the article tree, as
    // it places it: in the order of a depth-first walk of the finished tree.
    using ArticleListener = std::function<void(TNodeObj* article)>;
    void SetArticleListener(ArticleListener listener) { listener_ = std::move(listener); }

private:
    const std::atomic<bool>* cancelled_ = nullptr;
    ArticleListener listener_;
};

// Ascending byte order of captions; the keyword tree's sort order.
bool keyWordCaptionLess(const TNodeObj& a, const TNodeObj& b);

// The version-mismatch message of a database file.
std::string incompatibleVersionMessage(const std::string& dbName, int32_t version);

} // namespace qd
