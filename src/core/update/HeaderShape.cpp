/*
 * Follows the header as a state machine fed with pieces of any size, holding one record at a time
 * and passing over texts and keywords uncollected. Take fills record_ up to want_ bytes, and
 * handle gives it to the method for the current step, which sets the next step or a number of
 * bytes to skip. open_ is the stack of categories still waiting for items; when it is empty, the
 * next top-level tag or the end follows. position_ counts the bytes consumed and has to meet the
 * tree start and the data start exactly.
 */
#include "core/update/HeaderShape.h"

#include <algorithm>
#include <cstring>

#include "core/db/format/Records.h"

namespace qd {
namespace {

// Beyond one per article (and one ignored item per category, which the
// writer puts into an empty one): far more categories, ignored items or
// text than any real database holds, and each one costs a hostile stream
// next to nothing to repeat.
constexpr int64_t kSpareCategories = 65536;
constexpr int64_t kMaxIgnoredItems = 4096;
constexpr int64_t kMaxDescriptionBytes = int64_t{1} << 20;
constexpr int32_t kMaxKeyWordsPerArticle = 4096;
// The frame is everything before the index and is taken as one record.
constexpr size_t kFrameSize = static_cast<size_t>(kIndexPosition);
constexpr size_t kTagSize = 4;

// Copies the bytes because offsets such as 41 are not aligned. The record has to reach four bytes
// past offset, which holds once Take has filled it.
int32_t int32At(const std::string& bytes, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value); // little-endian, like the platform
    return value;
}

} // namespace

THeaderShape::THeaderShape(int64_t maxEditorialBytes) : maxEditorial_(maxEditorialBytes)
{
    expect(Step::Frame, kFrameSize);
}

void THeaderShape::expect(Step step, size_t bytes)
{
    step_ = step;
    want_ = bytes;
    // The old record is gone after this, so its values have to be read out before expect is
    // called.
    record_.clear();
}

bool THeaderShape::Take(std::string_view bytes)
{
    while (!bytes.empty()) {
        // Bytes behind the end break the shape, and Complete then turns false again. An empty
        // piece changes nothing.
        if (step_ == Step::Done || step_ == Step::Broken) {
            step_ = Step::Broken;
            return false;
        }
        // Skipped bytes come before the next record. When the last one has passed, nextItem is
        // called here; methods with nothing to skip call it themselves.
        if (skip_ > 0) {
            const auto n = static_cast<size_t>(std::min<int64_t>(skip_, static_cast<int64_t>(bytes.size())));
            skip_ -= static_cast<int64_t>(n);
            position_ += static_cast<int64_t>(n);
            bytes.remove_prefix(n);
            if (skip_ == 0 && !nextItem()) step_ = Step::Broken;
            continue;
        }
        // A record may be spread over several calls: three bytes of a tag now and the fourth with
        // the next piece.
        const size_t n = std::min(want_ - record_.size(), bytes.size());
        record_.append(bytes.substr(0, n));
        position_ += static_cast<int64_t>(n);
        bytes.remove_prefix(n);
        if (record_.size() == want_ && !handle()) step_ = Step::Broken;
    }
    return step_ != Step::Broken;
}

bool THeaderShape::handle()
{
    switch (step_) {
    case Step::Frame: return frame();
    case Step::IndexEntry: return indexEntry();
    case Step::EditorialLength: return editorialLength();
    case Step::TopTag: {
        // Counted at the tag, so an unknown item at the top level uses up one of the places too.
        --topLeft_;
        if ((int32At(record_, 0) & 0xFF) != kTagTopCategory) return unknownItem();
        expect(Step::TopKategorie, TKategorie::kSize);
        return true;
    }
    case Step::TopKategorie: return kategorie(true);
    case Step::Tag: {
        const int tag = int32At(record_, 0) & 0xFF;
        if (tag == kTagSubCategory) expect(Step::Kategorie, TKategorie::kSize);
        else if (tag == kTagArticle) expect(Step::Article, TArticleHeader::kSize);
        else return unknownItem();
        return true;
    }
    case Step::Kategorie: return kategorie(false);
    case Step::Article: return article();
    case Step::Done:
    case Step::Broken: break;
    }
    return false;
}

