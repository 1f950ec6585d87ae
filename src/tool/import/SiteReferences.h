// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The links and images of one page of the set: a link to another page
// becomes qd://ID/ (the viewer's article link, which has no room for a
// fragment), a link out stays, an image of the set is inlined as a data:
// URI, since the viewer loads nothing from outside.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "import/HtmlPage.h"
#include "import/SourceFolder.h"

namespace qdtool::import {

struct ReferenceCounts {
    long linksRewritten = 0;
    long linksExternal = 0;
    long linksBroken = 0; // to a page that is not part of the set
    long imagesInlined = 0;
    long imagesDropped = 0; // missing, of an unknown type, or too large
};

constexpr int64_t kMaxInlineImage = int64_t{256} * 1024;

class SiteReferences : public PageReferences {
public:
    SiteReferences(const SourceFolder& folder, const std::unordered_map<std::string, int32_t>& ids,
                   ReferenceCounts& counts)
        : folder_(folder), ids_(ids), counts_(counts)
    {
    }
    // The page whose references follow.
    void setPage(const std::string& path) { page_ = path; }

    std::string link(std::string_view href) override;
    std::optional<std::string> image(std::string_view src) override;

private:
    int32_t pageId(const std::string& path) const;

    const SourceFolder& folder_;
    const std::unordered_map<std::string, int32_t>& ids_;
    ReferenceCounts& counts_;
    std::string page_;
};

} // namespace qdtool::import
