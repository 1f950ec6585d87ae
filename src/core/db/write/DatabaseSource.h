#pragma once
// What a database file is made of, before it is written: the publisher's
// source, read from a manifest or assembled by tests and benchmarks.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/db/format/Records.h"

namespace qd {

struct SourceArticle {
    int32_t ID = 0;
    std::string Title;
    std::string Description;
    TDateTime Date = 0;
    bool Loaded = false;
    std::optional<int32_t> BodyLength; // only for articles without data
    std::vector<std::string> KeyWords;
    std::vector<int32_t> Refs;
    std::vector<TAutorInfo> Authors;
    std::vector<TVerlaufInfo> History;
    std::string Body;
};

struct SourceCategory;
struct SourceRawTag {
    int32_t Tag = 0;
};
using SourceItem = std::variant<SourceArticle, std::unique_ptr<SourceCategory>, SourceRawTag>;

struct SourceCategory {
    int32_t Number = 0;
    std::string Name;
    std::string Description;
    std::vector<SourceItem> Items;
    std::optional<int32_t> ArticlesCount;      // overrides the stored count
    std::optional<int32_t> SubCategoriesCount; // overrides the stored count
};

struct DatabaseSource {
    int32_t FormatVersion = DatabaseFormatVersion;
    int32_t Reserved = 0;
    std::string Digest; // proper order
    TDatenbankInfo Info;
    TDateTime Stand = 0;
    std::string Editorial;
    std::vector<SourceItem> Categories; // top level: categories and raw tags
    std::optional<int32_t> KategorieCount;
};

// Reads a manifest (UTF-8 JSON). Throws qd::Exception with a message naming
// the field on malformed input or text that Windows-1252 cannot hold.
DatabaseSource parseManifest(const std::string& json);
DatabaseSource loadManifestFile(const std::string& fileName);

} // namespace qd