bool THeaderShape::frame()
{
    treeStart_ = int32At(record_, 41);
    dataStart_ = int32At(record_, 45);
    topLeft_ = int32At(record_, static_cast<size_t>(kStatistikPosition));
    articleCount_ = int32At(record_, static_cast<size_t>(kStatistikPosition) + 4);
    if (articleCount_ < 0 || topLeft_ < 0) return false;
    const int64_t editorialStart = kIndexPosition + kIndexEntrySize * articleCount_;
    // The 4 bytes are the editorial's length field, which is there even when the text is empty.
    if (treeStart_ < editorialStart + 4 || dataStart_ < treeStart_) return false;
    indexLeft_ = articleCount_;
    if (indexLeft_ == 0) expect(Step::EditorialLength, 4);
    else expect(Step::IndexEntry, static_cast<size_t>(kIndexEntrySize));
    return true;
}

bool THeaderShape::indexEntry()
{
    // Ascending ids, each pointing at a record inside the tree.
    const int32_t id = int32At(record_, 0);
    const int32_t recordPosition = int32At(record_, 4);
    // Ids have to rise strictly, so 5 after 5 is refused. lastId_ starts below the 32-bit range,
    // which lets the first id be any value.
    if (id <= lastId_ || recordPosition < treeStart_ ||
        int64_t{recordPosition} + static_cast<int64_t>(TArticleHeader::kSize) > dataStart_)
        return false;
    lastId_ = id;
    if (--indexLeft_ == 0) expect(Step::EditorialLength, 4);
    else expect(Step::IndexEntry, static_cast<size_t>(kIndexEntrySize));
    return true;
}

bool THeaderShape::editorialLength()
{
    const int64_t length = std::max(int32At(record_, 0), 0);
    // position_ already includes the length field: at 1000 with a length of 200, the tree has to
    // start at 1200.
    if (length > maxEditorial_ || position_ + length != treeStart_) return false; // the tree follows it directly
    skip_ = length;
    record_.clear();
    return skip_ > 0 || nextItem();
}

bool THeaderShape::kategorie(bool topLevel)
{
    const int32_t description = int32At(record_, 65);
    const int32_t articles = int32At(record_, 69);
    const int32_t subs = int32At(record_, 73);
    if (++categories_ > articleCount_ + kSpareCategories) return false;
    // A count out of range, or one the items can never meet, leaves the
    // reader waiting for items the header does not hold.
    if (articles < 0 || subs < 0 || articles > kMaxItemsPerCategory || subs > kMaxItemsPerCategory) return false;
    // back() is still the parent here, as the new category is pushed afterwards. It exists because
    // nextItem expects a Tag only while a category is open.
    if (!topLevel && ++open_.back().subs > open_.back().wantSubs) return false;
    // A category that wants no items stays open for now: closeFinished runs after an article or an
    // unknown item, so an empty category needs an ignored item behind it.
    open_.push_back({articles, subs});
    if (description > kMaxDescriptionBytes) return false;
    skip_ = std::max(description, 0);
    record_.clear();
    return skip_ > 0 || nextItem();
}

bool THeaderShape::article()
{
    const int32_t keyWords = int32At(record_, 190);
    if (++articles_ > articleCount_ || ++open_.back().articles > open_.back().wantArticles) return false;
    if (keyWords > kMaxKeyWordsPerArticle) return false;
    closeFinished(); // after its keywords, which belong to the article
    skip_ = int64_t{std::max(keyWords, 0)} * static_cast<int64_t>(TKeyWord::kSize);
    record_.clear();
    return skip_ > 0 || nextItem();
}

bool THeaderShape::unknownItem()
{
    // The allowance grows with the categories seen: after 10 of them, 4106 ignored items pass.
    if (++ignored_ > categories_ + kMaxIgnoredItems) return false;
    closeFinished();
    return nextItem();
}

void THeaderShape::closeFinished()
{
    // Closing a category can complete its parent as well, hence the loop. If a parent wants one
    // subcategory and that wants one article, the article closes both.
    while (!open_.empty() && open_.back().articles == open_.back().wantArticles &&
           open_.back().subs == open_.back().wantSubs)
        open_.pop_back();
}

bool THeaderShape::nextItem()
{
    if (!open_.empty()) {
        expect(Step::Tag, kTagSize);
        return true;
    }
    if (topLeft_ > 0) {
        expect(Step::TopTag, kTagSize);
        return true;
    }
    expect(Step::Done, 0);
    // When false, Take turns Done into Broken, so Complete holds only if the tree ended at the
    // data start.
    return position_ == dataStart_; // the data begin where the tree ends
}

} // namespace qd
