#pragma once
// Turns an article's HTML body into plain text for the full-text search: tags
// are removed and the entities &lt; &gt; &amp; decoded. One pass without a
// parser; not meant for display.
#include <string>
#include <string_view>

#include "core/db/read/ScratchBuffer.h"

namespace qd {

class TStripHTMLTags {
public:
    void SetSource(std::string source) { source_ = std::move(source); }
    const std::string& Source() const { return source_; }

    // The plain text of the source; the source stays as it is.
    std::string Strip() const;

    // Strips source into out, reusing out's memory (at most one allocation,
    // none once out is large enough), so a search run strips every body
    // without allocating per article.
    static void StripInto(std::string_view source, std::string& out);
    // The same into buffer, for a run that strips body after body: the
    // plain text is the returned view, which holds until the buffer's
    // next use.
    static std::string_view StripTo(std::string_view source, ScratchBuffer& buffer);

private:
    std::string source_;
};

} // namespace qd
