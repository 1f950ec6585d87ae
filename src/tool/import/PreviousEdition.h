// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The edition an import follows: what its articles were, so that an article
// keeps its date unless its data changed, and the edition keeps its date
// unless anything changed. An update fetches exactly the articles whose
// date differs from the installed copy's.
#include <memory>
#include <optional>
#include <string>

#include "core/db/format/QDStream.h"

namespace qdtool::import {

class PreviousEdition {
public:
    // Throws qd::Exception (German) when the file is missing or no database.
    explicit PreviousEdition(const std::string& fileName);

    // The stored date of article id when its data block equals block (whose
    // body is bodyLength bytes);
    // nullopt when it differs or the article has no data.
    std::optional<qd::TDateTime> unchangedDate(int32_t id, const std::string& block, int32_t bodyLength);
    // The stored date of article id, nullopt when the edition has none.
    std::optional<qd::TDateTime> date(int32_t id);

    qd::TDateTime stand() const { return statistik_.Stand; }
    int32_t articleCount() const { return statistik_.ArticleCount; }
    // The MD5 of everything in front of the data blocks.
    const std::string& headerDigest() const { return headerDigest_; }

private:
    std::unique_ptr<qd::TQDStream> file_;
    qd::TFileHead head_;
    qd::TStatistik statistik_;
    std::string headerDigest_;
};

} // namespace qdtool::import
