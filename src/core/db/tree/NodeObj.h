#pragma once
// The payload of every tree node: an article, a category or a keyword.
#include <cstdint>
#include <string>

#include "core/text/DateTime.h"

namespace qd {

enum TNodeKind : uint8_t {
    nkMainCategory = 0, // also a keyword at the top of the keyword tree
    nkSubCategory = 1,
    nkArticle = 2,
};

class TNodeObj {
public:
    // An article node.
    TNodeObj(int32_t id, std::string caption, std::string description, TDateTime date)
        : ID(id), Caption(std::move(caption)), Description(std::move(description)), Kind(nkArticle), Date(date)
    {
    }
    // A category or keyword node.
    TNodeObj(std::string caption, std::string description, uint8_t kind)
        : Caption(std::move(caption)), Description(std::move(description)), Kind(kind)
    {
    }

    void SetLoaded(bool value) { Loaded = value; }
    void SetHits(int32_t value) { Hits = value; }

    int32_t ID = 0;
    bool Loaded = false;
    std::string Caption;
    std::string Description;
    uint8_t Kind = nkMainCategory;
    TDateTime Date = 0;
    int32_t Hits = 0;
};

} // namespace qd
