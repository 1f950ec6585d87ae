/*
 * Turns a compressed header into a checked file with its digest, and the list part of an article
 * answer into records. Both signal contradictory data by throwing InconsistentAnswer.
 */
#include "core/update/UpdateAnswer.h"

#include "core/db/format/QDStream.h"
#include "core/update/HeaderShape.h"

namespace qd {

std::string inflateHeader(const std::string& from, const std::string& to, int64_t maxTextBytes)
{
    TQDStream compressed(from, false, omReadShared);
    MD5Accumulator digest;
    THeaderShape shape(maxTextBytes);
    TInflateOptions options;
    options.RequireStreamEnd = true;
    options.Inspect = [&](std::string_view piece) {
        // The check comes before the digest, so a refused piece ends the inflation at once.
        if (!shape.Take(piece)) throw InconsistentAnswer{};
        digest.Add(piece);
    };
    compressed.DecompressTo(to, options);
    // Take judges only the pieces that came; a header that stops too early shows up here.
    if (!shape.Complete()) throw InconsistentAnswer{};
    return digest.Hex();
}

ArticleLists parseLists(LineCursor& cursor)
{
    ArticleLists lists;
    // The argument is the number of lines per record. count checks it against the lines left, so
    // reserve never sees a negative or impossible number: 2 authors need 6 more lines.
    const int32_t refs = cursor.count(1);
    lists.refs.reserve(static_cast<size_t>(refs));
    for (int32_t i = 0; i < refs; ++i) lists.refs.push_back(cursor.integer());
    const int32_t authors = cursor.count(3);
    lists.authors.reserve(static_cast<size_t>(authors));
    for (int32_t i = 0; i < authors; ++i) {
        TAutorInfo a;
        a.Name = std::string(cursor.next());
        a.Mail = std::string(cursor.next());
        a.Homepage = std::string(cursor.next());
        lists.authors.push_back(std::move(a));
    }
    const int32_t history = cursor.count(2);
    lists.history.reserve(static_cast<size_t>(history));
    for (int32_t i = 0; i < history; ++i) {
        TVerlaufInfo v;
        v.Date = UnixSecondsToDate(cursor.integer());
        v.Kommentar = std::string(cursor.next());
        lists.history.push_back(std::move(v));
    }
    return lists;
}

} // namespace qd
