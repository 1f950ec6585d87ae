#pragma once
// Follows a downloaded header while it is inflated and tells how far its own
// structure reaches: the frame, the index, the editorial and the category
// tree (read the way the header reader reads it). The inflated bytes may
// go to the disk only as far as that structure holds them, so a header
// whose head claims a far data start, or a stream of zeros or of repeats,
// is refused after a few bytes instead of after gigabytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

class THeaderShape {
public:
    // An editorial longer than maxEditorialBytes is refused (the limit of
    // any text the viewer holds in memory).
    explicit THeaderShape(int64_t maxEditorialBytes);

    // The next inflated bytes; false once they contradict the structure or
    // go beyond its end (and from then on).
    bool Take(std::string_view bytes);
    // Whether the structure has ended, and at the data start its head names.
    bool Complete() const { return step_ == Step::Done; }

private:
    enum class Step { Frame, IndexEntry, EditorialLength, TopTag, TopKategorie, Tag, Kategorie, Article, Done, Broken };
    struct Frame {
        int32_t wantArticles, wantSubs;
        int32_t articles = 0, subs = 0;
    };

    bool handle();
    bool frame();
    bool indexEntry();
    bool editorialLength();
    bool kategorie(bool topLevel);
    bool article();
    bool unknownItem();
    // The next record: an item of the open category, a top-level tag, or the end.
    bool nextItem();
    void closeFinished();
    void expect(Step step, size_t bytes);

    int64_t maxEditorial_;
    Step step_ = Step::Frame;
    size_t want_ = 0;
    std::string record_;
    int64_t skip_ = 0; // bytes to pass over before the next record
    int64_t position_ = 0;

    int32_t treeStart_ = 0, dataStart_ = 0;
    int32_t articleCount_ = 0;
    int32_t indexLeft_ = 0, topLeft_ = 0;
    int64_t lastId_ = INT64_MIN;
    int64_t categories_ = 0, articles_ = 0, ignored_ = 0;
    std::vector<Frame> open_;
};

} // namespace qd
